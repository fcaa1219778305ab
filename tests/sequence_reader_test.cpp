#include "render/sequence_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/messages.h"
#include "convert/compression.h"
#include "convert/drum_set.h"
#include "convert/player_files.h"
#include "support/dense_song.h"
#include "support/player_songs.h"
#include "support/results.h"

namespace zn::render {
namespace {

using Bytes = std::vector<std::uint8_t>;
using seq::kFrameEnd;
using seq::kStreamEnd;

// A sequence file around `stream` (which ends with its end byte), with an optional dictionary, made by
// the converter's own writer.
Bytes sequence_file(const Bytes& stream, const std::vector<Bytes>& entries = {}) {
  convert::Dictionary dictionary;
  for (const Bytes& entry : entries) {
    dictionary.entries.push_back({static_cast<std::uint8_t>(entry.size()),
                                  static_cast<std::uint16_t>(seq::kDictionaryAddress + dictionary.bytes.size())});
    dictionary.bytes.insert(dictionary.bytes.end(), entry.begin(), entry.end());
  }
  convert::DrumSet drums;
  drums.pages[0] = 256;
  drums.pages[3] = 2;
  convert::SequenceHeader header;
  header.master_volume = 500;
  header.volume_coefficient = 7;
  header.pcm_drum_mask = 0xC0;
  header.title_text = "\x82\x60";  // full-width "A"
  header.pcm_set_name = "KIT";
  return convert::build_sequence_file(header, drums, dictionary, stream);
}

Sequence read_ok(const Bytes& file) { return test::value_of(read_sequence(file)); }

StreamEvent opll(std::uint8_t reg, std::uint8_t value) { return {.kind = EventKind::kOpllWrite, .target = reg, .value = value}; }
StreamEvent psg(std::uint8_t reg, std::uint8_t value) { return {.kind = EventKind::kPsgWrite, .target = reg, .value = value}; }
StreamEvent voice(std::uint8_t v, std::uint8_t fields, std::uint8_t level, std::uint8_t waveform, std::uint16_t step) {
  return {.kind = EventKind::kPcmVoice, .target = v, .value = level, .fields = fields, .waveform = waveform, .step = step};
}
StreamEvent drum(std::uint8_t t, std::uint8_t volume, std::uint8_t number, std::uint8_t pitch) {
  return {.kind = EventKind::kDrumHit, .target = t, .value = volume, .drum = number, .pitch = pitch};
}

TEST(SequenceReader, HeaderFields) {
  const Sequence s = read_ok(sequence_file({kFrameEnd, kStreamEnd}));
  EXPECT_EQ(s.header.master_volume_factor, 1024);
  EXPECT_EQ(s.header.volume_coefficient, 7);
  EXPECT_EQ(s.header.pcm_drum_mask, 0xC0);
  EXPECT_EQ(s.header.title, "\x82\x60");
  EXPECT_EQ(s.header.pcm_set_name, "KIT");
  EXPECT_EQ(s.header.slot_pages[0], 256);
  EXPECT_EQ(s.header.slot_pages[3], 2);
  EXPECT_EQ(s.header.slot_pages[14], 0);
}

// Every command, alone in a frame: what the player is told to do.
TEST(SequenceReader, EachCommand) {
  const struct {
    Bytes command;
    std::vector<StreamEvent> events;
  } cases[] = {
      {{0x30, 0x1F}, {opll(0x30, 0x1F)}},
      {{0x3F, 0x01}, {opll(0x3F, 0x01)}},
      {{0x47, 0xB8}, {psg(7, 0xB8)}},
      {{0x4F, 0x02}, {psg(15, 0x02)}},
      {{0x51, 0x7F}, {voice(1, kSetsLevel, 0x7F, 0, 0)}},
      {{0x5A, 0x09}, {voice(2, kSetsWaveform, 0, 9, 0)}},
      {{0x63, 0x96, 0x03}, {voice(3, kSetsStep, 0, 0, 918)}},
      {{0x6C, 0x34, 0x12, 0x20}, {voice(4, kSetsStep | kSetsLevel, 0x20, 0, 0x1234)}},
      {{0x75, 0x05, 0x3F}, {voice(5, kSetsWaveform | kSetsLevel, 0x3F, 5, 0)}},
      {{0x7E, 0x06, 0x01, 0x02}, {voice(6, kSetsWaveform | kSetsStep, 0, 6, 0x0201)}},
      {{0x87, 0x10, 0xFF, 0x00, 0x80}, {voice(7, kSetsLevel | kSetsWaveform | kSetsStep, 0x10, 0xFF, 0x8000)}},
      {{0xA2, 0x30, 0x04, 0x90}, {drum(2, 0x30, 4, 0x90)}},
      {{0xB7, 0x3F, 0x0E}, {drum(7, 0x3F, 14, seq::kNaturalPitch)}},
      {{0xAB, 0x81}, {{.kind = EventKind::kPcmKeyOn, .value = 0x81}}},
      {{0xA8, 1, 2, 3, 4, 5, 6, 7, 8},
       {opll(0, 1), opll(1, 2), opll(2, 3), opll(3, 4), opll(4, 5), opll(5, 6), opll(6, 7), opll(7, 8)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.command));
    Bytes stream = c.command;
    stream.insert(stream.end(), {kFrameEnd, kStreamEnd});
    const Sequence s = read_ok(sequence_file(stream));
    ASSERT_EQ(s.frame_count(), 1u);
    EXPECT_EQ(std::vector<StreamEvent>(s.frame(0).begin(), s.frame(0).end()), c.events);
  }
}

TEST(SequenceReader, FramesEndAtFrameEnds) {
  const Sequence s = read_ok(sequence_file({0x30, 0x01, kFrameEnd, kFrameEnd, 0x48, 0x0F, 0x49, 0x01, kFrameEnd, 0x31, 0x02, kStreamEnd}));
  ASSERT_EQ(s.frame_count(), 4u);
  EXPECT_EQ(s.frame(0).size(), 1u);
  EXPECT_EQ(s.frame(1).size(), 0u);
  EXPECT_EQ(s.frame(2).size(), 2u);
  EXPECT_EQ(s.frame(3).front(), opll(0x31, 0x02));  // the end byte closes the last frame
  // Bytes after the end byte (the padding) are never read.
  EXPECT_EQ(read_ok(sequence_file({kFrameEnd, kStreamEnd, 0xF7, 0xF7})).frame_count(), 1u);
}

TEST(SequenceReader, ReferencesPlayTheirEntries) {
  std::vector<Bytes> entries(40);
  for (std::size_t e = 0; e < entries.size(); ++e) entries[e] = {0x30, static_cast<std::uint8_t>(e)};
  entries[1] = {0x30, 0x01, kFrameEnd, 0x48, 0x0C};  // an entry may span a frame end
  const Sequence s = read_ok(sequence_file({0xE0, 0xE1, kFrameEnd, 0x90, 0x9E, 0x9F, 0x1F, 0x9F, 0x27, kStreamEnd}, entries));
  ASSERT_EQ(s.frame_count(), 3u);
  EXPECT_EQ(std::vector<StreamEvent>(s.frame(0).begin(), s.frame(0).end()), (std::vector{opll(0x30, 0), opll(0x30, 1)}));
  EXPECT_EQ(std::vector<StreamEvent>(s.frame(1).begin(), s.frame(1).end()), (std::vector{psg(8, 0x0C)}));
  EXPECT_EQ(std::vector<StreamEvent>(s.frame(2).begin(), s.frame(2).end()),
            (std::vector{opll(0x30, 16), opll(0x30, 30), opll(0x30, 31), opll(0x30, 39)}));
}

// A file the player cannot play gets the message of its fault, never a crash or a hang.
TEST(SequenceReader, RefusesBrokenFiles) {
  const Bytes good = sequence_file({0x30, 0x01, kFrameEnd, kStreamEnd});
  const std::size_t stream_start = seq::kDictionaryTableOffset;
  const auto with_stream = [&](const Bytes& stream, const std::vector<Bytes>& entries = {}) {
    return sequence_file(stream, entries);
  };
  Bytes wrong_magic = good;
  wrong_magic[0] = 0x29;
  Bytes wrong_address = with_stream({0xE0, kStreamEnd}, {{0x30, 0x01}});
  wrong_address[seq::kDictionaryTableOffset + 1] = 0x01;  // address 0x6301: one byte past the dictionary
  const Bytes overlong_dictionary = with_stream({0xE0, kStreamEnd}, std::vector<Bytes>(19, Bytes(250, 0x30)));
  Bytes too_many_frames(seq::kMaxStreamFrames + 2, kFrameEnd);
  too_many_frames.push_back(kStreamEnd);
  Bytes too_many_bytes;
  for (int k = 0; k < 300000; ++k) too_many_bytes.insert(too_many_bytes.end(), {0xE0, 0xE0, 0xE0, 0xE0});
  too_many_bytes.push_back(kStreamEnd);

  const struct {
    const char* what;
    Bytes file;
    std::string_view message;
  } cases[] = {
      {"empty file", {}, msg::kSequenceNotZn},
      {"header cut short", Bytes(good.begin(), good.begin() + 100), msg::kSequenceNotZn},
      {"wrong first byte", wrong_magic, msg::kSequenceNotZn},
      {"no end byte", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(stream_start + 3)), msg::kSequenceTruncated},
      {"command cut by the file's end", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(stream_start + 1)),
       msg::kSequenceTruncated},
      {"long reference cut by the file's end", [&] {
         Bytes f = with_stream({0x9F});
         f.resize(stream_start + 1);
         return f;
       }(), msg::kSequenceTruncated},
      {"dictionary cut by the file's end", Bytes(wrong_address.begin(), wrong_address.begin() + 182), msg::kSequenceTruncated},
      {"unknown command 0x88", with_stream({0x88, 0x00, kStreamEnd}), msg::kSequenceUnknownCommand},
      {"unknown command 0xA9", with_stream({kFrameEnd, 0xA9, kStreamEnd}), msg::kSequenceUnknownCommand},
      {"unknown command 0xB8", with_stream({0xB8, kStreamEnd}), msg::kSequenceUnknownCommand},
      {"unknown command 0xF0", with_stream({0xF0, kStreamEnd}), msg::kSequenceUnknownCommand},
      {"reference without a dictionary", with_stream({0xE0, kStreamEnd}), msg::kSequenceMissingEntry},
      {"reference past the last entry", with_stream({0xE1, kStreamEnd}, {{0x30, 0x01}}), msg::kSequenceMissingEntry},
      {"long reference past the last entry", with_stream({0x9F, 0x40, kStreamEnd}, {{0x30, 0x01}}), msg::kSequenceMissingEntry},
      {"entry address outside the dictionary", wrong_address, msg::kSequenceBadDictionary},
      {"dictionary longer than the player holds", overlong_dictionary, msg::kSequenceBadDictionary},
      {"reference inside an entry", with_stream({0xE1, kStreamEnd}, {{0xE1}, {0xE0}}), msg::kSequenceBadDictionary},
      {"command cut by the entry's end", with_stream({0xE0, kStreamEnd}, {{0x30}}), msg::kSequenceBadDictionary},
      {"unknown command inside an entry", with_stream({0xE0, kStreamEnd}, {{0xF3, 0x00}}), msg::kSequenceUnknownCommand},
      {"more frames than the player plays", with_stream(too_many_frames), msg::kSequenceTooLong},
      {"references playing more than 4 MiB", with_stream(too_many_bytes, {Bytes(250, 0x30)}), msg::kSequenceTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = test::message_of(read_sequence(c.file));
    EXPECT_TRUE(message.starts_with(c.message)) << message;
  }
}

TEST(SequenceReader, PcmSlotsByPageCounts) {
  std::array<std::int32_t, seq::kPcmSlotCount> pages{};
  pages[0] = 2;
  pages[5] = 1;
  Bytes file(3 * 256);
  for (std::size_t k = 0; k < file.size(); ++k) file[k] = static_cast<std::uint8_t>(k / 256 + 1);
  const PcmSet pcm = test::value_of(read_pcm_set(file, pages));
  Bytes slot0(256, 1);
  slot0.resize(512, 2);
  EXPECT_EQ(pcm.slots[0], slot0);
  EXPECT_EQ(pcm.slots[5], Bytes(256, 3));
  EXPECT_TRUE(pcm.slots[1].empty());

  pages[14] = 1;
  const std::string message = test::message_of(read_pcm_set(file, pages));
  EXPECT_TRUE(message.starts_with(msg::kPcmFileTooShort)) << message;
  EXPECT_NE(message.find("slot 14"), std::string::npos) << message;
}

// The stream written back from what the reader decoded, as the encoder writes each command.
Bytes write_back(const Sequence& s) {
  Bytes out;
  for (std::size_t f = 0; f < s.frame_count(); ++f) {
    const auto events = s.frame(f);
    for (std::size_t k = 0; k < events.size(); ++k) {
      const StreamEvent& e = events[k];
      switch (e.kind) {
        case EventKind::kOpllWrite:
          // The encoder writes registers 0..7 only through the user instrument command.
          if (e.target == 0 && k + 8 <= events.size()) {
            out.push_back(seq::kUserInstrument);
            for (int r = 0; r < 8; ++r) out.push_back(events[k + r].value);
            k += 7;
          } else {
            out.insert(out.end(), {e.target, e.value});
          }
          break;
        case EventKind::kPsgWrite: out.insert(out.end(), {static_cast<std::uint8_t>(seq::kPsgRegisterBase + e.target), e.value}); break;
        case EventKind::kPcmKeyOn: out.insert(out.end(), {seq::kPcmKeyOnMask, e.value}); break;
        case EventKind::kDrumHit:
          if (e.pitch == seq::kNaturalPitch) {
            out.insert(out.end(), {static_cast<std::uint8_t>(seq::kPcmDrumHitNatural + e.target), e.value, e.drum});
          } else {
            out.insert(out.end(), {static_cast<std::uint8_t>(seq::kPcmDrumHit + e.target), e.value, e.drum, e.pitch});
          }
          break;
        case EventKind::kPcmVoice: {
          const auto lo = static_cast<std::uint8_t>(e.step & 0xFF), hi = static_cast<std::uint8_t>(e.step >> 8);
          const auto code = [&](std::uint8_t base) { return static_cast<std::uint8_t>(base + e.target); };
          switch (e.fields) {
            case kSetsLevel: out.insert(out.end(), {code(seq::kPcmLevel), e.value}); break;
            case kSetsWaveform: out.insert(out.end(), {code(seq::kPcmWaveform), e.waveform}); break;
            case kSetsStep: out.insert(out.end(), {code(seq::kPcmStep), lo, hi}); break;
            case kSetsStep | kSetsLevel: out.insert(out.end(), {code(seq::kPcmStepLevel), lo, hi, e.value}); break;
            case kSetsWaveform | kSetsLevel: out.insert(out.end(), {code(seq::kPcmWaveformLevel), e.waveform, e.value}); break;
            case kSetsWaveform | kSetsStep: out.insert(out.end(), {code(seq::kPcmWaveformStep), e.waveform, lo, hi}); break;
            default: out.insert(out.end(), {code(seq::kPcmLevelWaveformStep), e.value, e.waveform, lo, hi}); break;
          }
          break;
        }
      }
    }
    out.push_back(kFrameEnd);
  }
  out.push_back(kStreamEnd);
  return out;
}

// What the reader decodes from a sequence file is what the encoder wrote: the same events from the
// compressed and the uncompressed file, and written back they are the encoder's stream byte for byte.
void expect_round_trip(const convert::TickTables& ticks, std::int32_t play_ticks) {
  const test::PlayerFileSet plain = test::make_player_files(ticks, play_ticks, false);
  const test::PlayerFileSet packed = test::make_player_files(ticks, play_ticks, true);
  ASSERT_LT(packed.sequence.size(), plain.sequence.size());  // the compression did replace something

  const Sequence from_plain = read_ok(plain.sequence);
  const Sequence from_packed = read_ok(packed.sequence);
  // The prelude's frame end, then one per stream frame up to the song's end, which the end byte closes.
  EXPECT_EQ(from_plain.frame_count(), static_cast<std::size_t>(plain.end_frame) + 1);
  EXPECT_EQ(from_packed.events, from_plain.events);
  EXPECT_EQ(from_packed.frame_starts, from_plain.frame_starts);
  EXPECT_EQ(write_back(from_plain), plain.plain_stream);
}

TEST(SequenceReader, RoundTripOfTheExampleSong) {
  const convert::TickTables ticks = test::example_song_ticks();
  expect_round_trip(ticks, ticks.note_grid.rows());
}

TEST(SequenceReader, RoundTripOfGeneratedSongs) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    expect_round_trip(test::make_dense_song(6000, seed), 6000);
  }
}

}  // namespace
}  // namespace zn::render
