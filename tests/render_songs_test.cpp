// Whole songs through this project's OPLL and PSG and through the reference emulation: the register
// writes the player reads from a ".ZN" file, frame by frame, go to both, and their short-time
// magnitude spectra (50 ms windows) are compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/sequence_reader.h"
#include "render/song_renderer.h"
#include "support/audio_compare.h"
#include "support/bench_songs.h"
#include "support/chip_log.h"
#include "support/dense_song.h"
#include "support/player_songs.h"
#include "support/results.h"

namespace zn::test {
namespace {

constexpr double kSpectrumFloor = 0.9;
constexpr std::size_t kWindow = 2206;  // 50 ms, made even
constexpr std::size_t kHop = kWindow / 2;
constexpr double kSilentRms = 1e-3;

// The chip writes of a sequence, one log frame per stream frame.
ChipLog chip_log_of(const render::Sequence& sequence, bool fm, bool psg) {
  ChipLog log(sequence.frame_count());
  for (std::size_t f = 0; f < sequence.frame_count(); ++f) {
    for (const render::StreamEvent& e : sequence.frame(f)) {
      if (e.kind == render::EventKind::kOpllWrite && fm) log[f].push_back({ChipWrite::Chip::kOpll, e.target, e.value});
      if (e.kind == render::EventKind::kPsgWrite && psg) log[f].push_back({ChipWrite::Chip::kPsg, e.target, e.value});
    }
  }
  return log;
}

struct Part {
  const char* name;
  bool fm, psg;
};
constexpr Part kFm{"FM", true, false}, kPsg{"PSG", false, true}, kBoth{"FM and PSG", true, true};

struct Song {
  std::string name;
  std::vector<Part> parts;
  render::Sequence sequence;
};

Song make_song(const std::string& name, std::vector<Part> parts, const convert::TickTables& ticks,
               std::int32_t play_ticks, bool compress) {
  const PlayerFileSet files = make_player_files(ticks, play_ticks, compress);
  return Song{name, std::move(parts), value_of(render::read_sequence(files.sequence))};
}

TEST(SongsAgainstReference, FmAndPsgParts) {
  if (!reference_available()) GTEST_SKIP() << "node or libkss-js is missing (make deps)";
  prepare::PrepareOptions psg_use;
  psg_use.psg_use = true;
  const std::vector<Song> songs = {
      make_song("example song", {kFm}, example_song_ticks(), 60 * 600, true),
      make_song("busy song (stream tables)", {kFm, kPsg, kBoth}, make_dense_song(60 * 40, 3), 60 * 40, false),
      make_song("busy MIDI song", {kFm}, midi_song_ticks(dense_midi_song(1), ""), 60 * 600, true),
      // The same with the PSG taking the notes the FM part has no room for.
      make_song("busy MIDI song, PSG Use", {kPsg, kBoth}, midi_song_ticks(dense_midi_song(1), "", psg_use), 60 * 600,
                false),
  };
  std::printf("\n| Song | Part | Length | Mean spectrum cosine (50 ms) |\n|---|---|---|---|\n");
  for (const Song& song : songs) {
    const render::Parts used = render::parts_in(song.sequence);
    for (const Part part : song.parts) {
      ASSERT_TRUE((!part.fm || used.fm) && (!part.psg || used.psg)) << song.name << " has no " << part.name;
      SCOPED_TRACE(song.name + ", " + part.name);
      const ChipLog log = chip_log_of(song.sequence, part.fm, part.psg);
      std::string error;
      const auto reference = render_chip_log_reference(log, "render-songs", "song", &error);
      ASSERT_TRUE(reference) << error;
      const std::vector<float> own = render_chip_log(log);
      ASSERT_EQ(reference->size(), own.size());
      const double cosine = mean_spectral_cosine(*reference, own, kWindow, kHop, kSilentRms);
      std::printf("| %s | %s | %.1f s | %.3f |\n", song.name.c_str(), part.name, own.size() / double{kLogRate}, cosine);
      EXPECT_GE(cosine, kSpectrumFloor);
    }
  }
}

}  // namespace
}  // namespace zn::test
