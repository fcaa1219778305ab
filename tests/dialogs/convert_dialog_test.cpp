// The converter dialog driven for real on a (virtual) X display: clicks go through the toolkit's own
// event dispatch, the conversions run through the real driver.
#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/convert_dialog.h"
#include "common/messages.h"
#include "dialogs/dialog_events.h"
#include "support/ddd_fixture.h"

namespace zn::app {
namespace {

namespace fs = std::filesystem;
namespace cid = convert_control;

// Fixture shared by the TEST_F cases: each test gets a fresh ConvertDialog whose message boxes are
// recorded into `boxes` and whose window is already shown and mapped, so clicks dispatched through
// the toolkit reach its controls.
class DialogConverter : public ::testing::Test {
 protected:
  // The message box and file chooser are swapped in before show(), so no real box or chooser can
  // open during a test; the default chooser returns an empty optional, which the dialog takes as a
  // cancelled choice.
  DialogConverter() {
    use_japanese_font();
    dialog.set_message_box(boxes.box());
    dialog.set_file_chooser([] { return std::optional<std::string>(); });
    show(dialog.window());
  }
  // Shortcuts to the dialog's check boxes and edits by control id; the state test asserts each
  // result is non-null before using it.
  Fl_Check_Button* box(int id) { return dialog.check_box(id); }
  Fl_Input* edit(int id) { return dialog.edit(id); }

