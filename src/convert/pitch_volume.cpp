#include "convert/pitch_volume.h"

namespace zn::convert {

// TODO(pitch and volume arithmetic).
double note_hz(int) { return 0; }
std::int32_t loglevel(std::int64_t) { return 0; }
std::int32_t fm_register_word(double, int) { return 0; }
std::int32_t psg_period(std::int32_t) { return 0; }
std::int32_t note_tenths(int, int) { return 0; }
double bend_factor(int, int) { return 1.0; }
std::int32_t portamento_step(int time) { return 6400 / (time + 1); }
double portamento_hz(std::int32_t, std::int32_t, std::int32_t) { return 0; }

}  // namespace zn::convert
