#include "convert/player_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "common/messages.h"
#include "convert/convert_driver.h"
#include "support/ddd_fixture.h"
#include "support/midi_fixture.h"

namespace zn::convert {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t length, std::uint8_t seed) {
  Bytes out(length);
  for (std::size_t k = 0; k < length; ++k) out[k] = static_cast<std::uint8_t>(seed + k * 7);
  return out;
}

std::string full_width_spaces(int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += "\x81\x40";
  return out;
}

TEST(PcmFile, WaveformsThenDrumsInWholePages) {
  DrumSet drums;
  drums.samples[1] = pattern(1000, 1);  // 3 whole pages, the last 232 bytes are dropped
  drums.pages[1] = 3;
  drums.samples[2] = pattern(255, 2);  // no whole page
  drums.pages[2] = 0;
  drums.samples[14] = pattern(256, 3);
  drums.pages[14] = 1;
  const Bytes waveforms = pattern(65536, 9);

  const DrumSet slots = pcm_slots(drums, waveforms);
  EXPECT_EQ(slots.pages[0], 256);
  EXPECT_EQ(drums.pages[0], 0);
  const Bytes file = build_pcm_file(slots);
  ASSERT_EQ(file.size(), 65536u + 768 + 256);
  EXPECT_TRUE(std::equal(waveforms.begin(), waveforms.end(), file.begin()));
  EXPECT_TRUE(std::equal(file.begin() + 65536, file.begin() + 65536 + 768, drums.samples[1].begin()));
  EXPECT_TRUE(std::equal(file.begin() + 65536 + 768, file.end(), drums.samples[14].begin()));

  // A page count beyond the loaded bytes never reads past them: the rest of the slot is silence.
  drums.samples[14].resize(100);
  const Bytes short_slot = build_pcm_file(pcm_slots(drums, waveforms));
  ASSERT_EQ(short_slot.size(), file.size());
  EXPECT_TRUE(std::equal(short_slot.end() - 256, short_slot.end() - 156, drums.samples[14].begin()));
  EXPECT_EQ(std::count(short_slot.end() - 156, short_slot.end(), 0), 156);
}

struct SequenceFixture {
  SequenceHeader header;
  DrumSet drums;
  Dictionary dictionary;
  SequenceFixture() {
    header.master_volume = 1000;
    header.volume_coefficient = 0x1FA;
    header.pcm_drum_mask = 0xC0;
    header.title_text = "\x82\x60\x82\x61" + full_width_spaces(21);
    header.pcm_set_name = "ABC";
    drums.pages[0] = 256;
    drums.pages[1] = 3;
    drums.pages[7] = 0x1234;
  }
};

TEST(SequenceFile, HeaderAndSlotTable) {
  SequenceFixture f;
  const Bytes stream{0xFF, 0xFF, 0xFE};
  const Bytes file = build_sequence_file(f.header, f.drums, f.dictionary, stream);
  ASSERT_EQ(file.size(), 256u);
  const Bytes head{0x28, 0x00, 0x08, 0xFA, 0x00, 0xC0};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), head);
  EXPECT_EQ(std::string(file.begin() + 6, file.begin() + 48), f.header.title_text.substr(0, 42));
  EXPECT_EQ(std::string(file.begin() + 48, file.begin() + 56), "ABC     ");
  EXPECT_EQ(file[56], 15);
  const std::string names = "SCC BassSnarHi-CHi-OCymbTom_TambHandSticHi_QCowbClavTriaC_SD";
  for (int s = 0; s < 15; ++s) {
    const std::size_t at = 57 + 8 * s;
    EXPECT_EQ(file[at] + 256 * file[at + 1], f.drums.pages[s]) << s;
    EXPECT_EQ(file[at + 2], s == 0 ? 0xF5 : 0x01) << s;
    EXPECT_EQ(file[at + 3], 0xFF) << s;
    EXPECT_EQ(std::string(file.begin() + at + 4, file.begin() + at + 8), names.substr(4 * s, 4)) << s;
  }
  EXPECT_EQ(file[177], 0);  // no dictionary: the stream starts at 178
  EXPECT_EQ(Bytes(file.begin() + 178, file.begin() + 181), stream);
  EXPECT_EQ(std::count(file.begin() + 181, file.end(), 0), 256 - 181);

  // A short title is completed with full-width spaces; a full name keeps its eight characters.
  f.header.title_text = "\x82\x60";
  f.header.pcm_set_name = "ABCDEFGH";
  const Bytes other = build_sequence_file(f.header, f.drums, f.dictionary, stream);
  EXPECT_EQ(std::string(other.begin() + 6, other.begin() + 48), "\x82\x60" + full_width_spaces(20));
  EXPECT_EQ(std::string(other.begin() + 48, other.begin() + 56), "ABCDEFGH");
}

