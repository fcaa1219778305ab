// The preparation dialog driven for real on a (virtual) X display: clicks and file drops go through
// the toolkit's own event dispatch, the batch runs through the real driver.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/prepare_dialog.h"
#include "common/messages.h"
#include "dialogs/dialog_events.h"
#include "support/ddd_fixture.h"
#include "support/midi_fixture.h"

namespace zn::app {
namespace {

namespace fs = std::filesystem;
namespace pid = prepare_control;

// A file drop over `target`: the drag is entered and released, then the dropped text is pasted to
// whichever widget took the drop, as the toolkit's drag-and-drop receiver does.
void drop(Fl_Widget& target, const std::string& text) {
  // Mirrors the toolkit's drag-and-drop order: enter, drag, release, then the paste carrying the
  // dropped text.
  Fl_Window* window = target.window();
  point_at(target);
  Fl::handle(FL_DND_ENTER, window);
  Fl::handle(FL_DND_DRAG, window);
  // The release returns 1 only if some widget accepted the drop; otherwise the test stops here.
  ASSERT_EQ(Fl::handle(FL_DND_RELEASE, window), 1) << "the window refused the drop";
  // The widget under the pointer is the one that took the drop and gets the paste.
  Fl_Widget* taker = Fl::belowmouse();
  ASSERT_NE(taker, nullptr);
  // Fl::e_text is a non-const char*, so the paste gets a writable copy that lives until handle()
  // returns.
  std::string copy = text;
  Fl::e_text = copy.data();
  Fl::e_length = static_cast<int>(copy.size());
  taker->handle(FL_PASTE);
}

std::vector<std::string> list_lines(const Fl_Browser& list) {
  std::vector<std::string> lines;
  // Browser lines are numbered from 1 up to size().
  for (int line = 1; line <= list.size(); ++line) lines.emplace_back(list.text(line));
  return lines;
}

std::string file_uri(const fs::path& path) {
  std::string uri = "file://";
  for (char c : path.string()) {
    if (c == ' ') uri += "%20";
    else uri += c;
  }
  return uri;
}

// A one-track MIDI file with a tempo, a program change and two notes, for the tests where the real
// batch converts.
std::vector<std::uint8_t> small_song() {
  test::MidiFile midi;
  midi.track().tempo(0, 500000).program(0, 0, 0).note_on(0, 0, 60, 100).note_off(480, 0, 60)
      .note_on(480, 0, 64, 100).note_off(960, 0, 64);
  return midi.bytes();
}

// ---------------------------------------------------------------------------------------------
// Reading what a drop delivers.

TEST(DialogDrop, PathsAndFileUrisInDropOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> paths;
  };
  // CRLF and LF both split lines; file URIs are decoded and local hosts accepted, plain paths keep
  // their escapes, blank and "#" lines are skipped, another host's URI stays as text, bad or short
  // escapes stay literal while valid ones decode, and empty text gives no paths.
  const Case cases[] = {
      {"file:///home/u/a%20b.mid\r\nfile:///home/u/c.mid\r\n", {"/home/u/a b.mid", "/home/u/c.mid"}},
      {"/plain/one.mid\n/plain/two%20x.mid", {"/plain/one.mid", "/plain/two%20x.mid"}},
      {"file://localhost/x/%E6%9B%B2.mid", {"/x/曲.mid"}},
      {"file:/kde/style.mid\n\n", {"/kde/style.mid"}},
      {"# comment\r\nfile:///a.mid\r\n", {"/a.mid"}},
      {"file://otherhost/a.mid", {"file://otherhost/a.mid"}},
      {"file:///a%2Eb%zz%4", {"/a.b%zz%4"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_dropped_paths(c.text), c.paths) << c.text;
}

// ---------------------------------------------------------------------------------------------
// The preparation dialog.

class DialogPreparation : public ::testing::Test {
 protected:
  // The message box is swapped in before show(), so no real box opens; this dialog has no file
  // chooser to replace.
  DialogPreparation() {
    use_japanese_font();
    dialog.set_message_box(boxes.box());
    show(dialog.window());
  }
  Fl_Check_Button* box(int id) { return dialog.check_box(id); }
  Fl_Input* edit(int id) { return dialog.edit(id); }

  // Declared before `dialog`, so it outlives the callback that captures it.
  MessageBoxes boxes;
  PrepareDialog dialog;
};

TEST_F(DialogPreparation, StartsWithEveryControlInItsInitialState) {
  EXPECT_STREQ(dialog.window().label(), "Zn_Converter_preparation");
  struct Edit {
    int id;
    const char* label;
    const char* initial;
    bool enabled;
  };
  // The two PCM edits are the only disabled ones and keep their defaults whatever is typed.
  const Edit edits[] = {
      {pid::kMelodyVolume, "MIDI melody part", "100", true}, {pid::kPcmDrumVolume, "PCM drum", "80", false},
      {pid::kFmVolume, "FM part", "80", true},               {pid::kFmDrumVolume, "FM drum", "50", true},
      {pid::kPcmDrums, "PCM drums", "0", false},             {pid::kSccPriority, "SCC Priority", "3", true},
      {pid::kPlayTime, "Play time", "600", true},            {pid::kPsgVolume, "PSG part", "50", true},
  };
  for (const Edit& e : edits) {
    ASSERT_NE(edit(e.id), nullptr) << e.id;
    EXPECT_STREQ(edit(e.id)->label(), e.label) << e.id;
    EXPECT_STREQ(edit(e.id)->value(), e.initial) << e.id;
    // active() gives a non-zero int when enabled, so it is compared as a bool.
    EXPECT_EQ(edit(e.id)->active() != 0, e.enabled) << e.id;
  }
  struct Check {
    int id;
    const char* label;
    bool on;
    bool enabled;
  };
  // Concert SD is the only check box that starts disabled.
  const Check checks[] = {
      {pid::kConcertSd, "Concert SD", false, false}, {pid::kErrorSkip, "Error Skip", false, true},
      {pid::kFmPriority, "FM Priority", false, true}, {pid::kFmDrum, "FM drum", true, true},
      {pid::kSynthBass, "Synth Bass", true, true},    {pid::kVolPriority, "Vol Priority", false, true},
      {pid::kFmStrict, "FM strict", true, true},      {pid::kPsgPriority, "PSG Priority", false, true},
      {pid::kPsgUse, "PSG Use", false, true},         {pid::kAllChOn, "All Ch On", true, true},
      {pid::kAllChOff, "All Ch Off", false, true},    {pid::kReport, "Report", false, true},
  };
  for (const Check& c : checks) {
    ASSERT_NE(box(c.id), nullptr) << c.id;
    EXPECT_STREQ(box(c.id)->label(), c.label) << c.id;
    EXPECT_EQ(box(c.id)->value() != 0, c.on) << c.id;
    EXPECT_EQ(box(c.id)->active() != 0, c.enabled) << c.id;
  }
  // Sixteen channel boxes with consecutive ids from kChannel1, labelled 1 to 16, all starting
  // checked.
  for (int channel = 0; channel < 16; ++channel) {
    EXPECT_EQ(box(pid::kChannel1 + channel)->label(), std::to_string(channel + 1));
    EXPECT_EQ(box(pid::kChannel1 + channel)->value(), 1);
  }
  EXPECT_STREQ(dialog.control(pid::kFileList)->label(), "ここに FILE を DROP");
  EXPECT_EQ(dialog.file_list_box().size(), 0);
  EXPECT_STREQ(dialog.control(pid::kConvert)->label(), "Convert");
  EXPECT_STREQ(dialog.control(pid::kEnd)->label(), "End");
  // "Preset" offers no settings file first, then the ready ones (found beside the source tree's build).
  EXPECT_STREQ(dialog.preset_choice().label(), "Preset");
  // The first entry, "none", is selected; the ready settings files follow from index 1.
  EXPECT_STREQ(dialog.preset_choice().text(), "none");
  ASSERT_GE(dialog.preset_choice().size(), 2);
  EXPECT_STREQ(dialog.preset_choice().text(1), "gm.txt");

  // The defaults read back as the options record's defaults.
  const prepare::PrepareOptions read = dialog.read_options();
  // A default-constructed record, so the dialog's initial texts and boxes must match its member
  // defaults.
  const prepare::PrepareOptions defaults;
  EXPECT_EQ(read.melody_volume, defaults.melody_volume);
  EXPECT_EQ(read.pcm_drum_volume, defaults.pcm_drum_volume);
  EXPECT_EQ(read.play_time, defaults.play_time);
  EXPECT_EQ(read.fm_drum, defaults.fm_drum);
  EXPECT_EQ(read.channels, defaults.channels);
  EXPECT_EQ(read.report, defaults.report);
  // "none" reads back as an empty settings file name.
  EXPECT_EQ(read.settings_file, "");
}

TEST_F(DialogPreparation, DisabledControlsIgnoreClicks) {
  // A disabled check box keeps its value when clicked, and a disabled edit does not take focus
  // while an enabled one does.
  click(box(pid::kConcertSd));
  EXPECT_EQ(box(pid::kConcertSd)->value(), 0);
  click(edit(pid::kPcmDrums));
  EXPECT_NE(Fl::focus(), edit(pid::kPcmDrums));
  click(edit(pid::kMelodyVolume));
  EXPECT_EQ(Fl::focus(), edit(pid::kMelodyVolume));
}

TEST_F(DialogPreparation, AllChannelsOnAndOff) {
  // Channels 3 and 16 are turned off first, so All Ch Off has a mixed state to clear.
  click(box(pid::kChannel1 + 2));
  click(box(pid::kChannel1 + 15));
  EXPECT_EQ(box(pid::kChannel1 + 2)->value(), 0);

  // All Ch On and All Ch Off act as a pair: checking one unchecks the other and sets every channel
  // box.
  click(box(pid::kAllChOff));
  for (int channel = 0; channel < 16; ++channel) EXPECT_EQ(box(pid::kChannel1 + channel)->value(), 0);
  EXPECT_EQ(box(pid::kAllChOff)->value(), 1);
  EXPECT_EQ(box(pid::kAllChOn)->value(), 0);

  // Clicking a box that is already checked leaves it checked: the click means "all off" again.
  click(box(pid::kChannel1 + 4));
  click(box(pid::kAllChOff));
  EXPECT_EQ(box(pid::kChannel1 + 4)->value(), 0);
  EXPECT_EQ(box(pid::kAllChOff)->value(), 1);

  click(box(pid::kAllChOn));
  for (int channel = 0; channel < 16; ++channel) EXPECT_EQ(box(pid::kChannel1 + channel)->value(), 1);
  EXPECT_EQ(box(pid::kAllChOn)->value(), 1);
  EXPECT_EQ(box(pid::kAllChOff)->value(), 0);
  // A click on the already checked All Ch On leaves it checked.
  click(box(pid::kAllChOn));
  EXPECT_EQ(box(pid::kAllChOn)->value(), 1);
  // None of these clicks shows a message box.
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DialogPreparation, DropFillsTheListAndANewDropReplacesIt) {
  // The drop text mixes a URI with an escaped space and a plain path; the dialog's file list and
  // the browser lines must agree and keep drop order.
  drop(dialog.file_list_box(), "file:///music/first%20song.mid\r\nfile:///music/b.mid\r\n/plain/c.MID\r\n");
  const std::vector<std::string> first{"/music/first song.mid", "/music/b.mid", "/plain/c.MID"};
  EXPECT_EQ(dialog.files(), first);
  EXPECT_EQ(list_lines(dialog.file_list_box()), first);

  // Dropped anywhere on the window, not only on the list.
  drop(*dialog.control(pid::kAllChOn), "/other/@odd.mid\n");
  const std::vector<std::string> second{"/other/@odd.mid"};
  EXPECT_EQ(dialog.files(), second);
  EXPECT_EQ(list_lines(dialog.file_list_box()), second);
  EXPECT_TRUE(boxes.shown.empty());
}

// The files the program was started with ("--dialog", from the desktop's "Open with") replace the list
// as a drop does, but they are names already: nothing in them is read as a URI, an escape or a comment.
TEST_F(DialogPreparation, StartFilesFillTheListVerbatim) {
  // Something is dropped first so set_files is seen replacing a list rather than filling an empty
  // one.
  drop(dialog.file_list_box(), "/music/dropped.mid\n");
  const std::vector<std::string> given{"/music/a%20b.mid", "#1 hit.mid", "file:///x.mid"};
  dialog.set_files(given);
  EXPECT_EQ(dialog.files(), given);
  EXPECT_EQ(list_lines(dialog.file_list_box()), given);
}

// A drop over the limit shows kTooManyFiles and empties the list, even though an earlier drop had
// filled it.
TEST_F(DialogPreparation, TooManyFilesEmptiesTheList) {
  drop(dialog.file_list_box(), "/a.mid\n");
  std::string many;
  // 100000 lines, each ending in a newline.
  for (int i = 0; i < 100000; ++i) many += "/m/" + std::to_string(i) + ".mid\n";
  drop(dialog.file_list_box(), many);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, msg::kTooManyFiles);
  EXPECT_EQ(boxes.shown[0].caption, "Zn_Converter_preparation");
  EXPECT_TRUE(dialog.files().empty());
  EXPECT_EQ(dialog.file_list_box().size(), 0);

  // One fewer is a list.
  many.erase(many.rfind("/m/"));
  drop(dialog.file_list_box(), many);
  // Still only the earlier box: 99999 files are accepted without a message.
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(dialog.files().size(), 99999u);
  EXPECT_EQ(dialog.file_list_box().size(), 99999);
}

TEST_F(DialogPreparation, ControlsFillTheOptionsRecord) {
  std::vector<prepare::PrepareOptions> seen;
  std::vector<std::vector<std::string>> lists;
  // The runner is stubbed to record the list and options; the failure text it returns is what the
  // closing box shows.
  dialog.set_batch_runner([&](const std::vector<std::string>& files, const prepare::PrepareOptions& options) {
    lists.push_back(files);
    seen.push_back(options);
    return prepare::BatchResult{Failure{"done"}, "/x/a.mid"};
  });
  drop(dialog.file_list_box(), "/x/a.mid\n/x/b.mid\n");
  // Numbers are read loosely: "  120x" gives 120, "abc" gives 0, "+33" gives 33, and "-7" stays
  // negative; the dialog passes them to the runner unchecked, while the real batch rejects an
  // out-of-range value (see ConvertShowsTheBatchFailure).
  edit(pid::kMelodyVolume)->value("  120x");
  edit(pid::kFmVolume)->value("-7");
  edit(pid::kFmDrumVolume)->value("abc");
  edit(pid::kPsgVolume)->value("+33");
  edit(pid::kSccPriority)->value("5");
  edit(pid::kPlayTime)->value("3599");
  // Ten boxes flipped from their defaults; channel 10 (index 9) is the only channel turned off.
  const int boxes_to_flip[] = {pid::kErrorSkip, pid::kFmPriority,  pid::kFmDrum, pid::kSynthBass,     pid::kVolPriority,
                               pid::kFmStrict,  pid::kPsgPriority, pid::kPsgUse, pid::kChannel1 + 9, pid::kReport};
  for (int id : boxes_to_flip) {
    click(box(id));
  }
  // Choosing entry 1 makes settings_file a full path to the existing gm.txt, not just its name.
  dialog.preset_choice().value(1);
  click(dialog.control(pid::kConvert));

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(lists[0], (std::vector<std::string>{"/x/a.mid", "/x/b.mid"}));
  const prepare::PrepareOptions& o = seen[0];
  EXPECT_EQ(o.melody_volume, 120);
  // The disabled PCM edits keep their defaults, 80 and 0.
  EXPECT_EQ(o.pcm_drum_volume, 80);
  EXPECT_EQ(o.fm_volume, -7);
  EXPECT_EQ(o.fm_drum_volume, 0);
  EXPECT_EQ(o.psg_volume, 33);
  EXPECT_EQ(o.pcm_drums, 0);
  EXPECT_EQ(o.scc_priority, 5);
  EXPECT_EQ(o.play_time, 3599);
  EXPECT_FALSE(o.concert_sd);
  EXPECT_TRUE(o.error_skip);
  EXPECT_TRUE(o.fm_priority);
  EXPECT_FALSE(o.fm_drum);
  EXPECT_FALSE(o.synth_bass);
  EXPECT_TRUE(o.vol_priority);
  EXPECT_FALSE(o.fm_strict);
  EXPECT_TRUE(o.psg_priority);
  EXPECT_TRUE(o.psg_use);
  for (int channel = 0; channel < 16; ++channel) EXPECT_EQ(o.channels[static_cast<std::size_t>(channel)], channel != 9);
  EXPECT_TRUE(o.report);
  EXPECT_EQ(fs::path(o.settings_file).filename(), "gm.txt");
  EXPECT_TRUE(fs::exists(o.settings_file));

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Zn_Converter_preparation");
  EXPECT_EQ(boxes.shown[0].text, "done");
}

TEST_F(DialogPreparation, DropDuringABatchIsIgnored) {
  std::vector<std::string> seen_in_batch;
  bool busy_in_batch = false;
  // The runner is called inside the Convert click while busy() is true; a drop made then must
  // change neither the file list nor the browser.
  dialog.set_batch_runner([&](const std::vector<std::string>&, const prepare::PrepareOptions&) {
    busy_in_batch = dialog.busy();
    drop(dialog.file_list_box(), "/late/drop.mid\n");
    seen_in_batch = dialog.files();
    return prepare::BatchResult{};
  });
  drop(dialog.file_list_box(), "/first/a.mid\n");
  click(dialog.control(pid::kConvert));
  EXPECT_TRUE(busy_in_batch);
  EXPECT_EQ(seen_in_batch, (std::vector<std::string>{"/first/a.mid"}));
  EXPECT_EQ(list_lines(dialog.file_list_box()), (std::vector<std::string>{"/first/a.mid"}));
  // Once the batch returns the dialog is no longer busy, and the next drop replaces the list as
  // usual.
  EXPECT_FALSE(dialog.busy());

  drop(dialog.file_list_box(), "/after/b.mid\n");
  EXPECT_EQ(dialog.files(), (std::vector<std::string>{"/after/b.mid"}));
}

TEST_F(DialogPreparation, ConvertWritesTheDddFilesOfTheDroppedSongs) {
  test::TempDir dir;
  const std::string first = dir.write("first song.mid", small_song());
  const std::string second = dir.write("two.MID", small_song());
  // One file dropped as a URI with an escaped space, one as a plain path; the real batch writes
  // each .ddd next to its source, with ".MID" replaced by ".ddd".
  drop(dialog.file_list_box(), file_uri(first) + "\r\n" + second + "\r\n");
  click(dialog.control(pid::kConvert));

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Zn_Converter_preparation");
  EXPECT_EQ(boxes.shown[0].text, msg::kEnded);
  EXPECT_TRUE(fs::exists(dir.path() / "first song.ddd"));
  EXPECT_TRUE(fs::exists(dir.path() / "two.ddd"));
  EXPECT_FALSE(dialog.busy());
}

TEST_F(DialogPreparation, ConvertShowsTheBatchFailure) {
  // With no files dropped the batch stops at once with kSpecifyFiles.
  click(dialog.control(pid::kConvert));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, msg::kSpecifyFiles);

  test::TempDir dir;
  const std::string song = dir.write("song.mid", small_song());
  drop(dialog.file_list_box(), song + "\n");
  // 301 is rejected and nothing is written; 300 below is accepted and converts, so 300 is the
  // largest Melody Volume allowed.
  edit(pid::kMelodyVolume)->value("301");
  click(dialog.control(pid::kConvert));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, msg::kMelodyVolumeOverflow);
  EXPECT_FALSE(fs::exists(dir.path() / "song.ddd"));

  // The dialog stays for another batch.
  edit(pid::kMelodyVolume)->value("300");
  click(dialog.control(pid::kConvert));
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[2].text, msg::kEnded);
  EXPECT_TRUE(fs::exists(dir.path() / "song.ddd"));
}

TEST_F(DialogPreparation, EndClosesTheWindow) {
  // End hides the window.
  click(dialog.control(pid::kEnd));
  EXPECT_FALSE(dialog.window().shown());
}

}  // namespace
}  // namespace zn::app
