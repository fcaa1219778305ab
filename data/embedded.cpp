#include "embedded.h"

#include <cstddef>

#define ZN_EMBEDDED(symbol)                 \
  extern const std::uint8_t symbol[];       \
  extern const std::size_t symbol##_size;
ZN_EMBEDDED(zn_waveforms)
ZN_EMBEDDED(zn_envelopes)
ZN_EMBEDDED(zn_drum_1)
ZN_EMBEDDED(zn_drum_2)
ZN_EMBEDDED(zn_drum_3)
ZN_EMBEDDED(zn_drum_4)
ZN_EMBEDDED(zn_drum_5)
ZN_EMBEDDED(zn_drum_6)
ZN_EMBEDDED(zn_drum_7)
ZN_EMBEDDED(zn_drum_8)
ZN_EMBEDDED(zn_drum_9)
ZN_EMBEDDED(zn_drum_10)
ZN_EMBEDDED(zn_drum_11)
ZN_EMBEDDED(zn_drum_12)
ZN_EMBEDDED(zn_drum_13)
ZN_EMBEDDED(zn_drum_14)
#undef ZN_EMBEDDED

namespace zn::data {

std::span<const std::uint8_t> waveforms() { return {zn_waveforms, zn_waveforms_size}; }
std::span<const std::uint8_t> envelopes() { return {zn_envelopes, zn_envelopes_size}; }

std::span<const std::uint8_t> drum(int d) {
  static const std::span<const std::uint8_t> kDrums[15] = {
      {},
      {zn_drum_1, zn_drum_1_size},   {zn_drum_2, zn_drum_2_size},   {zn_drum_3, zn_drum_3_size},
      {zn_drum_4, zn_drum_4_size},   {zn_drum_5, zn_drum_5_size},   {zn_drum_6, zn_drum_6_size},
      {zn_drum_7, zn_drum_7_size},   {zn_drum_8, zn_drum_8_size},   {zn_drum_9, zn_drum_9_size},
      {zn_drum_10, zn_drum_10_size}, {zn_drum_11, zn_drum_11_size}, {zn_drum_12, zn_drum_12_size},
      {zn_drum_13, zn_drum_13_size}, {zn_drum_14, zn_drum_14_size}};
  if (d < 1 || d > 14) return {};
  return kDrums[d];
}

}  // namespace zn::data
