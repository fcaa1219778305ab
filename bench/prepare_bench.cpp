// The preparation of a long, dense song: MIDI bytes through the reader, the channel-to-part
// assignment and the event conversion into DDD bytes. Reports the time per song and the peak memory
// of the process (VmHWM).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/assignment.h"
#include "prepare/event_conversion.h"
#include "prepare/midi_reader.h"
#include "prepare/settings.h"
#include "support/bench_songs.h"

namespace {

using namespace zn::prepare;

void prepare_dense_song(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = zn::test::dense_midi_song(static_cast<int>(state.range(0)));
  PrepareOptions options;
  Settings settings = default_settings();
  settings = with_dialog_overrides(options, settings);
  std::size_t ddd_size = 0;
  std::int32_t frames = 0;
  for (auto _ : state) {
    const zn::Result<MidiSong> read = parse_midi(bytes, bytes.size(), options, settings);
    if (!read.ok()) {
      state.SkipWithError(read.message().c_str());
      return;
    }
    const MidiSong& song = read.value();
    const zn::Result<PartMap> parts = assign_parts(song, options, settings);
    if (!parts.ok()) {
      state.SkipWithError(parts.message().c_str());
      return;
    }
    const ConvertedEvents converted = convert_events(song, parts.value(), options, settings);
    if (!converted.ddd.ok()) {
      state.SkipWithError(converted.ddd.message().c_str());
      return;
    }
    const DddFile& ddd = converted.ddd.value();
    ddd_size = ddd.bytes.size();
    frames = parts.value().frame_count;
    benchmark::DoNotOptimize(ddd.bytes.data());
  }
  state.counters["midi_bytes"] = static_cast<double>(bytes.size());
  state.counters["frames"] = frames;
  state.counters["ddd_bytes"] = static_cast<double>(ddd_size);
  state.counters["peak_MB"] = zn::test::peak_resident_mb();
}

BENCHMARK(prepare_dense_song)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
