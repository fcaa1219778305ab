#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/ddd_format.h"
#include "common/messages.h"
#include "common/sjis.h"
#include "convert/drum_set.h"
#include "embedded.h"
#include "prepare/batch.h"
#include "render/song_files.h"
#include "render/song_renderer.h"
#include "render/wav_file.h"
#include "support/ddd_fixture.h"
#include "support/midi_fixture.h"
#include "support/option_cases.h"
#include "support/results.h"
#include "support/shell_command.h"

namespace {

using Outcome = zn::test::CommandOutcome;  // out: standard output without its final line end
using zn::test::shell_quote;

// Runs the converter in `folder` with `args`; standard error is discarded.
Outcome run(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  std::string command = "cd " + shell_quote(folder.string()) + " && timeout 60 " +
                        shell_quote(std::string(ZN_BINARY_DIR) + "/Zn_Converter");
  for (const auto& a : args) command += " " + shell_quote(a);
  Outcome r = zn::test::run_command(command + " 2>/dev/null");
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r;
}

std::vector<std::uint8_t> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Two seconds of an ocarina note.
std::vector<std::uint8_t> small_song() {
  zn::test::DddBuilder ddd;
  ddd.pcm_note_on(0, 22, 69, 200).end_frame(120).pcm_note_off(0).end_frame(1);
  return ddd.finish();
}

class ConvertCli : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("song.ddd", small_song()); }
  Outcome convert_song(std::vector<std::string> args) {
    args.insert(args.begin(), "song.ddd");
    return run(dir_.path(), args);
  }
  zn::test::TempDir dir_;
};

TEST_F(ConvertCli, EveryCheckMessage) {
  struct Case { std::vector<std::string> args; std::string_view message; };
  const Case cases[] = {
      {{"--name", ""}, zn::msg::kEnterMusicName},
      {{"--name", "NINECHARS"}, zn::msg::kMusicNameTooLong},
      {{"--name", "音楽データ"}, zn::msg::kMusicNameTooLong},  // ten bytes in Shift-JIS
      {{"--pcm-set", "NINECHARS"}, zn::msg::kPcmNameTooLong},
      {{"--name", "../B"}, zn::msg::kNameHoldsFolder},
      {{"--pcm-set", "..\\K"}, zn::msg::kNameHoldsFolder},
      {{"--drums", "no-such-folder"}, "Bass : ファイルが見つかりません : file not found"},
  };
  for (const auto& c : cases) {
    const Outcome r = convert_song(c.args);
    EXPECT_EQ(r.out, c.message) << c.args[0];
    EXPECT_EQ(r.status, 1) << c.args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "B.ZN"));
  const Outcome missing = run(dir_.path(), {"other.ddd"});
  EXPECT_EQ(missing.out, zn::msg::kFileNotFound);
  EXPECT_EQ(missing.status, 1);
  // The File Name defaults to the DDD file's name: "longname1" is too long.
  const Outcome long_name = run(dir_.path(), {"longname1.ddd"});
  EXPECT_EQ(long_name.out, zn::msg::kMusicNameTooLong);
}

// Each typed value of the shared cases, after its option: its message, or the song converted.
TEST_F(ConvertCli, NumberOptionCases) {
  for (const zn::test::OptionCase& c : zn::test::convert_option_cases()) {
    const Outcome r = convert_song({std::string(c.flag), std::string(c.typed)});
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << c.flag << ' ' << c.typed << ": " << r.out;
      EXPECT_TRUE(r.out.ends_with(zn::msg::kSecondsSuffix)) << c.flag << ' ' << c.typed << ": " << r.out;
    } else {
      EXPECT_EQ(r.status, 1) << c.flag << ' ' << c.typed;
      EXPECT_EQ(r.out, c.message) << c.flag << ' ' << c.typed;
    }
  }
}

