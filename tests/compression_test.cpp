#include "convert/compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/results.h"
#include "common/file_io.h"
#include "common/messages.h"
#include "convert/player_files.h"
#include "convert/stream_encoder.h"
#include "prepare/batch.h"
#include "support/dense_song.h"
#include "support/midi_fixture.h"

namespace zn::convert {
namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::CandidateRecord;

constexpr std::uint8_t kFrameEnd = 0xFF;
// A short stand-in for the prelude: the user instrument command, one segment of kind 1.
const Bytes kPrelude{0xA8, 0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x00, 0x05};

// Builds a stream segment by segment; lengths and keys are finished as the encoder finishes them.
class StreamBuilder {
 public:
  StreamBuilder() { add(kPrelude, 1); }
  StreamBuilder& add(const Bytes& segment, std::uint8_t kind = 0) {
    stream_.segments.push_back({static_cast<std::uint32_t>(stream_.bytes.size()), 0, kind, 0});
    stream_.bytes.insert(stream_.bytes.end(), segment.begin(), segment.end());
    return *this;
  }
  StreamBuilder& end_frame() { return add({kFrameEnd}, 1); }
  std::int32_t segment_count() const { return static_cast<std::int32_t>(stream_.segments.size()); }
  EncodedStream finish() const {
    EncodedStream s = stream_;
    finish_segments(s);
    return s;
  }

