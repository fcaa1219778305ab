#pragma once
// The converter's pitch and volume arithmetic: note frequencies, OPLL register words, PSG periods,
// PCM frequencies in tenths of a hertz, logarithmic levels, bend and portamento. Plain doubles,
// evaluated in the written order, truncated toward zero where an integer is taken.
#include <cstdint>

namespace zn::convert {

inline constexpr double kLevelBase = 1.41421356;  // not the exact square root of 2
inline constexpr int kUnityPitch = 2200;
inline constexpr int kPortamentoLength = 3000;

// 6.875 x 2^((n + 3) / 12).
double note_hz(int note);
// trunc(ln(x) / ln(1.41421356)), x below 1 taken as 1: 0..15 for 1..255.
std::int32_t loglevel(std::int64_t x);
// OPLL word of a frequency: bits 16-23 F-number low bits (register 0x10+s), bits 8-15
// 0x10 + 2 x block + F-number bit 8 (register 0x20+s), bits 0-7 `low_byte`.
std::int32_t fm_register_word(double hz, int low_byte);
// trunc(1118607.8125 / f10 + 0.5), 0 for 0.
std::int32_t psg_period(std::int32_t tenths);
// trunc(2^((n + 3) / 12) x pitch / 32.0): tenths of a hertz.
std::int32_t note_tenths(int note, int pitch_factor);
// ((2^(1/12))^range)^((value - 8192) / 8192.0).
double bend_factor(int range, int value);
// 6400 / (t + 1).
std::int32_t portamento_step(int time);
// 2^(la + (lb - la) / 3000 x (k - 1)) / 10000 Hz, la = log2(fa), lb = log2(fb).
double portamento_hz(std::int32_t k, std::int32_t fa, std::int32_t fb);

}  // namespace zn::convert
