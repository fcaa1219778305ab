// The whole renderer on a busy ten-minute song: the generated song of the stream tables (nine FM
// channels, three PSG channels, PCM voices and drum hits changing nearly every frame) as the converter
// writes it, read back from its ".ZN" and ".ZNP" bytes and rendered, all parts, to 44.1 kHz samples.
// The time of one iteration is the time for the whole song on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/sequence_reader.h"
#include "render/song_renderer.h"
#include "support/dense_song.h"
#include "support/player_songs.h"

namespace {

constexpr std::int32_t kTenMinutes = 10 * 60 * 60;

void BM_RenderTenMinuteBusySong(benchmark::State& state) {
  const zn::test::PlayerFileSet files =
      zn::test::make_player_files(zn::test::make_dense_song(kTenMinutes + 1, 7), kTenMinutes + 1, true);
  const zn::Result<zn::render::Sequence> sequence_read = zn::render::read_sequence(files.sequence);
  if (!sequence_read.ok()) {
    state.SkipWithError("the song's sequence file does not read back");
    return;
  }
  const zn::render::Sequence& sequence = sequence_read.value();
  const zn::Result<zn::render::PcmSet> pcm_read = zn::render::read_pcm_set(files.pcm, sequence.header.slot_pages);
  if (!pcm_read.ok()) {
    state.SkipWithError("the song's PCM file does not read back");
    return;
  }
  const zn::render::PcmSet& pcm = pcm_read.value();
  std::size_t samples = 0;
  for (auto _ : state) {
    const std::vector<float> song = zn::render::render_song(sequence, pcm, zn::render::Parts{});
    samples = song.size();
    benchmark::DoNotOptimize(song.data());
  }
  const zn::render::Parts used = zn::render::parts_in(sequence);
  state.counters["song_seconds"] = static_cast<double>(samples) / zn::render::kOutputRate;
  state.counters["all_parts_used"] = used == zn::render::Parts{} ? 1 : 0;
}
BENCHMARK(BM_RenderTenMinuteBusySong)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