TEST(SequenceFile, MasterVolumeFactor) {
  const std::pair<std::int32_t, std::uint16_t> cases[] = {{1000, 2048}, {500, 1024}, {1, 2}, {0, 0}, {375, 768}, {999, 2045}};
  SequenceFixture f;
  for (auto [volume, factor] : cases) {
    f.header.master_volume = volume;
    const Bytes file = build_sequence_file(f.header, f.drums, f.dictionary, Bytes{0xFE});
    EXPECT_EQ(file[1] + 256 * file[2], factor) << volume;
  }
}

TEST(SequenceFile, DictionaryBeforeStream) {
  SequenceFixture f;
  f.dictionary.entries = {{3, 0x6300}, {2, 0x6303}};
  f.dictionary.bytes = {0x50, 0x10, 0xFF, 0x51, 0x20};
  const Bytes stream{0xE0, 0xE1, 0xFE};
  const Bytes file = build_sequence_file(f.header, f.drums, f.dictionary, stream);
  const Bytes tail{2, 3, 0x00, 0x63, 2, 0x03, 0x63, 0x50, 0x10, 0xFF, 0x51, 0x20, 0xE0, 0xE1, 0xFE, 0x00};
  EXPECT_EQ(Bytes(file.begin() + 177, file.begin() + 177 + tail.size()), tail);
}

TEST(SequenceFile, PaddedToWholePages) {
  SequenceFixture f;
  struct Case {
    std::size_t stream, file;
  } cases[] = {{1, 256}, {78, 256}, {79, 512}, {334, 512}, {335, 768}, {4000, 4352}};
  for (const Case& c : cases) {
    Bytes stream(c.stream, 0xFF);
    stream.back() = 0xFE;
    const Bytes file = build_sequence_file(f.header, f.drums, f.dictionary, stream);
    ASSERT_EQ(file.size(), c.file) << c.stream;
    EXPECT_EQ(file[178 + c.stream - 1], 0xFE);
    EXPECT_EQ(static_cast<std::size_t>(std::count(file.begin() + 178 + c.stream, file.end(), 0)),
              c.file - 178 - c.stream);
  }
}

// The driver: which stage speaks first, which files a failing write leaves, and the closing message.
class ConvertDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DddBuilder empty;
    dir_.write("empty.ddd", empty.end_frame(3).finish());
    test::DddBuilder unbalanced;
    dir_.write("unbalanced.ddd", unbalanced.fm_note_on(0, 3, 60, 200).end_frame(3).finish());
  }
  ConvertOptions options(const std::string& ddd) const {
    ConvertOptions o;
    o.ddd_path = (dir_.path() / ddd).string();
    o.music_name = "song";
    o.output_dir = dir_.path().string();
    return o;
  }
  bool exists(const char* name) const { return std::filesystem::exists(dir_.path() / name); }
  test::TempDir dir_;
};

