// The preparation batch as a user meets it: the batch driver's messages for every kind of input, and
// the command line's options, help and exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_io.h"
#include "common/messages.h"
#include "prepare/batch.h"
#include "prepare/settings.h"
#include "support/results.h"
#include "support/midi_fixture.h"
#include "support/option_cases.h"

namespace {

using zn::prepare::PrepareOptions;
namespace fs = std::filesystem;

// What a batch tells the user at its end.
std::string closing_message_of(const std::vector<std::string>& midi_paths, const PrepareOptions& options) {
  return zn::prepare::run_batch(midi_paths, options).closing_message();
}

std::vector<std::uint8_t> small_song() {
  zn::test::MidiFile midi;
  midi.track().tempo(0, 500000);
  midi.track().program(0, 0, 0).note_on(0, 0, 60, 100).note_off(480, 0, 60).note_on(0, 9, 36, 100).note_off(120, 9, 36);
  return midi.bytes();
}

TEST(PrepareBatch, FileNamesAndFiles) {
  zn::test::TempDir dir;
  const std::string song = dir.write("song.mid", small_song());
  const std::string upper = dir.write("UPPER.MID", small_song());
  EXPECT_EQ(closing_message_of({}, {}), zn::msg::kSpecifyFiles);
  EXPECT_EQ(closing_message_of({song, upper, song + "  "}, {}), zn::msg::kEnded);
  EXPECT_TRUE(fs::exists(dir.path() / "UPPER.ddd"));

  // A wrong name stops the batch even after files were converted; the files after it are not touched.
  fs::remove(dir.path() / "song.ddd");
  fs::remove(dir.path() / "UPPER.ddd");
  const std::string midi_text = dir.write("other.midi", small_song());
  EXPECT_EQ(closing_message_of({song, midi_text, upper}, {}), zn::msg::kSpecifyMidi);
  EXPECT_TRUE(fs::exists(dir.path() / "song.ddd"));
  EXPECT_FALSE(fs::exists(dir.path() / "UPPER.ddd"));
  EXPECT_EQ(closing_message_of({(dir.path() / "notes.txt").string()}, {}), zn::msg::kSpecifyMidi);

  fs::create_directory(dir.path() / "folder.mid");
  EXPECT_EQ(closing_message_of({(dir.path() / "folder.mid").string()}, {}), zn::msg::kCannotOpen);
  EXPECT_EQ(closing_message_of({(dir.path() / "missing.mid").string()}, {}), zn::msg::kFileNotFound);

  // A file that holds fewer bytes than its length says (a kernel attribute file, through a link).
  for (const char* short_file : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online"}) {
    std::error_code error;
    if (fs::file_size(short_file, error) != 4096 || error) continue;
    fs::create_symlink(short_file, dir.path() / "short.mid");
    EXPECT_EQ(closing_message_of({(dir.path() / "short.mid").string()}, {}), zn::msg::kReadError);
    break;
  }
}

// The single values of each option: the shared cases, run through the command line below.
TEST(PrepareBatch, OptionChecksInOrderBeforeTheFileIsRead) {
  const std::string missing = "/nonexistent-folder/song.mid";
  struct Case {
    const char* what;
    void (*set)(PrepareOptions&);
    std::string_view message;
  };
  const Case cases[] = {
      {"melody -1 before FM 301",
       [](PrepareOptions& o) { o.melody_volume = -1; o.fm_volume = 301; }, zn::msg::kMelodyVolumeOverflow},
      // Accepted: the file is then looked for.
      {"volumes 0 and 300",
       [](PrepareOptions& o) { o.melody_volume = 0; o.pcm_drum_volume = o.fm_volume = o.fm_drum_volume = o.psg_volume = 300; },
       zn::msg::kFileNotFound},
      {"PCM drums 8, SCC Priority 99",
       [](PrepareOptions& o) { o.fm_drum = false; o.pcm_drums = 8; o.scc_priority = 99; }, zn::msg::kFileNotFound},
  };
  for (const auto& c : cases) {
    PrepareOptions options;
    c.set(options);
    EXPECT_EQ(closing_message_of({missing}, options), c.message) << c.what;
  }
}

TEST(PrepareBatch, SettingsAndMidiMessagesEndTheBatch) {
  zn::test::TempDir dir;
  const std::string first = dir.write("first.mid", small_song());
  const std::string song = dir.write("song.mid", small_song());
  const std::string last = dir.write("last.mid", small_song());

  dir.write("song.txt", "* FM drums register 1 2 3");
  EXPECT_EQ(closing_message_of({first, song, last}, {}),
            std::string(zn::msg::kNotEnoughSettings) + "* FM drums register");
  EXPECT_TRUE(fs::exists(dir.path() / "first.ddd"));
  EXPECT_FALSE(fs::exists(dir.path() / "last.ddd"));

  std::string categories = "* MIDI tone conversion";
  for (int i = 0; i < 128; ++i) categories += i == 40 ? " 26" : " 0";
  dir.write("song.txt", categories);
  EXPECT_EQ(closing_message_of({song}, {}), std::string(zn::msg::kSettingOutOfRange) + "* MIDI tone conversion");
  fs::remove(dir.path() / "song.txt");

  auto broken = [&](auto patch) {
    auto bytes = small_song();
    patch(bytes);
    return closing_message_of({dir.write("broken.mid", bytes)}, {});
  };
  EXPECT_EQ(broken([](auto& b) { b[9] = 2; }), zn::msg::kMidiFormatError);
  EXPECT_EQ(broken([](auto& b) { b[11] = 37; }), zn::msg::kMidiOverflowChannels);
  EXPECT_EQ(broken([](auto& b) { b[14] = 'X'; }), zn::msg::kMidiChunkError);
  EXPECT_EQ(broken([](auto& b) { b[21] += 1; }), zn::msg::kMidiDataError);
  EXPECT_EQ(broken([](auto& b) { b.push_back(0); }), zn::msg::kMidiDataLengthError);

  PrepareOptions skip;
  skip.error_skip = true;
  auto bytes = small_song();
  bytes.push_back(0);
  EXPECT_EQ(closing_message_of({dir.write("tail.mid", bytes)}, skip), zn::msg::kEnded);
}

// Opening a FIFO for reading waits for a writer: the batch must refuse it, not wait.
TEST(PrepareBatch, FifosAreRefusedWithoutWaiting) {
  ::alarm(20);  // a wait ends the test program instead of hanging it
  zn::test::TempDir dir;
  const std::string song = dir.write("song.mid", small_song());
  ASSERT_EQ(::mkfifo((dir.path() / "song.txt").c_str(), 0600), 0);
  EXPECT_EQ(closing_message_of({song}, {}), zn::msg::kEnded);  // a settings FIFO counts as no settings file
  EXPECT_TRUE(fs::exists(dir.path() / "song.ddd"));

  const std::string fifo_song = (dir.path() / "fifo.mid").string();
  ASSERT_EQ(::mkfifo(fifo_song.c_str(), 0600), 0);
  EXPECT_EQ(closing_message_of({fifo_song}, {}), zn::msg::kCannotOpen);
  PrepareOptions preset;
  preset.settings_file = (dir.path() / "song.txt").string();
  EXPECT_EQ(closing_message_of({song}, preset), zn::msg::kCannotOpen);
  ::alarm(0);
}

TEST(PrepareBatch, SettingsDefaultsOncePerBatch) {
  zn::test::TempDir dir;
  const std::string tuned = dir.write("tuned.mid", small_song());
  const std::string plain = dir.write("plain.mid", small_song());
  dir.write("tuned.txt", "* FM drums register 1 2 3 4 5 6");
  auto registers = [&](const char* name) {
    std::vector<std::uint8_t> ddd;
    ddd = zn::test::value_of(zn::read_whole_file((dir.path() / name).string()));
    return ddd.size() < 11 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(ddd.begin() + 5, ddd.begin() + 11);
  };
  const std::vector<std::uint8_t> tuned_registers{1, 2, 3, 4, 5, 6};
  const std::vector<std::uint8_t> default_registers{32, 80, 192, 5, 5, 1};

  // A later file without a settings file keeps what the earlier one set; a new batch starts afresh.
  ASSERT_EQ(closing_message_of({tuned, plain}, {}), zn::msg::kEnded);
  EXPECT_EQ(registers("tuned.ddd"), tuned_registers);
  EXPECT_EQ(registers("plain.ddd"), tuned_registers);
  ASSERT_EQ(closing_message_of({plain}, {}), zn::msg::kEnded);
  EXPECT_EQ(registers("plain.ddd"), default_registers);
}

TEST(PrepareBatch, TimeOverflowWritesTheFileAndStops) {
  // A note held from the start to frame 216100 (16 ticks a frame at 120 BPM, division 480).
  zn::test::MidiFile midi;
  midi.track().note_on(0, 0, 60, 100).note_off(216100 * 16, 0, 60);
  zn::test::TempDir dir;
  const std::string longest = dir.write("long.mid", midi.bytes());
  const std::string next = dir.write("next.mid", small_song());
  EXPECT_EQ(closing_message_of({longest, next}, {}), zn::msg::kTimeOverflow);
  EXPECT_TRUE(fs::exists(dir.path() / "long.ddd"));
  EXPECT_FALSE(fs::exists(dir.path() / "next.ddd"));
}

// Runs the program with `arguments`; returns its exit status and fills `out` with standard output
// (and `err`, when given, with standard error).
int run_program(const std::string& arguments, std::string& out, std::string* err = nullptr) {
  zn::test::TempDir err_dir;
  const std::string err_path = (err_dir.path() / "stderr").string();
  const std::string command = std::string(ZN_BINARY_DIR) + "/Zn_Converter_preparation " + arguments + " 2>" +
                              (err != nullptr ? "'" + err_path + "'" : std::string("/dev/null"));
  out.clear();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = ::pclose(pipe);
  if (err != nullptr) {
    std::ifstream in(err_path, std::ios::binary);
    err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PrepareCommandLine, ReportPictureSettingsAndTemplate) {
  zn::test::TempDir dir;
  const std::string song = dir.write("song.mid", small_song());
  std::string out;
  std::string err;
  ASSERT_EQ(run_program("--report --picture '" + song + "'", out), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "song_report.txt"));
  EXPECT_TRUE(fs::exists(dir.path() / "song_parts.png"));

  // The template alone: nothing else is done.
  const std::string written = (dir.path() / "written.txt").string();
  ASSERT_EQ(run_program("--settings '" + std::string(ZN_SOURCE_DIR) + "/presets/gm.txt' --write-settings '" +
                            written + "'",
                        out),
            0);
  EXPECT_EQ(out, "");
  std::ifstream in(written, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  zn::prepare::Settings read = zn::prepare::default_settings();
  read = zn::test::value_of(zn::prepare::apply_settings_text(text, read));
  EXPECT_EQ(read.fm_drums_conversion[56], 1u);  // the cowbell, not played by the built-in table

  EXPECT_EQ(run_program("--settings '" + (dir.path() / "missing.txt").string() + "' '" + song + "'", out), 2);

  // A refused file: where, on standard error; the closing message as always.
  zn::test::MidiFile stray;
  stray.track().note_on(0, 13, 60, 100).note_off(480, 13, 60).note_off(38400, 13, 72);
  const std::string refused = dir.write("stray.mid", stray.bytes());
  EXPECT_EQ(run_program("'" + refused + "'", out, &err), 1);
  EXPECT_EQ(out, std::string(zn::msg::kPronunciationError) + "\n");
  EXPECT_EQ(err, refused + ": channel 14, note 72 released at tick 38400 (40.0 s) without sounding\n");
}

// A file that needs more memory than the program may have ends with the memory message and exit
// status 1, not with an abort.
TEST(PrepareCommandLine, RunningOutOfMemoryIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit leaves";
#endif
  // 40 MB of zero-delta notes, switched on and off by running status, under a 256 MiB address space.
  const std::size_t pairs = 40'000'000 / 6;
  std::vector<std::uint8_t> events{0x00, 0x90, 60, 64};
  events.reserve(4 + pairs * 6 + 7);
  for (std::size_t i = 0; i < pairs; ++i) events.insert(events.end(), {0x00, 60, 0, 0x00, 60, 64});
  events.insert(events.end(), {0x00, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
  std::vector<std::uint8_t> bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(events.size() >> shift));
  bytes.insert(bytes.end(), events.begin(), events.end());
  zn::test::TempDir dir;
  const std::string song = dir.write("huge.mid", bytes);
  const std::string out_path = (dir.path() / "out").string();
  const std::string command = "ulimit -v 262144 && " + std::string(ZN_BINARY_DIR) + "/Zn_Converter_preparation '" +
                              song + "' >'" + out_path + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(out_path, std::ios::binary);
  const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(out.substr(0, zn::msg::kMemoryError.size()), zn::msg::kMemoryError);
  EXPECT_FALSE(fs::exists(dir.path() / "huge.ddd"));
}

TEST(PrepareCommandLine, ExitStatusAndMessages) {
  zn::test::TempDir dir;
  const std::string song = dir.write("song.mid", small_song());
  std::string out;
  EXPECT_EQ(run_program("'" + song + "'", out), 0);
  EXPECT_EQ(out, std::string(zn::msg::kEnded) + "\n");
  EXPECT_TRUE(fs::exists(dir.path() / "song.ddd"));

  struct Case { std::string arguments; int status; std::string out; };
  const Case cases[] = {
      // Options but no file (started with no argument at all, the program is the dialog).
      {"--error-skip", 1, std::string(zn::msg::kSpecifyFiles) + "\n"},
      {"--pcm-drums 9 --play-time -1 --channels 1-9,11-16 --error-skip --fm-priority --vol-priority "
       "--psg-priority --psg-use --concert-sd --no-synth-bass --no-fm-strict --scc-priority 0 '" + song + "'",
       0, std::string(zn::msg::kEnded) + "\n"},
      {"--channels '' '" + song + "'", 0, std::string(zn::msg::kEnded) + "\n"},
      {"--unknown '" + song + "'", 2, ""},
      {"--fm-volume 8x '" + song + "'", 2, ""},
      {"--play-time '' '" + song + "'", 2, ""},
      {"--channels 0-3 '" + song + "'", 2, ""},
      {"--channels 3-1 '" + song + "'", 2, ""},
      {"--channels 1,,2 '" + song + "'", 2, ""},
      {"--channels 17 '" + song + "'", 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_program(c.arguments, out), c.status) << c.arguments;
    EXPECT_EQ(out, c.out) << c.arguments;
  }
}

// Each typed value of the shared cases, after its option: its message, or past the checks to the
// file, which is looked for only then. Values are decimal as in the dialog's edits.
TEST(PrepareCommandLine, NumberOptionCases) {
  for (const zn::test::OptionCase& c : zn::test::prepare_option_cases()) {
    const std::string arguments = std::string(c.with) + " " + std::string(c.flag) + " " + std::string(c.typed) +
                                  " /nonexistent-folder/song.mid";
    std::string out;
    EXPECT_EQ(run_program(arguments, out), 1) << arguments;
    EXPECT_EQ(out, std::string(c.message.empty() ? zn::msg::kFileNotFound : c.message) + "\n") << arguments;
  }
}

TEST(PrepareCommandLine, HelpNamesEveryOptionWithDefaultAndLabel) {
  std::string out;
  ASSERT_EQ(run_program("--help", out), 0);
  const char* expected[] = {
      "--melody-volume INT=100", "\"MIDI melody part\"", "--pcm-drum-volume INT=80", "\"PCM drum\"",
      "--fm-volume INT=80",      "\"FM part\"",          "--fm-drum-volume INT=50",  "\"FM drum\" (edit)",
      "--psg-volume INT=50",     "\"PSG part\"",         "--pcm-drums INT=0",        "\"PCM drums\"",
      "--scc-priority INT=3",    "\"SCC Priority\"",     "--play-time INT=600",      "\"Play time\"",
      "--channels TEXT=1-16",    "\"All Ch On\"",        "--concert-sd",             "\"Concert SD\"",
      "--error-skip",            "\"Error Skip\"",       "--fm-priority",            "\"FM Priority\"",
      "--vol-priority",          "\"Vol Priority\"",     "--psg-priority",           "\"PSG Priority\"",
      "--psg-use",               "\"PSG Use\"",          "--no-fm-drum",             "\"FM drum\" (check box)",
      "--no-synth-bass",         "\"Synth Bass\"",       "--no-fm-strict",           "\"FM strict\"",
  };
  for (const char* text : expected) EXPECT_NE(out.find(text), std::string::npos) << text;
}

// Runs a built program without a display; its standard output and error go to `out`. Returns the
// exit status, or -1 when it did not exit.
int run_without_display(const std::string& program, const std::string& arguments, std::string& out) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(ZN_BINARY_DIR) + "/" + program + " " + arguments + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  out.clear();
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Started with no argument at all each program is its dialog; without a display it says how to use its
// command line instead of failing obscurely.
TEST(CommandLines, NoArgumentWithoutADisplayPrintsUsage) {
  for (const char* program : {"Zn_Converter_preparation", "Zn_Converter"}) {
    std::string out;
    EXPECT_EQ(run_without_display(program, "", out), 2) << program;
    EXPECT_NE(out.find(std::string("Usage: ") + program), std::string::npos) << out;
  }
}

// --version, and --dialog as a desktop entry uses it: files only, and a clear refusal where no
// window can open. The converter's DDD file stays required without --dialog.
TEST(CommandLines, VersionAndDialogFlag) {
  struct Case {
    const char* program;
    const char* arguments;
    int status;
    const char* output;  // the start of what is printed
  };
  const Case cases[] = {
      {"Zn_Converter_preparation", "--version", 0, "Zn_Converter_preparation " ZN_VERSION "\n"},
      {"Zn_Converter", "--version", 0, "Zn_Converter " ZN_VERSION "\n"},
      {"Zn_Converter_preparation", "--dialog a.mid b.mid", 2,
       "Zn_Converter_preparation: --dialog: no display to open the dialog on\n"},
      {"Zn_Converter", "--dialog song.ddd", 2, "Zn_Converter: --dialog: no display to open the dialog on\n"},
      {"Zn_Converter_preparation", "--dialog --psg-use a.mid", 2,
       "Zn_Converter_preparation: --dialog takes files only, not --psg-use\n"},
      {"Zn_Converter", "--dialog --name X song.ddd", 2, "Zn_Converter: --dialog takes files only, not --name\n"},
      {"Zn_Converter", "--dialog a.ddd b.ddd", 2, "The following argument"},
      {"Zn_Converter", "--compress", 2, "ddd is required\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(run_without_display(c.program, c.arguments, out), c.status) << c.program << ' ' << c.arguments;
    EXPECT_EQ(out.substr(0, std::string_view(c.output).size()), c.output) << c.program << ' ' << c.arguments;
  }
}

}  // namespace
