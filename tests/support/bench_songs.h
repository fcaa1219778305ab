#pragma once
// What the benchmarks share: the long dense MIDI song and the process's peak memory.
#include <cstdint>
#include <vector>

namespace zn::test {

// A dense song of `minutes` minutes at 120 BPM: fifteen melodic channels playing chords of one to four
// notes on eighth notes (with silent bars, volume, expression and bends), drums on sixteenths.
std::vector<std::uint8_t> dense_midi_song(int minutes);

// The process's peak resident memory (VmHWM) in MB.
double peak_resident_mb();

}  // namespace zn::test