  // Declared before `dialog`, so it is constructed first and destroyed last: the callback from
  // box() captures this object's `this`, and the dialog must never outlive it.
  MessageBoxes boxes;
  ConvertDialog dialog;
};

TEST_F(DialogConverter, StartsWithEveryControlInItsInitialState) {
  EXPECT_STREQ(dialog.window().label(), "Zn_Converter");
  struct Edit {
    int id;
    const char* label;
    const char* initial;
  };
  // One row per edit: id, label, and the text it starts with (PCM Drums starts as "MIDI_ZN3",
  // Master Volume as "375"); every edit here starts enabled.
  const Edit edits[] = {
      {cid::kDddFile, "DDD File", ""},           {cid::kTitleName, "Title Name", ""},
      {cid::kFileName, "File Name", ""},         {cid::kPcmDrums, "PCM Drums", "MIDI_ZN3"},
      {cid::kMasterVolume, "Master Volume", "375"}, {cid::kVolumeCoefficient, "Volume Coefficient", "0"},
      {cid::kMusicPlayTime, "Music Play Time", "600"}, {cid::kReleaseTime, "Release Time", "60"},
  };
  for (const Edit& e : edits) {
    // ASSERT stops this test at a null edit, before the lines below dereference it.
    ASSERT_NE(edit(e.id), nullptr) << e.id;
    EXPECT_STREQ(edit(e.id)->label(), e.label) << e.id;
    EXPECT_STREQ(edit(e.id)->value(), e.initial) << e.id;
    EXPECT_TRUE(edit(e.id)->active()) << e.id;
  }
  struct Check {
    int id;
    const char* label;
    bool on;
  };
  const Check checks[] = {{cid::kErrorSkip, "Error Skip", false},
                          {cid::kFluctuation, "Fluctuation", true},
                          {cid::kVolFluctuation, "Vol Fluctuation", false},
                          {cid::kDataCompression, "Data Compression", false}};
  for (const Check& c : checks) {
    ASSERT_NE(box(c.id), nullptr) << c.id;
    EXPECT_STREQ(box(c.id)->label(), c.label) << c.id;
    // value() gives a char, so it is compared as != 0 against the expected on/off flag.
    EXPECT_EQ(box(c.id)->value() != 0, c.on) << c.id;
  }
  EXPECT_STREQ(dialog.control(cid::kBrowse)->label(), "参照");
  EXPECT_STREQ(dialog.control(cid::kConvert)->label(), "Convert");
  EXPECT_STREQ(dialog.control(cid::kEnd)->label(), "End");
  // The preview waits for a song to be made.
  EXPECT_STREQ(dialog.control(cid::kPlay)->label(), "試聴 : Play");
  EXPECT_STREQ(dialog.control(cid::kStop)->label(), "停止 : Stop");
  // Play and Stop start inactive; only a successful Convert turns them on (see
  // PlayAndStopTheSongJustMade).
  EXPECT_FALSE(dialog.control(cid::kPlay)->active());
  EXPECT_FALSE(dialog.control(cid::kStop)->active());
}

// The window's first controls keep the places they always had; the preview's buttons take free room.
TEST_F(DialogConverter, ControlsKeepTheirPlaces) {
  // Position and width of a control; height is not checked.
  struct Place { int id, x, y, w; };
  const Place places[] = {
      {cid::kDddFile, 140, 12, 260},     {cid::kBrowse, 406, 9, 72},         {cid::kTitleName, 140, 44, 338},
      {cid::kFileName, 140, 76, 120},    {cid::kPcmDrums, 140, 108, 120},    {cid::kMasterVolume, 140, 148, 70},
      {cid::kVolumeCoefficient, 140, 180, 70}, {cid::kMusicPlayTime, 140, 212, 70}, {cid::kReleaseTime, 140, 244, 70},
      {cid::kErrorSkip, 292, 162, 180}, {cid::kFluctuation, 292, 187, 180}, {cid::kVolFluctuation, 292, 212, 180},
      {cid::kDataCompression, 292, 237, 180}, {cid::kConvert, 280, 280, 95}, {cid::kEnd, 383, 280, 95},
  };
  EXPECT_EQ(dialog.window().w(), 490);
  EXPECT_EQ(dialog.window().h(), 318);
  for (const Place& p : places) {
    const Fl_Widget* w = dialog.control(p.id);
    // Compared as vectors so a failure prints x, y and width together.
    EXPECT_EQ(std::vector({w->x(), w->y(), w->w()}), std::vector({p.x, p.y, p.w})) << p.id;
  }
  // Each preview button must lie inside the window and overlap no other control.
  for (const int preview : {cid::kPlay, cid::kStop}) {
    const Fl_Widget* b = dialog.control(preview);
    EXPECT_LE(b->x() + b->w(), dialog.window().w());
    EXPECT_LE(b->y() + b->h(), dialog.window().h());
    // Walks every id from kFirst to kLast; ids without a control give null and are skipped, as is
    // the button being checked.
    for (int other = cid::kFirst; other <= cid::kLast; ++other) {
      const Fl_Widget* o = dialog.control(other);
      if (other == preview || o == nullptr) continue;
      // Two rectangles are apart when one lies wholly left of, right of, above or below the other;
      // touching edges count as apart, e.g. b at x=0 width 10 and o at x=10 give 0+10 <= 10.
      const bool apart = b->x() + b->w() <= o->x() || o->x() + o->w() <= b->x() || b->y() + b->h() <= o->y() ||
                         o->y() + o->h() <= b->y();
      EXPECT_TRUE(apart) << preview << " overlaps " << other;
    }
  }
}

// No dialog needed: the stem is upper-cased, spaces after ".ddd" are dropped, the extension
// matches in any case, dots in folder names are ignored, and a path that is not a .ddd file or has
// no file name gives an empty name.
TEST(DialogConverterName, FileNameFromAChosenPath) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/music/song.ddd", "SONG"},        {"/music/My Song.ddd  ", "MY SONG"},
      {"/a.b/c/LongerName9.DDD", "LONGERNAME9"}, {"relative.ddd", "RELATIVE"},
      {"/music/曲ab.ddd", "曲AB"},        {"/music/x.dd", ""},
      {"/music/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(music_name_from_path(c.path), c.name) << c.path;
}

TEST_F(DialogConverter, BrowseSetsDddFileAndFileName) {
  std::optional<std::string> chosen = "/home/user/midi/ending theme.ddd";
  // The lambda captures `chosen` by reference, so resetting it below makes the next Browse click
  // act as a cancelled chooser.
  dialog.set_file_chooser([&] { return chosen; });
  click(dialog.control(cid::kBrowse));
  EXPECT_STREQ(edit(cid::kDddFile)->value(), "/home/user/midi/ending theme.ddd");
  // The File Name comes from the chosen path's stem, upper-cased: "ending theme" gives "ENDING
  // THEME".
  EXPECT_STREQ(edit(cid::kFileName)->value(), "ENDING THEME");

  // Cancelling the chooser leaves both edits alone.
  chosen.reset();
  click(dialog.control(cid::kBrowse));
  EXPECT_STREQ(edit(cid::kDddFile)->value(), "/home/user/midi/ending theme.ddd");
  EXPECT_STREQ(edit(cid::kFileName)->value(), "ENDING THEME");
  // Neither the choice nor the cancel shows a message box.
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DialogConverter, ControlsFillTheOptionsRecord) {
  std::vector<convert::ConvertOptions> seen;
  // The runner is stubbed: no conversion happens, the test only records the options record the
  // dialog built from its controls.
  dialog.set_convert_runner([&](convert::ConvertOptions options) {
    seen.push_back(options);
    // A written song of 12 with one warning; the closing box text below is built from these two.
    return convert::ConvertResult{convert::WrittenSong{12, "./SONG.ZN"}, {"a warning"}};
  });
  edit(cid::kDddFile)->value("/d/song.ddd");
  edit(cid::kTitleName)->value("曲 A~");
  edit(cid::kFileName)->value("song");
  edit(cid::kPcmDrums)->value("");
  // Typed numbers are read loosely: " 1000" gives 1000 despite the leading space, "12s" gives 12
  // with the trailing letter ignored, and "-3" stays negative.
  edit(cid::kMasterVolume)->value(" 1000");
  edit(cid::kVolumeCoefficient)->value("-3");
  edit(cid::kMusicPlayTime)->value("12s");
  edit(cid::kReleaseTime)->value("599");
  // Each click flips its box: Fluctuation starts on so ends off, the other three start off so end
  // on.
  for (int id : {cid::kErrorSkip, cid::kFluctuation, cid::kVolFluctuation, cid::kDataCompression}) click(box(id));
  click(dialog.control(cid::kConvert));

  ASSERT_EQ(seen.size(), 1u);
  const convert::ConvertOptions& o = seen[0];
  EXPECT_EQ(o.ddd_path, "/d/song.ddd");
  // The title reaches the options in Shift-JIS bytes, not UTF-8; the ASCII part " A~" is
  // unchanged.
  EXPECT_EQ(o.title, "\x8b\xc8 A~");  // Shift-JIS bytes
  EXPECT_EQ(o.music_name, "song");
  // The empty PCM name and the lower-case File Name go through as typed; validate_options later
  // upper-cases the name and gives an empty PCM name the File Name.
  EXPECT_EQ(o.pcm_set_name, "");
  EXPECT_EQ(o.master_volume, 1000);
  EXPECT_EQ(o.volume_coefficient, -3);
  EXPECT_EQ(o.play_time, 12);
  EXPECT_EQ(o.release_time, 599);
  EXPECT_TRUE(o.error_skip);
  EXPECT_FALSE(o.fluctuation);
  EXPECT_TRUE(o.vol_fluctuation);
  EXPECT_TRUE(o.compress);
  // Output goes to the current folder.
  EXPECT_EQ(o.output_dir, ".");

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Zn_Converter");
  // The seconds value from the written song comes first, then each warning on its own line.
  EXPECT_EQ(boxes.shown[0].text, "12秒 (second)\na warning");
}

TEST_F(DialogConverter, TextsThatShiftJisCannotHoldStopBeforeConverting) {
  bool ran = false;
  // The runner must never be reached: a text Shift-JIS cannot hold stops the Convert before it.
  dialog.set_convert_runner([&](convert::ConvertOptions) {
    ran = true;
    return convert::ConvertResult{convert::WrittenSong{}, {}};
  });
  struct Case {
    const char* title;
    const char* file_name;
    const char* pcm_drums;
    std::string_view message;
  };
  // A four-byte UTF-8 character, which Shift-JIS has no code for.
  const char* kEmoji = "\xF0\x9F\x98\x80";
  // The title has its own message; File Name and PCM Drums share kNameNotShiftJis.
  const Case cases[] = {
      {kEmoji, "SONG", "MIDI_ZN3", msg::kTitleNotShiftJis},
      {"ok", kEmoji, "MIDI_ZN3", msg::kNameNotShiftJis},
      {"ok", "SONG", kEmoji, msg::kNameNotShiftJis},
  };
  for (const Case& c : cases) {
    // Cleared before each case so a size of exactly one means this case's box alone.
    boxes.shown.clear();
    edit(cid::kTitleName)->value(c.title);
    edit(cid::kFileName)->value(c.file_name);
    edit(cid::kPcmDrums)->value(c.pcm_drums);
    click(dialog.control(cid::kConvert));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, c.message);
  }
  EXPECT_FALSE(ran);
}

TEST_F(DialogConverter, ValidationMessagesShowAtOnce) {
  // The real driver runs here; the fresh current folder lets the is_empty check below prove
  // validation wrote nothing.
  InTempFolder folder;
  struct Case {
    const char* file_name;
    const char* master_volume;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "375", msg::kEnterMusicName},
      {"NINECHARS", "375", msg::kMusicNameTooLong},
      {"SONG", "1001", msg::kMasterVolumeRange},
  };
  // This file does not exist, but validation comes first, so none of these cases reaches
  // kFileNotFound.
  edit(cid::kDddFile)->value("missing.ddd");
  for (const Case& c : cases) {
    boxes.shown.clear();
    edit(cid::kFileName)->value(c.file_name);
    edit(cid::kMasterVolume)->value(c.master_volume);
    click(dialog.control(cid::kConvert));
    ASSERT_EQ(boxes.shown.size(), 1u) << c.file_name;
    EXPECT_EQ(boxes.shown[0].text, c.message);
    EXPECT_EQ(boxes.shown[0].caption, "Zn_Converter");
  }
  // Nothing was written by any rejected Convert.
  EXPECT_TRUE(fs::is_empty(folder.dir().path()));

