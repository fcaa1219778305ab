#include "convert/compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/messages.h"
#include "convert/stream_encoder.h"
#include "compression_streams.h"
#include "support/results.h"

namespace zn::convert {
namespace {

using namespace compression_test;

TEST(Compression, NoRepeatLeavesTheStreamAlone) {
  StreamBuilder b;
  for (int i = 0; i < 12; ++i) b.add(command(3, i)).end_frame();
  const EncodedStream s = b.finish();
  const Compressed c = compress(s);
  EXPECT_EQ(c.message, "");
  EXPECT_EQ(c.references, 0);
  EXPECT_TRUE(c.dictionary.entries.empty());
  EXPECT_TRUE(c.dictionary.bytes.empty());
  EXPECT_EQ(c.stream, s.bytes);
}

TEST(Compression, VoiceCommandBeforeEveryFrameEndBecomesEntryZero) {
  const Bytes voice{0x70, 0x03, 0x40};  // PCM voice 0: waveform 3, level 0x40
  StreamBuilder b;
  for (int i = 0; i < 20; ++i) b.add(voice).end_frame();
  const Compressed c = compress(b.finish());
  EXPECT_EQ(c.message, "");
  EXPECT_EQ(c.references, 20);
  ASSERT_EQ(c.dictionary.entries.size(), 1u);
  EXPECT_EQ(c.dictionary.entries[0].length, 3);
  EXPECT_EQ(c.dictionary.entries[0].address, 0x6300);
  EXPECT_EQ(c.dictionary.bytes, voice);
  Bytes expected = kPrelude;
  for (int i = 0; i < 20; ++i) expected.insert(expected.end(), {0xE0, kFrameEnd});
  EXPECT_EQ(c.stream, expected);
}

// Gain = occurrences x length - occurrences - 3; entries go by greatest gain, then by class (order of
// first occurrence); a class without gain is left out.
TEST(Compression, EntriesOrderedByGainThenClass) {
  struct Kind {
    int size, count;
  };
  const Kind kinds[] = {
      {2, 3},  // gain 0: never chosen
      {3, 2},  // gain 1
      {4, 3},  // gain 6
      {3, 2},  // gain 1, a later class than the other gain 1
      {5, 2},  // gain 5
  };
  StreamBuilder b;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 5; ++k) {
      if (round < kinds[k].count) b.add(command(kinds[k].size, k)).end_frame();
    }
  }
  const Compressed c = compress(b.finish());
  EXPECT_EQ(c.message, "");
  const Bytes expected_dictionary = concat({command(4, 2), command(5, 4), command(3, 1), command(3, 3)});
  EXPECT_EQ(c.dictionary.bytes, expected_dictionary);
  ASSERT_EQ(c.dictionary.entries.size(), 4u);
  const std::uint16_t addresses[] = {0x6300, 0x6304, 0x6309, 0x630C};
  for (int e = 0; e < 4; ++e) EXPECT_EQ(c.dictionary.entries[e].address, addresses[e]) << e;
  // The 2-byte command stays in the stream all three times.
  const Bytes first_round = concat({kPrelude, command(2, 0), {kFrameEnd, 0xE2, kFrameEnd, 0xE0, kFrameEnd}});
  EXPECT_TRUE(std::equal(first_round.begin(), first_round.end(), c.stream.begin()));
}

// 256 classes of equal gain: entries 0..254 in class order with one- and two-byte codes; the 256th class
// stays in the stream.
TEST(Compression, ReferenceCodesAndEntryLimit) {
  StreamBuilder b;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 256; ++i) b.add(command(3, i)).end_frame();
  }
  const Compressed c = compress(b.finish());
  EXPECT_EQ(c.message, "");
  ASSERT_EQ(c.dictionary.entries.size(), 255u);
  EXPECT_EQ(c.dictionary.bytes.size(), 765u);
  EXPECT_EQ(c.references, 510);

  Bytes expected = kPrelude;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 255; ++i) {
      if (i < 16) {
        expected.push_back(static_cast<std::uint8_t>(0xE0 + i));
      } else if (i < 31) {
        expected.push_back(static_cast<std::uint8_t>(0x80 + i));
      } else {
        expected.insert(expected.end(), {0x9F, static_cast<std::uint8_t>(i)});
      }
      expected.push_back(kFrameEnd);
    }
    const Bytes last = command(3, 255);
    expected.insert(expected.end(), last.begin(), last.end());
    expected.push_back(kFrameEnd);
  }
  EXPECT_EQ(c.stream, expected);

  // The codes at the edges, found where entries 16, 30, 31 and 254 stand in the first round.
  const struct {
    int entry;
    Bytes code;
  } edges[] = {{15, {0xEF}}, {16, {0x90}}, {30, {0x9E}}, {31, {0x9F, 0x1F}}, {254, {0x9F, 0xFE}}};
  for (const auto& edge : edges) {
    std::size_t at = kPrelude.size();
    for (int i = 0; i < edge.entry; ++i) at += (i < 31 ? 1 : 2) + 1;
    EXPECT_EQ(Bytes(c.stream.begin() + at, c.stream.begin() + at + edge.code.size()), edge.code) << edge.entry;
  }
}

