// Long dense songs through the converter's back end: DDD loading into the tick tables, the stream
// encoder with its song-end search, and both player files. Reports time and peak memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/drum_set.h"
#include "convert/player_files.h"
#include "convert/stream_encoder.h"
#include "convert/tick_model.h"
#include "convert/tone_tables.h"
#include "prepare/event_conversion.h"
#include "support/bench_songs.h"
#include "support/ddd_fixture.h"

namespace {

using namespace zn;

constexpr int kFrames = 10 * 60 * 60;  // ten minutes

// Nine FM voices, two PCM voices, three PSG voices and two PCM drum channels, each voice starting a
// new note every few frames with bends and volume changes in between.
std::vector<std::uint8_t> dense_song() {
  ddd::Header header;
  header.fm_drum_flag = 0;
  header.pcm_drum_mask = ddd::pcm_drum_mask(2);
  test::DddBuilder song(header);
  for (int f = 0; f < kFrames; ++f) {
    for (int s = 0; s < 9; ++s) {
      if (f % (6 + s) == 0) {
        if (f > 0) song.fm_note_off(s);
        song.fm_note_on(s, (f / 7 + s) % 16, 36 + (f * 7 + s * 5) % 60, 120 + (f + s) % 136);
      } else if (f % (6 + s) == 3) {
        song.bend(ddd::kPartFm, s, 2, 8192 + (f % 64) * 64);
      }
    }
    for (int s = 0; s < 2; ++s) {
      if (f % (10 + 3 * s) == 0) {
        if (f > 0) song.pcm_note_off(s);
        song.pcm_note_on(s, (f / 13 + s) % 26, 48 + (f * 5 + s) % 36, 200);
      } else if (f % 5 == 2) {
        song.channel_volume(ddd::kPartPcm, s, 100 + f % 156);
      }
    }
    for (int s = 0; s < 3; ++s) {
      if (f % (8 + s) == 0) {
        if (f > 0) song.psg_note_off(s);
        song.psg_note_on(s, (f / 9 + s) % 26, 40 + (f * 3 + s * 7) % 50, 180);
      }
    }
    if (f % 15 == 0) song.pcm_drum(6, 1 + (f / 15) % 14, 220, 0x80);
    if (f % 10 == 5) song.pcm_drum(7, 2 + (f / 10) % 13, 180, 0x70 + f % 32);
    song.end_frame();
  }
  return song.finish();
}

// DDD loading, stream encoding, the song-end search and both player files, timed over the loop.
void convert_song(benchmark::State& state, const std::vector<std::uint8_t>& ddd) {
  const convert::ToneTables tones = convert::prepare_tone_tables(false);
  const Result<convert::DrumSet> drums_loaded = convert::load_drums("");
  if (!drums_loaded.ok()) {
    state.SkipWithError(drums_loaded.message().c_str());
    return;
  }
  const convert::DrumSet drums = drums_loaded.value();
  std::size_t stream_bytes = 0;
  std::size_t sequence_bytes = 0;
  std::int32_t end_frame = 0;
  for (auto _ : state) {
    const Result<convert::TickTables> ticks = convert::load_ddd(ddd, tones, true);
    if (!ticks.ok()) {
      state.SkipWithError(ticks.message().c_str());
      return;
    }
    const Result<convert::EncodedStream> encoded = convert::encode_stream(ticks.value(), 600 * 60);
    if (!encoded.ok()) {
      state.SkipWithError(encoded.message().c_str());
      return;
    }
    const Result<convert::SongEnd> song_end = convert::find_song_end(encoded.value(), 60, true);
    if (!song_end.ok()) {
      state.SkipWithError(song_end.message().c_str());
      return;
    }
    const convert::SongEnd& end = song_end.value();
    const std::vector<std::uint8_t> stream = convert::closed_stream(encoded.value().bytes, end.length);
    const convert::DrumSet slots = convert::pcm_slots(drums, tones.waveforms);
    const std::vector<std::uint8_t> pcm = convert::build_pcm_file(slots);
    convert::SequenceHeader header;
    header.title_text = "\x82\x60";
    header.pcm_set_name = "BENCH";
    const std::vector<std::uint8_t> sequence = convert::build_sequence_file(header, slots, {}, stream);
    benchmark::DoNotOptimize(pcm.data());
    benchmark::DoNotOptimize(sequence.data());
    stream_bytes = stream.size();
    sequence_bytes = sequence.size();
    end_frame = end.end_frame;
  }
  state.counters["ddd_bytes"] = static_cast<double>(ddd.size());
  state.counters["stream_bytes"] = static_cast<double>(stream_bytes);
  state.counters["zn_bytes"] = static_cast<double>(sequence_bytes);
  state.counters["end_frame"] = end_frame;
  state.counters["peak_mb"] = test::peak_resident_mb();
}

void BM_ConvertLongDenseSong(benchmark::State& state) { convert_song(state, dense_song()); }
BENCHMARK(BM_ConvertLongDenseSong)->Unit(benchmark::kMillisecond)->Iterations(3);

// The DDD file the preparation program makes of the preparation benchmark's ten-minute dense song.
void BM_ConvertPreparedDenseSong(benchmark::State& state) {
  const std::vector<std::uint8_t> midi = test::dense_midi_song(10);
  prepare::PrepareOptions options;
  prepare::Settings settings = prepare::default_settings();
  settings = prepare::with_dialog_overrides(options, settings);
  const Result<prepare::MidiSong> read = prepare::parse_midi(midi, midi.size(), options, settings);
  if (!read.ok()) {
    state.SkipWithError(read.message().c_str());
    return;
  }
  const prepare::MidiSong& song = read.value();
  const Result<prepare::PartMap> parts = prepare::assign_parts(song, options, settings);
  if (!parts.ok()) {
    state.SkipWithError(parts.message().c_str());
    return;
  }
  const prepare::ConvertedEvents converted = prepare::convert_events(song, parts.value(), options, settings);
  if (!converted.ddd.ok()) {
    state.SkipWithError(converted.ddd.message().c_str());
    return;
  }
  convert_song(state, converted.ddd.value().bytes);
}
BENCHMARK(BM_ConvertPreparedDenseSong)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