  // Past validation, a missing DDD file ends in the closing box.
  boxes.shown.clear();
  // With Master Volume back in range and "SONG" still in File Name from the last case, validation
  // passes and the driver meets the absent file.
  edit(cid::kMasterVolume)->value("375");
  click(dialog.control(cid::kConvert));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, msg::kFileNotFound);
}

TEST_F(DialogConverter, ConvertWritesThePlayerFilesAndTexts) {
  InTempFolder folder;
  // A small DDD song built in memory and written into the temp folder, then picked through Browse
  // so File Name is filled as a user would get it.
  test::DddBuilder ddd;
  ddd.fm_note_on(0, 3, 60, 200).end_frame(60).fm_note_off(0).end_frame(30)
      .psg_note_on(0, 0, 72, 180).end_frame(60).psg_note_off(0).end_frame(1);
  folder.dir().write("tune.ddd", ddd.finish());
  dialog.set_file_chooser([&] { return std::optional<std::string>((folder.dir().path() / "tune.ddd").string()); });
  click(dialog.control(cid::kBrowse));
  EXPECT_STREQ(edit(cid::kFileName)->value(), "TUNE");
  edit(cid::kTitleName)->value("テスト Tune");
  // PCM Drums keeps its default "MIDI_ZN3", which names the .ZNP file checked below.
  click(dialog.control(cid::kConvert));

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, "Zn_Converter");
  // The seconds shown depend on the song, so only the suffix is checked.
  EXPECT_TRUE(boxes.shown[0].text.ends_with(msg::kSecondsSuffix)) << boxes.shown[0].text;
  // All four outputs land in the current folder: the song and two text files named after File
  // Name, and the PCM set named after PCM Drums.
  for (const char* name : {"TUNE.ZN", "MIDI_ZN3.ZNP", "TUNE_mgsdrv.txt", "TUNE_mgsdrv2.txt"}) {
    EXPECT_TRUE(fs::exists(folder.dir().path() / name)) << name;
  }
}

