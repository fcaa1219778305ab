#pragma once
// Per-tick tables of a long, busy song made in code, for tests and benchmarks of the stream and its
// compression: a 32-step phrase of melody, bass, arpeggio and drums that repeats with variations, so
// that almost every tick changes something and many stretches repeat.
//
//   convert::TickTables ticks = make_dense_song(108001, 7);   // 30 minutes, seed 7
#include <cstdint>

#include "convert/tick_model.h"

namespace zn::test {

// `rows` rows (row 0 stays empty, as the encoder never plays it); `seed` picks the notes of the phrase
// and the variations. FM note-ons and note-offs are balanced.
convert::TickTables make_dense_song(std::int32_t rows, std::uint32_t seed);

}  // namespace zn::test