 private:
  EncodedStream stream_;
};

struct Compressed {
  std::int32_t references = 0;
  Dictionary dictionary;
  Bytes stream;  // the rewritten kept segments
  std::string message;
};

Compressed compress(EncodedStream s, std::int32_t segment_count = -1) {
  if (segment_count < 0) segment_count = static_cast<std::int32_t>(s.segments.size());
  Compressed c;
  CompressionPlan plan = build_dictionary(s, segment_count);
  c.references = static_cast<std::int32_t>(plan.references.size());
  c.dictionary = std::move(plan.dictionary);
  const auto rewritten = rewrite_stream(s, segment_count, c.dictionary, plan.references);
  c.message = test::message_of(rewritten);
  if (rewritten.ok()) c.stream = rewritten.value();
  return c;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Length of the command that starts with `b` (references excluded); 0 for a byte no command starts with.
int command_length(std::uint8_t b) {
  if (b < 0x60) return 2;  // FM and PSG register writes, PCM level and waveform
  if (b < 0x68) return 3;
  if (b < 0x70) return 4;
  if (b < 0x78) return 3;
  if (b < 0x80) return 4;
  if (b < 0x88) return 5;
  if (b >= 0xA0 && b < 0xA8) return 4;
  if (b == 0xA8) return 9;
  if (b == 0xAB) return 2;
  if (b >= 0xB0 && b < 0xB8) return 3;
  if (b == 0xFE || b == 0xFF) return 1;
  return 0;
}

// Plays the stream as the player does: every reference is replaced by its entry's bytes.
Bytes expand(const Bytes& stream, const std::vector<DictionaryEntry>& entries, const Bytes& dictionary) {
  Bytes out;
  for (std::size_t i = 0; i < stream.size();) {
    const std::uint8_t b = stream[i];
    int entry = -1;
    std::size_t size = 1;
    if (b >= 0xE0 && b <= 0xEF) {
      entry = b - 0xE0;
    } else if (b >= 0x90 && b <= 0x9E) {
      entry = b - 0x80;
    } else if (b == 0x9F) {
      entry = i + 1 < stream.size() ? stream[i + 1] : 255;
      size = 2;
    }
    if (entry >= 0) {
      if (entry >= static_cast<int>(entries.size())) {
        ADD_FAILURE() << "reference to missing entry " << entry << " at " << i;
        return out;
      }
      const std::size_t offset = entries[entry].address - kDictionaryAddress;
      out.insert(out.end(), dictionary.begin() + offset, dictionary.begin() + offset + entries[entry].length);
    } else {
      size = command_length(b);
      if (size == 0 || i + size > stream.size()) {
        ADD_FAILURE() << "no command at " << i;
        return out;
      }
      out.insert(out.end(), stream.begin() + i, stream.begin() + i + size);
    }
    i += size;
  }
  return out;
}

// Distinct commands of a given size for hand-built streams: PCM step (3), drum hit (4), all fields (5),
// and a register block of 2-byte writes for any even size.
Bytes command(int size, int variant) {
  const auto v = static_cast<std::uint8_t>(variant);
  switch (size) {
    case 3: return {static_cast<std::uint8_t>(0x60 + variant % 8), v, static_cast<std::uint8_t>(variant / 8)};
    case 4: return {0xA0, v, 0x01, 0x80};
    case 5: return {0x80, v, 0x02, 0x10, 0x01};
    default: {
      Bytes block;
      for (int k = 0; k < size / 2; ++k) block.insert(block.end(), {static_cast<std::uint8_t>(0x10 + k % 9), v});
      return block;
    }
  }
}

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
    EXPECT_EQ(expand(c.stream, c.dictionary.entries, c.dictionary.bytes), s.bytes);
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

// Random streams of a few distinct commands, so that classes, runs, partners and frame ends mix freely.
// `odd` adds what the encoder never makes: empty ordinary segments and long register blocks.
EncodedStream random_stream(std::mt19937& rng, int frames, bool odd, std::int32_t& kept) {
  StreamBuilder b;
  const int kinds = 1 + static_cast<int>(rng() % 8);
  kept = -1;
  for (int f = 0; f < frames; ++f) {
    const int segments = static_cast<int>(rng() % 6);
    for (int k = 0; k < segments; ++k) {
      const int kind = static_cast<int>(rng() % kinds);
      if (odd && rng() % 12 == 0) {
        b.add({});
      } else if (odd && rng() % 30 == 0) {
        b.add(command(2 * (40 + static_cast<int>(rng() % 80)), kind));
      } else {
        b.add(command(2 + kind % 4, kind));
      }
    }
    b.end_frame();
    if (f == frames * 3 / 4 && rng() % 2 == 0) kept = b.segment_count();
  }
  if (kept < 0) kept = b.segment_count();
  return b.finish();
}

// The classing and the run search exactly as first written: classes by comparing the bytes, and every
// record compared with every other record below the bound.
struct LiteralSearch {
  const EncodedStream& s;
  std::int32_t kept;

  std::int64_t end() const {
    return kept < static_cast<std::int32_t>(s.segments.size()) ? s.segments[kept].start : s.bytes.size();
  }
  std::int64_t start(std::int64_t g) const { return g < kept ? s.segments[g].start : end(); }
  Bytes bytes_of(std::int32_t g) const {
    return Bytes(s.bytes.begin() + s.segments[g].start, s.bytes.begin() + s.segments[g].start + s.segments[g].length);
  }

  detail::Candidates candidates() const {
    std::map<Bytes, std::int32_t> classes;
    std::vector<std::int32_t> class_of(kept, -1);
    std::vector<std::int32_t> occurrences;
    for (std::int32_t g = 0; g < kept; ++g) {
      const Segment& seg = s.segments[g];
      if (seg.kind != 0 || seg.length == 0 || start(g + 1) - start(g) != seg.length) continue;
      auto [it, added] = classes.try_emplace(bytes_of(g), static_cast<std::int32_t>(occurrences.size()));
      if (added) occurrences.push_back(0);
      class_of[g] = it->second;
      ++occurrences[it->second];
    }
    detail::Candidates out;
    out.class_count = static_cast<std::int32_t>(occurrences.size());
    for (std::int32_t g = 0; g < kept; ++g) {
      if (class_of[g] >= 0 && occurrences[class_of[g]] >= 2) out.records.push_back({class_of[g], g, s.segments[g].length, 1});
    }
    return out;
  }

  bool extend(std::vector<CandidateRecord>& rec, std::int32_t& h) const {
    const auto f = static_cast<std::int64_t>(rec.size());
    auto find_from = [&](std::int64_t from, std::int64_t segment) {
      for (std::int64_t r = std::max<std::int64_t>(from, 0); r < f; ++r) {
        if (rec[r].first_segment == segment) return r;
      }
      return std::int64_t{-1};
    };
    for (std::int64_t u = 0; u < f; ++u) {
      const std::int32_t v = rec[u].cls;
      if (v == -1) continue;
      const std::int32_t w = rec[u].byte_length;
      const std::int32_t a = rec[u].segment_count;
      std::int64_t m = 0;
      std::int64_t sum = 0;
      std::int32_t c = 0;
      std::vector<std::pair<std::int64_t, CandidateRecord>> saved;
      for (std::int64_t b = 0; b < f - w; ++b) {
        if (b == u || rec[b].cls != v) continue;
        const std::int64_t nu = rec[u].first_segment + a;
        const std::int64_t nb = rec[b].first_segment + rec[b].segment_count;
        if (nu >= kept || nb >= kept) continue;  // nothing past the kept segments matches
        const Segment& su = s.segments[nu];
        const Segment& sb = s.segments[nb];
        if (su.kind != 0 || sb.kind != 0 || su.length != sb.length) continue;
        if (start(nu) - start(rec[u].first_segment) != w || start(nb) - start(rec[b].first_segment) != w) continue;
        c = su.length + w;
        if (c > 255) continue;
        bool same = true;
        for (std::int64_t i = 0; i < c && same; ++i) {
          const std::int64_t p = start(nu) + i;
          const std::int64_t q = start(nb) + i;
          same = p < end() && q < end() && s.bytes[p] == s.bytes[q];
        }
        if (!same) continue;
        if (m == 0) {
          const std::int64_t l = find_from(u + a, nu);
          if (l < 0) return false;
          sum += rec[u].byte_length + rec[l].byte_length;
          saved.push_back({u, rec[u]});
          saved.push_back({l, rec[l]});
          rec[u] = {h, rec[u].first_segment, c, a + 1};
          rec[l].cls = -1;
        }
        const std::int64_t k = find_from(b + a, nb);
        if (k < 0) return false;
        sum += rec[b].byte_length + rec[k].byte_length;
        saved.push_back({b, rec[b]});
        saved.push_back({k, rec[k]});
        rec[b] = {h, rec[b].first_segment, c, rec[b].segment_count + 1};
        rec[k].cls = -1;
        ++m;
      }
      if (m == 0) continue;
      std::int64_t big_f = 0;
      std::int64_t big_g = 0;
      std::int64_t t = 0;
      for (const CandidateRecord& r : rec) {
        if (r.cls == v) ++big_f;
        if (r.cls == h) {
          ++big_g;
          t = r.byte_length;
        }
      }
      if (sum > c + m + 4 && big_f * w + big_g * t > (big_f + big_g) * w) {
        ++h;
      } else {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) rec[it->first] = it->second;
      }
    }
    return true;
  }
};

TEST(Compression, FastRunSearchEqualsLiteralSearch) {
  std::mt19937 rng(20240611);
  int grown = 0;
  int gave_up = 0;
  for (int trial = 0; trial < 600; ++trial) {
    std::int32_t kept = 0;
    const bool odd = trial % 3 == 0;
    const EncodedStream s = random_stream(rng, 10 + static_cast<int>(rng() % 120), odd, kept);
    const LiteralSearch literal{s, kept};

    detail::Candidates fast = detail::list_candidates(s, kept);
    detail::Candidates slow = literal.candidates();
    ASSERT_EQ(fast.records, slow.records) << trial;
    ASSERT_EQ(fast.class_count, slow.class_count) << trial;

    const std::optional<detail::Candidates> extended = detail::extend_runs(s, kept, fast);
    const bool slow_done = literal.extend(slow.records, slow.class_count);
    ASSERT_EQ(extended.has_value(), slow_done) << trial;
    if (!extended) {
      ++gave_up;
      continue;
    }
    ASSERT_EQ(extended->records, slow.records) << trial;
    ASSERT_EQ(extended->class_count, slow.class_count) << trial;
    if (extended->class_count > fast.class_count) ++grown;
  }
  // The trials must reach the interesting paths, not just agree on empty results.
  EXPECT_GT(grown, 100);
  EXPECT_GT(gave_up, 5);
}

TEST(Compression, ExpandingReferencesGivesBackTheStream) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 300; ++trial) {
    std::int32_t kept = 0;
    const EncodedStream s = random_stream(rng, 20 + static_cast<int>(rng() % 200), false, kept);
    const Compressed c = compress(s, kept);
    ASSERT_EQ(c.message, "") << trial;
    const std::uint32_t kept_bytes = kept < static_cast<std::int32_t>(s.segments.size()) ? s.segments[kept].start
                                                                                           : s.bytes.size();
    ASSERT_EQ(expand(c.stream, c.dictionary.entries, c.dictionary.bytes),
              Bytes(s.bytes.begin(), s.bytes.begin() + kept_bytes))
        << trial;
  }
}