// "試聴 : Play" plays the song the last successful Convert made; a failed Convert takes it away.
TEST_F(DialogConverter, PlayAndStopTheSongJustMade) {
  std::vector<std::string> played;
  int stops = 0;
  // The play stub records each path it is given and returns a default Completion; the stop stub
  // counts its calls.
  dialog.set_song_player([&](const std::string& path) { played.push_back(path); return Completion(); },
                         [&] { ++stops; });
  const convert::ConvertResult made{convert::WrittenSong{2, "./SONG.ZN"}, {}};
  // Every Convert returns the same successful result, whose path is what Play must hand to the
  // player.
  dialog.set_convert_runner([&](convert::ConvertOptions) { return made; });
  edit(cid::kFileName)->value("song");
  click(dialog.control(cid::kConvert));
  ASSERT_TRUE(dialog.control(cid::kPlay)->active());
  EXPECT_TRUE(dialog.control(cid::kStop)->active());
  click(dialog.control(cid::kPlay));
  EXPECT_EQ(played, std::vector<std::string>{"./SONG.ZN"});
  // Counted relative to the value before the click, so only the Stop click's own call is checked.
  const int stops_before = stops;
  click(dialog.control(cid::kStop));
  EXPECT_EQ(stops, stops_before + 1);

  // Now each Convert fails, which must take away the song: Play and Stop turn inactive.
  dialog.set_convert_runner([](convert::ConvertOptions) {
    return convert::ConvertResult{Failure{std::string(msg::kFileNotFound)}, {}};
  });
  click(dialog.control(cid::kConvert));
  EXPECT_FALSE(dialog.control(cid::kPlay)->active());
  EXPECT_FALSE(dialog.control(cid::kStop)->active());
  // A click on the inactive Play never reaches the player: still one path recorded.
  click(dialog.control(cid::kPlay));
  EXPECT_EQ(played.size(), 1u);
}