// 18 entries of 250 bytes fill 4,500 of the 4,608 dictionary bytes. The next best class is taken when
// it fits; when it does not, the dictionary ends there even though a smaller class would still fit.
TEST(Compression, DictionaryStopsAtFirstClassThatDoesNotFit) {
  const struct {
    int next_size;
    std::size_t entries, bytes;
  } cases[] = {{104, 20, 4608}, {106, 19, 4606}, {110, 18, 4500}};
  for (const auto& t : cases) {
    StreamBuilder b;
    for (int round = 0; round < 10; ++round) {
      for (int k = 0; k < 18; ++k) {
        if (round < 3) b.add(command(250, k)).end_frame();
      }
      if (round < 3) b.add(command(t.next_size, 18)).end_frame();  // gain 3 x size - 6 < 744
      b.add(command(4, 19)).end_frame();                          // gain 10 x 4 - 13 = 27
    }
    const Compressed c = compress(b.finish());
    EXPECT_EQ(c.message, "");
    EXPECT_EQ(c.dictionary.entries.size(), t.entries) << t.next_size;
    EXPECT_EQ(c.dictionary.bytes.size(), t.bytes) << t.next_size;
  }
}

// Only ordinary commands are replaced: the prelude and segments of kind 1 keep their bytes even when an
// ordinary segment with the same bytes is replaced everywhere.
TEST(Compression, PreludeAndFrameEndsStay) {
  StreamBuilder b;
  for (int i = 0; i < 3; ++i) b.add(kPrelude).end_frame();
  b.add(kPrelude, 1).end_frame();
  const Compressed c = compress(b.finish());
  EXPECT_EQ(c.dictionary.bytes, kPrelude);
  EXPECT_EQ(c.stream, concat({kPrelude, {0xE0, kFrameEnd, 0xE0, kFrameEnd, 0xE0, kFrameEnd}, kPrelude, {kFrameEnd}}));

  // A run never grows over a frame end, nor does a lone frame end ever enter the dictionary.
  StreamBuilder frames;
  for (int i = 0; i < 40; ++i) frames.add(command(3, 1)).end_frame().end_frame();
  const Compressed d = compress(frames.finish());
  EXPECT_EQ(d.dictionary.bytes, command(3, 1));
}

// X Y in ten frames: the first nine grow into one run X Y. The tenth X is left out of the run search
// (the partner bound is the record count less the run's byte length) and pairs up with a lone X.
TEST(Compression, RunsGrowOverFollowingSegments) {
  const Bytes x = command(3, 1);
  const Bytes y = command(3, 2);
  StreamBuilder b;
  for (int i = 0; i < 10; ++i) b.add(x).add(y).end_frame();
  b.add(x).end_frame();
  const Compressed c = compress(b.finish());
  EXPECT_EQ(c.message, "");
  ASSERT_EQ(c.dictionary.entries.size(), 2u);
  EXPECT_EQ(c.dictionary.bytes, concat({x, y, x}));
  EXPECT_EQ(c.dictionary.entries[0].length, 6);
  Bytes expected = kPrelude;
  for (int i = 0; i < 9; ++i) expected.insert(expected.end(), {0xE0, kFrameEnd});
  expected.push_back(0xE1);
  expected.insert(expected.end(), y.begin(), y.end());
  expected.insert(expected.end(), {kFrameEnd, 0xE1, kFrameEnd});
  EXPECT_EQ(c.stream, expected);
}

// A run is grown only where it saves more than it costs; otherwise every changed record is put back.
TEST(Compression, RunThatDoesNotPayIsUndone) {
  const Bytes x{0x50, 0x01};
  const Bytes y{0x51, 0x02};
  // X Y twice would save too little as a run: X stays a class of five on its own.
  StreamBuilder pairs;
  pairs.add(x).add(y).end_frame().add(x).add(y).end_frame();
  for (int i = 0; i < 3; ++i) pairs.add(x).end_frame();
  const Compressed c = compress(pairs.finish());
  EXPECT_EQ(c.dictionary.bytes, x);
  EXPECT_EQ(c.stream, concat({kPrelude, {0xE0}, y, {kFrameEnd, 0xE0}, y,
                              {kFrameEnd, 0xE0, kFrameEnd, 0xE0, kFrameEnd, 0xE0, kFrameEnd}}));

  // X X X X, then three lone X. Growing the first X absorbs the second X, which is then grown as a
  // partner too, so it is saved twice. That growth does not pay and is undone, newest first, which puts
  // the second X back; the second X then grows over the third (its partner, the first X, over the
  // second), which pays. The lone X and the fourth form the only entry.
  StreamBuilder runs;
  for (int i = 0; i < 4; ++i) runs.add(x);
  runs.end_frame();
  for (int i = 0; i < 3; ++i) runs.add(x).end_frame();
  const Compressed d = compress(runs.finish());
  EXPECT_EQ(d.dictionary.bytes, x);
  EXPECT_EQ(d.stream, concat({kPrelude, x, x, x, {0xE0, kFrameEnd, 0xE0, kFrameEnd, 0xE0, kFrameEnd, 0xE0, kFrameEnd}}));
}

