// What the stages decided about every note, as the song report shows it: fixture songs where each
// cause of a lost note is known, the places of refused data, and the report file itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/messages.h"
#include "prepare/batch.h"
#include "prepare/song_report.h"
#include "support/midi_fixture.h"
#include "support/results.h"

namespace {

namespace p = zn::prepare;
namespace fs = std::filesystem;
using zn::test::MidiFile;

p::PreparedSong prepare(const std::vector<std::uint8_t>& midi, const p::PrepareOptions& options = {},
                        const std::string& settings_text = "") {
  zn::test::TempDir dir;
  const std::string path = dir.write("song.mid", midi);
  if (!settings_text.empty()) dir.write("song.txt", settings_text);
  return p::prepare_song(path, options, p::default_settings(), {});
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// At 120 BPM and division 480 a frame is 16 ticks.
constexpr std::uint32_t kFrame = 16;

TEST(SongFacts, EveryLostNoteHasItsCause) {
  struct Expect {
    int channel;
    std::int64_t in_file;
    std::array<std::int64_t, p::kTargetCount> written;
    std::array<std::int64_t, p::kCauseCount> dropped;
    std::int64_t cut_short;
    std::int64_t frames_lost;
  };
  struct Case {
    const char* name;
    std::function<void(MidiFile&, p::PrepareOptions&)> make;
    Expect expect;
  };
  const Case cases[] = {
      {"a drum note no drum table maps",
       [](MidiFile& m, p::PrepareOptions&) {
         m.track().note_on(0, 9, 36, 100).note_off(60, 9, 36).note_on(120, 9, 70, 100).note_off(180, 9, 70);
       },
       {9, 2, {0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 0}, 0, 0}},
      {"a note after the play time",
       [](MidiFile& m, p::PrepareOptions& o) {
         o.play_time = 1;
         m.track().note_on(0, 0, 60, 100).note_off(240, 0, 60).note_on(1440, 0, 62, 100).note_off(1680, 0, 62);
       },
       {0, 2, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, 0, 0}},
      {"a PCM note whose voice a fifth note takes",
       [](MidiFile& m, p::PrepareOptions& o) {
         o.scc_priority = 99;  // every note stays on the PCM part and its four voices
         auto& t = m.track();
         for (int note : {60, 62, 64, 65}) t.note_on(0, 0, note, 100);
         t.note_on(30 * kFrame, 0, 67, 100);
         for (int note : {60, 62, 64, 65, 67}) t.note_off(70 * kFrame, 0, note);
       },
       {0, 5, {5, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 40}},
      {"an unchecked channel",
       [](MidiFile& m, p::PrepareOptions& o) {
         o.channels[1] = false;
         m.track().note_on(0, 1, 60, 100).note_off(240, 1, 60).note_on(240, 1, 64, 100).note_off(480, 1, 64);
         m.track().note_on(0, 0, 48, 100).note_off(480, 0, 48);
       },
       {1, 2, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0}, 0, 0}},
      {"drums with neither FM drums nor PCM drum channels",
       [](MidiFile& m, p::PrepareOptions& o) {
         o.fm_drum = false;
         m.track().note_on(0, 9, 36, 100).note_off(60, 9, 36);
       },
       {9, 1, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MidiFile midi;
    p::PrepareOptions options;
    c.make(midi, options);
    const p::PreparedSong song = prepare(midi.bytes(), options);
    ASSERT_EQ(zn::test::message_of(song.ddd), "");
    const p::ChannelFacts& facts = song.facts.channels[c.expect.channel];
    EXPECT_EQ(facts.notes_in_file, c.expect.in_file);
    EXPECT_EQ(facts.written, c.expect.written);
    EXPECT_EQ(facts.dropped, c.expect.dropped);
    EXPECT_EQ(facts.cut_short, c.expect.cut_short);
    EXPECT_EQ(facts.frames_lost, c.expect.frames_lost);
    // Every note of the file is either written or lost for a cause, on every channel.
    for (const p::ChannelFacts& f : song.facts.channels) EXPECT_EQ(f.notes_in_file, f.written_total() + f.dropped_total());
    // The picture's record agrees with the counts: one span per written note, one mark per lost one.
    EXPECT_EQ(static_cast<std::int64_t>(song.facts.spans.size()),
              song.facts.total().written_total() - song.facts.total().written[p::kAsGlide]);
    EXPECT_EQ(static_cast<std::int64_t>(song.facts.dropped.size()), song.facts.total().dropped_total());
  }
}

TEST(SongFacts, FramesOnEachPartFollowTheAssignment) {
  // Five voices for a second where the PCM part keeps three ("SCC Priority"): channel 1's chord, the
  // earlier channel of two equally long stretches, moves to the FM part as a whole; channel 2 stays.
  MidiFile midi;
  auto& t = midi.track();
  for (int note : {60, 62, 64}) t.note_on(0, 0, note, 100).note_off(60 * kFrame, 0, note);
  for (int note : {72, 76}) t.note_on(0, 1, note, 100).note_off(60 * kFrame, 1, note);
  const p::PreparedSong song = prepare(midi.bytes());
  ASSERT_EQ(zn::test::message_of(song.ddd), "");
  EXPECT_EQ(song.facts.channels[0].frames_on_part, (std::array<std::int64_t, 3>{0, 61, 0}));
  EXPECT_EQ(song.facts.channels[1].frames_on_part, (std::array<std::int64_t, 3>{61, 0, 0}));
  EXPECT_EQ(song.facts.channels[0].written[p::kOnFm], 3);
  EXPECT_EQ(song.facts.channels[1].written[p::kOnPcm], 2);
}

TEST(SongFacts, RefusedDataIsLocated) {
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
    std::string_view message;
    std::string where;
    // The notes of the file the report counts: a song refused after the MIDI reader keeps its facts.
    std::int64_t notes_in_file = 0;
  };
  const Case cases[] = {
      {"a stray note-off",
       [] {
         MidiFile m;
         m.track().note_on(0, 13, 60, 100).note_off(480, 13, 60).note_off(38400, 13, 72);
         return m.bytes();
       },
       zn::msg::kPronunciationError, "channel 14, note 72 released at tick 38400 (40.0 s) without sounding", 1},
      {"a note never released",
       [] {
         MidiFile m;
         m.end_of_track = false;
         m.track().note_on(0, 2, 60, 100).note_off(480, 2, 60).note_on(960, 2, 67, 90);
         return m.bytes();
       },
       zn::msg::kPronunciationError, "channel 3, note 67 started at tick 960 (1.0 s) is never released", 2},
      {"a data byte of 128 or more",
       [] {
         MidiFile m;
         m.track().note_on(0, 0, 60, 100).raw(480, {0x90, 0x3C, 0x80});
         return m.bytes();
       },
       zn::msg::kMidiDataError, "track 1, tick 480: channel 1 message 0x90 has a data byte of 128 or more at byte 30"},
      {"track chunks short of the file's end",
       [] {
         MidiFile m;
         m.track().note_on(0, 0, 60, 100).note_off(480, 0, 60);
         auto bytes = m.bytes();
         bytes.push_back(0);
         return bytes;
       },
       zn::msg::kMidiDataLengthError, "the track chunks end at byte 35, the file holds 36 bytes"},
      {"a missing track",
       [] {
         MidiFile m;
         m.track().note_on(0, 0, 60, 100).note_off(480, 0, 60);
         auto bytes = m.bytes();
         bytes[11] = 2;  // two tracks announced
         return bytes;
       },
       zn::msg::kMidiChunkError, "track 2: no \"MTrk\" at byte 35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const p::PreparedSong song = prepare(c.make());
    ASSERT_FALSE(song.ddd.ok());
    EXPECT_EQ(song.ddd.message(), c.message);
    EXPECT_EQ(song.ddd.where(), c.where);
    EXPECT_EQ(song.facts.total().notes_in_file, c.notes_in_file);
  }
}

TEST(SongReport, WrittenBesideTheDddOnlyWhenAsked) {
  zn::test::TempDir dir;
  MidiFile midi;
  midi.track().note_on(0, 0, 60, 100).note_off(480, 0, 60).note_on(0, 9, 36, 100).note_off(60, 9, 36)
      .note_on(120, 9, 81, 100).note_off(180, 9, 81);
  const std::string song = dir.write("song.mid", midi.bytes());
  ASSERT_EQ(zn::test::message_of(p::run_batch({song}, {}).outcome), "");
  EXPECT_FALSE(fs::exists(dir.path() / "song_report.txt"));

  p::PrepareOptions options;
  options.report = true;
  ASSERT_EQ(zn::test::message_of(p::run_batch({song}, options).outcome), "");
  const std::string report = read_text(dir.path() / "song_report.txt");
  EXPECT_NE(report.find("Result: " + std::string(zn::msg::kEnded) + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Notes: 3 in the MIDI file, 2 written to the DDD file, 1 not written"), std::string::npos)
      << report;
  // Aligned columns: the drum channel's row of the lost notes names its one unmapped drum note.
  EXPECT_NE(report.find("\n10 (drums)          0                0                1"), std::string::npos) << report;

  // A refused song's report says where, as standard error does; the closing message stays as it is.
  MidiFile stray;
  stray.track().note_off(480, 0, 60);
  const std::string refused = dir.write("stray.mid", stray.bytes());
  const p::BatchResult result = p::run_batch({refused}, options);
  ASSERT_FALSE(result.converted());
  EXPECT_EQ(result.outcome.message(), zn::msg::kPronunciationError);
  EXPECT_EQ(result.outcome.where(), "channel 1, note 60 released at tick 480 (0.5 s) without sounding");
  EXPECT_EQ(result.path, refused);
  EXPECT_NE(read_text(dir.path() / "stray_report.txt").find("Where: " + result.outcome.where() + "\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "stray.ddd"));
}

TEST(SongReport, TheBatchSettingsFileComesBeforeEachSongsOwn) {
  zn::test::TempDir dir;
  MidiFile midi;
  midi.track().note_on(0, 9, 56, 100).note_off(60, 9, 56).note_on(0, 9, 37, 100).note_off(60, 9, 37);
  const std::string song = dir.write("song.mid", midi.bytes());
  // The song's own file takes the side stick off the drums again.
  std::string side_stick_off = "* FM drums conversion";
  for (int note = 0; note < 128; ++note) side_stick_off += note == 37 ? " 9" : " 3";
  dir.write("song.txt", side_stick_off);
  p::PrepareOptions options;
  options.report = true;
  options.settings_file = std::string(ZN_SOURCE_DIR) + "/presets/gm.txt";
  ASSERT_EQ(zn::test::message_of(p::run_batch({song}, options).outcome), "");
  const std::string report = read_text(dir.path() / "song_report.txt");
  EXPECT_NE(report.find("Settings: built-in defaults + " + options.settings_file + " + " + (dir.path() / "song.txt").string()),
            std::string::npos) << report;
  EXPECT_NE(report.find("Notes: 2 in the MIDI file, 1 written to the DDD file, 1 not written"), std::string::npos)
      << report;

  options.settings_file = (dir.path() / "missing.txt").string();
  const p::BatchResult missing = p::run_batch({song}, options);
  ASSERT_FALSE(missing.converted());
  EXPECT_EQ(missing.outcome.message(), zn::msg::kFileNotFound);
  EXPECT_EQ(missing.outcome.where(), "settings file " + options.settings_file);
}

}  // namespace