// The whole way of an encoded song: encoder, cut, compression, end byte and the sequence file. Reading
// the file's dictionary and expanding its stream gives the uncompressed file's stream.
void expect_sequence_file_expands(const TickTables& ticks, std::int32_t play_ticks) {
  const EncodedStream s = test::value_of(encode_stream(ticks, play_ticks));
  const SongEnd end = test::value_of(find_song_end(s, 60, true));
  const Bytes plain = closed_stream(s.bytes, end.length);

  const CompressionPlan plan = build_dictionary(s, end.segment_count);
  const Dictionary& dictionary = plan.dictionary;
  EXPECT_FALSE(plan.references.empty());
  const Bytes rewritten = test::value_of(rewrite_stream(s, end.segment_count, dictionary, plan.references));
  const Bytes packed = closed_stream(rewritten, static_cast<std::uint32_t>(rewritten.size()));
  EXPECT_LT(packed.size(), plain.size());

  const Bytes file = build_sequence_file(SequenceHeader{}, DrumSet{}, dictionary, packed);
  const std::size_t n = file[177];
  ASSERT_EQ(n, dictionary.entries.size());
  std::vector<DictionaryEntry> entries(n);
  std::size_t dictionary_bytes = 0;
  for (std::size_t e = 0; e < n; ++e) {
    entries[e].length = file[178 + 3 * e];
    entries[e].address = static_cast<std::uint16_t>(file[179 + 3 * e] | file[180 + 3 * e] << 8);
    dictionary_bytes += entries[e].length;
  }
  const std::size_t stream_start = 178 + 3 * n + dictionary_bytes;
  ASSERT_LE(stream_start + packed.size(), file.size());
  const Bytes stored_dictionary(file.begin() + 178 + 3 * n, file.begin() + stream_start);
  const Bytes stored_stream(file.begin() + stream_start, file.begin() + stream_start + packed.size());
  EXPECT_EQ(expand(stored_stream, entries, stored_dictionary), plain);
}

TEST(Compression, SequenceFileOfGeneratedSongsExpandsToTheUncompressedOne) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    expect_sequence_file_expands(test::make_dense_song(6000, seed), 6000);
  }
}

// The example song through the preparation program and the tick model with the built-in tones.
TEST(Compression, SequenceFileOfTheExampleSongExpandsToTheUncompressedOne) {
  const test::TempDir dir;
  Bytes midi, settings, ddd;
  midi = test::value_of(read_whole_file(ZN_SOURCE_DIR "/examples/example.mid"));
  settings = test::value_of(read_whole_file(ZN_SOURCE_DIR "/examples/example.txt"));
  const std::string path = dir.write("example.mid", midi);
  dir.write("example.txt", settings);
  ASSERT_EQ(test::message_of(prepare::run_batch({path}, {}).outcome), "");
  ddd = test::value_of(read_whole_file((dir.path() / "example.ddd").string()));
  TickTables ticks;
  ticks = test::value_of(load_ddd(ddd, prepare_tone_tables(false), true));
  expect_sequence_file_expands(ticks, ticks.note_grid.rows());
}

}  // namespace
}  // namespace zn::convert