// The real preview: the files a Convert wrote, on the sound system's silent device; without a sound
// device, a message box says so.
TEST_F(DialogConverter, PlayOnTheSoundDeviceOrSayThereIsNone) {
  InTempFolder folder;
  test::DddBuilder ddd;
  ddd.fm_note_on(0, 3, 60, 200).end_frame(30).fm_note_off(0).end_frame(1);
  folder.dir().write("tune.ddd", ddd.finish());
  // Sets the DDD path directly, without the file chooser; the default player and runner are used.
  dialog.set_ddd_file((folder.dir().path() / "tune.ddd").string());
  click(dialog.control(cid::kConvert));
  ASSERT_TRUE(dialog.control(cid::kPlay)->active());
  boxes.shown.clear();
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // SDL's dummy audio driver, chosen through the SDL_AUDIODRIVER environment variable, gives a
  // device that plays silently, so Play shows no box.
  click(dialog.control(cid::kPlay));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
  // Stops the dummy playback before the driver name changes.
  click(dialog.control(cid::kStop));
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // No driver has this name, so no device opens and a box is shown; the variable is removed before
  // the ASSERT so a failing assertion cannot leave it set for later tests.
  click(dialog.control(cid::kPlay));
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.shown[0].text.starts_with(msg::kNoSoundDevice)) << boxes.shown[0].text;
}

TEST_F(DialogConverter, EndClosesTheWindow) {
  // End hides the window rather than leaving it shown.
  click(dialog.control(cid::kEnd));
  EXPECT_FALSE(dialog.window().shown());
}

}  // namespace
}  // namespace zn::app