// Opening a FIFO for reading waits for a writer: the converter must refuse it, not wait.
TEST_F(ConvertCli, FifosAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir_.path() / "fifo.ddd").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_.path() / "kit");
  ASSERT_EQ(::mkfifo((dir_.path() / "kit" / "Bass.dat").c_str(), 0600), 0);
  // The programs run under `timeout`: a wait shows as a killed run, not a hanging test.
  const Outcome fifo_ddd = run(dir_.path(), {"--name", "FIFO", "fifo.ddd"});
  EXPECT_EQ(fifo_ddd.out, zn::msg::kCannotOpen);
  EXPECT_EQ(fifo_ddd.status, 1);
  const Outcome fifo_drum = convert_song({"--drums", "kit"});
  EXPECT_EQ(fifo_drum.out, "Bass : " + std::string(zn::msg::kCannotOpen));
  EXPECT_EQ(fifo_drum.status, 1);
}

TEST_F(ConvertCli, UsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--title", "😀"}, {"--name", "😀"}, {"--master-volume", "loud"}, {"--no-such-option"}}) {
    EXPECT_EQ(convert_song(args).status, 2) << args[0];
  }
  EXPECT_EQ(run(dir_.path(), {}).status, 2);
}

TEST_F(ConvertCli, WritesThePlayerFilesAndTexts) {
  const Outcome r = convert_song({"--title", "abc\\~"});
  ASSERT_EQ(r.status, 0) << r.out;
  // Whole seconds of the song with its release.
  const std::string suffix(zn::msg::kSecondsSuffix);
  ASSERT_GT(r.out.size(), suffix.size());
  EXPECT_EQ(r.out.substr(r.out.size() - suffix.size()), suffix);
  EXPECT_EQ(r.out.find_first_not_of("0123456789"), r.out.size() - suffix.size());

  // File Name from the DDD file's name; the default PCM Drums name.
  for (const char* name : {"SONG.ZN", "MIDI_ZN3.ZNP", "SONG_mgsdrv.txt", "SONG_mgsdrv2.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "SONG.wav"));
  const auto zn_file = read(dir_.path() / "SONG.ZN");
  ASSERT_GE(zn_file.size(), 256u);
  const std::string title(zn_file.begin() + 6, zn_file.begin() + 48);
  EXPECT_EQ(zn::sjis_to_utf8(title).value(), "ａｂｃ￥～　　　　　　　　　　　　　　　　");
  EXPECT_EQ(std::string(zn_file.begin() + 48, zn_file.begin() + 56), "MIDI_ZN3");

  // The built-in kit: the waveforms and every drum in whole pages.
  std::size_t expected = 65536;
  for (int d = 1; d < 15; ++d) expected += zn::data::drum(d).size() / 256 * 256;
  EXPECT_EQ(read(dir_.path() / "MIDI_ZN3.ZNP").size(), expected);
}

// --wav: the song as the player renders the files just written, beside them.
TEST_F(ConvertCli, WavBesideTheOutputs) {
  std::filesystem::create_directory(dir_.path() / "out");
  const Outcome r = convert_song({"--wav", "--name", "TUNE", "--output-dir", "out"});
  ASSERT_EQ(r.status, 0) << r.out;
  const zn::render::LoadedSong song =
      zn::test::value_of(zn::render::load_song((dir_.path() / "out" / "TUNE.ZN").string(), ""));
  const auto expected = zn::render::wav_bytes(zn::render::render_song(song.sequence, song.pcm, {}), 1, 44100);
  EXPECT_EQ(read(dir_.path() / "out" / "TUNE.wav"), expected);
  // The two-second note and the second of release, whole seconds in the closing message.
  EXPECT_NEAR((expected.size() - 44) / 2 / 44100.0, std::stoi(r.out), 1.0);
  // A WAV file that cannot be written is the conversion's failure.
  std::filesystem::create_directory(dir_.path() / "out" / "SONG.wav");
  const Outcome blocked = convert_song({"--wav", "--output-dir", "out"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.out, zn::msg::kCreateError);
}

TEST_F(ConvertCli, EmptyPcmDrumsNameOutputFolderAndDrumsFolder) {
  std::filesystem::create_directory(dir_.path() / "out");
  const Outcome r = convert_song({"--name", "tune", "--pcm-set", "", "--output-dir", "out", "--compress"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "out" / "TUNE.ZNP"));
  const auto zn_file = read(dir_.path() / "out" / "TUNE.ZN");
  ASSERT_GE(zn_file.size(), 56u);
  EXPECT_EQ(std::string(zn_file.begin() + 48, zn_file.begin() + 56), "TUNE    ");

  // A "drums" folder in the current folder replaces the built-in kit; an empty file is an empty slot.
  std::filesystem::create_directory(dir_.path() / "drums");
  for (int d = 1; d < 15; ++d) {
    dir_.write("drums/" + std::string(zn::convert::kDrumNames[d]) + ".dat",
               std::vector<std::uint8_t>(d == 2 ? 0 : 1000, 128));
  }
  ASSERT_EQ(convert_song({"--name", "kit"}).status, 0);
  EXPECT_EQ(read(dir_.path() / "MIDI_ZN3.ZNP").size(), 65536u + 13 * 768);
  std::filesystem::remove(dir_.path() / "drums" / "Bass.dat");
  EXPECT_EQ(convert_song({}).out, "Bass : ファイルが見つかりません : file not found");
}

}  // namespace

// FM notes shorter than a frame, from a MIDI file through both programs with their default options:
// three held pads keep the PCM part's voices, so the short notes of channel 1 play on FM voices.
TEST(ConvertCliShortFmNotes, ConvertWithDefaultOptions) {
  zn::test::MidiFile midi;
  midi.division = 480;  // 16 ticks a frame at 120 BPM
  midi.track().tempo(0, 500000);
  auto& shorts = midi.track();
  for (int note = 60; note < 64; ++note) shorts.note_on(0, 0, note, 100).note_off(0, 0, note);
  for (std::uint32_t beat = 1; beat < 24; ++beat) {
    const std::uint32_t tick = beat * 480;
    const int note = 60 + static_cast<int>(beat % 12);
    shorts.note_on(tick, 0, note, 100).note_off(tick + 2, 0, note);  // alone, or a grace note
    if (beat % 2 == 0) shorts.note_on(tick + 3, 0, note + 2, 100).note_off(tick + 400, 0, note + 2);
  }
  auto& pads = midi.track();
  for (int channel = 1; channel <= 3; ++channel) {
    pads.program(0, channel, 8 * channel);
    for (std::uint32_t bar = 0; bar < 6; ++bar) {
      pads.note_on(bar * 1920, channel, 40 + 3 * channel, 100).note_off(bar * 1920 + 1900, channel, 40 + 3 * channel);
    }
  }
  zn::test::TempDir dir;
  const std::string midi_path = dir.write("short.mid", midi.bytes());
  ASSERT_EQ(zn::test::message_of(zn::prepare::run_batch({midi_path}, {}).outcome), "");

  // The DDD file holds FM note-offs that follow a note-on of the same slot in the same frame.
  const auto ddd = read(dir.path() / "short.ddd");
  int short_notes = 0;
  std::array<bool, 9> keyed{};
  zn::ddd::RecordReader records(ddd);
  for (zn::ddd::Record r; records.next(r);) {
    if (r.code == zn::ddd::kEndOfFrame) keyed = {};
    if (r.code == zn::ddd::kFmNoteOn) keyed.at(r.fields[0]) = true;
    if (r.code == zn::ddd::kFmNoteOff && keyed.at(r.fields[0])) ++short_notes;
  }
  EXPECT_GE(short_notes, 20);

  const Outcome r = run(dir.path(), {"short.ddd"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "SHORT.ZN"));
}
