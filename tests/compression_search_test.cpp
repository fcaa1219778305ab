// The compression checked on random streams against the search as first written, and by expanding
// what it writes: random streams, generated songs and the example song through the sequence file.
#include "convert/compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "convert/player_files.h"
#include "convert/stream_encoder.h"
#include "prepare/batch.h"
#include "compression_streams.h"
#include "support/dense_song.h"
#include "support/midi_fixture.h"
#include "support/results.h"


namespace zn::convert {
namespace {

using namespace compression_test;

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
    ASSERT_EQ(expand(c.stream, c.dictionary),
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
  EXPECT_EQ(expand(stored_stream, Dictionary{entries, stored_dictionary}), plain);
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
