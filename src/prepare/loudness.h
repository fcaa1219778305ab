#pragma once
// How loud a note is. The MIDI reader weighs every note-on of the file, also those after the play
// time, and keeps the largest weight of the melodic notes and of the drum notes (the song's peaks)
// and each channel's loudest controller level; the assignment, the drum hits and the event
// conversion then scale every note by its peak, so that the song's loudest note of a kind lands at
// the top of the 0-255 volume range whatever the file's own levels.
//
// A controller level is volume^2 x expression^2 (controllers 7 and 11).
#include <algorithm>
#include <cstdint>

namespace zn::prepare {

// A melodic note's weight: level x velocity^2 x the program's base volume x its tone category's
// volume / 10000, exact, saturating at the int64 maximum (very large settings values).
std::int64_t melodic_peak_weight(std::int64_t level, int velocity, std::uint32_t base_volume,
                                 std::uint32_t tone_volume);

// A drum note's weight: level x velocity^2 x the drum's FM drum volume / 100, exact, saturating.
std::int64_t drum_peak_weight(std::int64_t level, int velocity, std::uint32_t drum_volume);

// A level held to the 0-255 volume range.
inline std::int64_t clamp_volume(std::int64_t level) { return std::clamp<std::int64_t>(level, 0, 255); }

// Truncates toward zero, saturating at the int64 range; NaN gives 0.
std::int64_t truncate_to_int64(double x);

// The loudness of a melodic note: the integer part of
// v^2 x level x base volume x tone volume x option volume x 0.065535 / peak, in doubles in that order
// (the integer products overflow 64 bits at high option volumes).
std::int64_t melodic_note_level(int velocity, std::int64_t level, std::uint32_t base_volume,
                                std::uint32_t tone_volume, std::int32_t option_volume, std::int64_t peak);

// The loudness of a drum hit: the integer part of
// v^2 x level x table volume x option volume x 6.5535 / drum peak, in doubles in that order.
std::int64_t drum_note_level(int velocity, std::int64_t level, std::uint32_t table_volume,
                             std::int32_t option_volume, std::int64_t peak);

// A channel's volume byte after a controller 7 or 11: level x 255.9 / the channel's peak level,
// 0..255 (0 for a channel whose peak is 0).
std::int32_t controller_volume_byte(std::int64_t level, std::int64_t channel_peak);

}  // namespace zn::prepare