// A run grown with its next segment must still fit a one-byte entry length; longer runs are not grown.
// (Two hundred short repeats behind the runs give the partner bound room for 150-byte runs.)
TEST(Compression, RunsStayWithin255Bytes) {
  const struct {
    int first, second, longest;
  } cases[] = {{150, 104, 254}, {150, 106, 150}, {200, 100, 200}};
  for (const auto& t : cases) {
    const Bytes x = command(t.first, 1);
    const Bytes y = command(t.second, 2);
    StreamBuilder b;
    for (int i = 0; i < 5; ++i) b.add(x).add(y).end_frame();
    for (int i = 0; i < 200; ++i) b.add(command(3, 9)).end_frame();
    const EncodedStream s = b.finish();
    const Compressed c = compress(s);
    EXPECT_EQ(c.message, "");
    int longest = 0;
    for (const DictionaryEntry& e : c.dictionary.entries) longest = std::max<int>(longest, e.length);
    EXPECT_EQ(longest, t.longest) << t.first << "+" << t.second;
    EXPECT_EQ(expand(c.stream, c.dictionary), s.bytes);
  }
}

// Only the kept segments are compressed, and nothing after them is read: the last X Y may not grow with
// the first one even though the bytes after the cut would match.
TEST(Compression, BytesAfterTheKeptSegmentsCountAsDifferent) {
  const Bytes w = command(3, 0);
  const Bytes x = command(3, 1);
  const Bytes y = command(3, 2);
  StreamBuilder b;
  b.add(w).end_frame().add(w).end_frame().add(x).add(y).end_frame().add(x).add(y);
  const std::int32_t kept = b.segment_count();
  b.end_frame().add(x).add(y).end_frame();
  const Compressed c = compress(b.finish(), kept);
  EXPECT_EQ(c.dictionary.bytes, concat({w, x, y}));
  EXPECT_EQ(c.stream, concat({kPrelude, {0xE0, kFrameEnd, 0xE0, kFrameEnd, 0xE1, 0xE2, kFrameEnd, 0xE1, 0xE2}}));
}

// A run whose next segment has no record of its own (here an empty ordinary segment) cannot be
// described: the search gives up and the stream stays as it was.
TEST(Compression, SearchGivesUpOnUndescribableRun) {
  const Bytes x = command(3, 1);
  StreamBuilder b;
  for (int i = 0; i < 3; ++i) b.add(x).add({}).end_frame();
  for (int i = 0; i < 4; ++i) b.add(command(2, 7)).end_frame();
  const EncodedStream s = b.finish();
  const Compressed c = compress(s);
  EXPECT_EQ(c.message, "");
  EXPECT_EQ(c.references, 0);
  EXPECT_TRUE(c.dictionary.entries.empty());
  EXPECT_EQ(c.stream, s.bytes);
}

// A reference list that does not describe the stream is refused, never written.
TEST(Compression, RewriteRefusesReferencesThatDoNotMatch) {
  const Bytes x = command(3, 1);
  StreamBuilder b;
  for (int i = 0; i < 4; ++i) b.add(x).end_frame();
  const EncodedStream s = b.finish();
  Dictionary good;
  good.entries = {{3, 0x6300}};
  good.bytes = x;
  Dictionary other = good;
  other.bytes[2] ^= 1;
  Dictionary short_entry = good;
  short_entry.entries[0].length = 2;

  const struct {
    const char* what;
    const Dictionary& dictionary;
    Reference reference;
  } cases[] = {
      {"different bytes", other, {1, 0, 1}},
      {"entry shorter than the segment", short_entry, {1, 0, 1}},
      {"missing entry", good, {1, 1, 1}},
      {"no segment covered", good, {1, 0, 0}},
      {"run past the kept segments", good, {7, 0, 3}},
      {"run over a frame end", good, {1, 0, 2}},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(test::message_of(rewrite_stream(s, b.segment_count(), t.dictionary, {t.reference})),
              msg::kCompressionError)
        << t.what;
  }
  EXPECT_EQ(test::value_of(rewrite_stream(s, b.segment_count(), good, {{1, 0, 1}, {3, 0, 1}})),
            concat({kPrelude, {0xE0, kFrameEnd, 0xE0, kFrameEnd}, x, {kFrameEnd}, x, {kFrameEnd}}));
}

}  // namespace
}  // namespace zn::convert