TEST_F(ConvertDriver, StagesSpeakInOrder) {
  struct Case {
    std::string ddd, drums;
    std::int32_t play_time, release_time;
    std::string message;
  } cases[] = {
      {"missing.ddd", "no-such-folder", 0, 0, std::string(msg::kFileNotFound)},       // DDD before drums
      {"empty.ddd", "no-such-folder", 0, 0, "Bass : " + std::string(msg::kFileNotFound)},  // drums before times
      {"empty.ddd", "", 0, 0, std::string(msg::kPlayTimeZero)},                        // play before release
      {"unbalanced.ddd", "", 600, 60, std::string(msg::kFmBalanceError)},
  };
  for (const Case& c : cases) {
    ConvertOptions o = options(c.ddd);
    o.drums_dir = c.drums.empty() ? "" : (dir_.path() / c.drums).string();
    o.play_time = c.play_time;
    o.release_time = c.release_time;
    const ConvertResult r = run_convert(o);
    EXPECT_EQ(r.closing_message(), c.message) << c.ddd;
    EXPECT_FALSE(r.success());
    EXPECT_FALSE(exists("MIDI_ZN3.ZNP")) << c.ddd;
    EXPECT_FALSE(exists("SONG.ZN")) << c.ddd;
  }
  ConvertOptions skip = options("unbalanced.ddd");
  skip.error_skip = true;
  EXPECT_TRUE(run_convert(skip).success());
}

TEST_F(ConvertDriver, SongLengthInWholeSeconds) {
  // An empty song ends `ReleaseTicks` frames in.
  const std::pair<std::int32_t, std::string> cases[] = {{599, "9"}, {119, "1"}, {120, "2"}, {59, "0"}, {-5, "0"}};
  for (const auto& [release, seconds] : cases) {
    ConvertOptions o = options("empty.ddd");
    o.release_time = release;
    const ConvertResult r = run_convert(o);
    EXPECT_TRUE(r.success()) << release;
    EXPECT_EQ(r.closing_message(), seconds + std::string(msg::kSecondsSuffix)) << release;
  }
}

TEST_F(ConvertDriver, FailedWriteLeavesTheOldSet) {
  const char* const kSet[] = {"MIDI_ZN3.ZNP", "SONG.ZN", "SONG_mgsdrv.txt", "SONG_mgsdrv2.txt"};
  auto contents = [&] {
    std::vector<std::string> files;
    for (const char* name : kSet) {
      std::ifstream in(dir_.path() / name, std::ios::binary);
      files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  };
  auto folder_entries = [&] { return std::distance(std::filesystem::directory_iterator(dir_.path()), {}); };
  ASSERT_TRUE(run_convert(options("empty.ddd")).success());
  const auto old_set = contents();
  const auto entries = folder_entries();

  // Another song under the same names, with a folder in the way of one file: whichever file it
  // blocks, the old set stays whole and nothing else is left behind.
  ConvertOptions other = options("unbalanced.ddd");
  other.error_skip = true;
  other.title = "other";
  for (const char* blocked : {"SONG_mgsdrv2.txt", "SONG_mgsdrv.txt", "MIDI_ZN3.ZNP"}) {
    const auto blocked_path = dir_.path() / blocked;
    std::filesystem::rename(blocked_path, dir_.path() / "aside");
    std::filesystem::create_directory(blocked_path);
    const ConvertResult r = run_convert(other);
    EXPECT_EQ(r.closing_message(), msg::kCreateError) << blocked;
    EXPECT_FALSE(r.success());
    std::filesystem::remove(blocked_path);
    std::filesystem::rename(dir_.path() / "aside", blocked_path);
    EXPECT_EQ(contents(), old_set) << blocked;
    EXPECT_EQ(folder_entries(), entries) << blocked;
  }
  // Without the folder the new set replaces the old one whole.
  ASSERT_TRUE(run_convert(other).success());
  const auto new_set = contents();
  for (std::size_t i = 1; i < new_set.size(); ++i) EXPECT_NE(new_set[i], old_set[i]) << kSet[i];
  EXPECT_EQ(folder_entries(), entries);
}

}  // namespace
}  // namespace zn::convert
