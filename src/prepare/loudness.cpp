#include "prepare/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zn::prepare {
namespace {

std::int64_t saturate(__int128 value) {
  const __int128 max = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(value > max ? max : value);
}

}  // namespace

std::int64_t melodic_peak_weight(std::int64_t level, int velocity, std::uint32_t base_volume,
                                 std::uint32_t tone_volume) {
  const std::int64_t velocity_squared = std::int64_t{velocity} * velocity;
  return saturate(__int128{level} * velocity_squared * base_volume * tone_volume / 10000);
}

std::int64_t drum_peak_weight(std::int64_t level, int velocity, std::uint32_t drum_volume) {
  const std::int64_t velocity_squared = std::int64_t{velocity} * velocity;
  return saturate(__int128{level} * velocity_squared * drum_volume / 100);
}

std::int64_t truncate_to_int64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

std::int64_t melodic_note_level(int velocity, std::int64_t level, std::uint32_t base_volume,
                                std::uint32_t tone_volume, std::int32_t option_volume, std::int64_t peak) {
  double x = static_cast<double>(velocity) * velocity;
  x *= static_cast<double>(level);
  x *= base_volume;
  x *= tone_volume;
  x *= option_volume;
  x *= 0.065535;
  x /= static_cast<double>(peak);
  return truncate_to_int64(x);
}

std::int64_t drum_note_level(int velocity, std::int64_t level, std::uint32_t table_volume,
                             std::int32_t option_volume, std::int64_t peak) {
  double x = static_cast<double>(velocity) * velocity;
  x *= static_cast<double>(level);
  x *= table_volume;
  x *= option_volume;
  x *= 6.5535;
  x /= static_cast<double>(peak);
  return truncate_to_int64(x);
}

std::int32_t controller_volume_byte(std::int64_t level, std::int64_t channel_peak) {
  if (channel_peak == 0) return 0;
  const std::int64_t byte = truncate_to_int64(static_cast<double>(level) * 255.9 / static_cast<double>(channel_peak));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(byte, 0, 255));
}

}  // namespace zn::prepare
