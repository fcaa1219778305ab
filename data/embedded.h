#pragma once
// The built-in tables and the default drum kit, embedded into the programs at build time.
#include <cstdint>
#include <span>

namespace zn::data {

// 256 waveforms x 256 unsigned samples (128 = zero line).
std::span<const std::uint8_t> waveforms();
// 26 tone categories x 600 entries x 4 bytes (waveform, pitch factor low, high, volume).
std::span<const std::uint8_t> envelopes();
// Default drum sample d (1..14, in the order of the drum names), raw unsigned 8-bit, 128 = silence.
std::span<const std::uint8_t> drum(int d);

}  // namespace zn::data
