#include "convert/tone_tables.h"

namespace zn::convert {

// TODO(tone tables).
const std::array<std::string_view, kToneCategoryCount> kToneCategoryNames = {};
EnvelopeEntry ToneTables::entry(int category, int index) const {
  const std::size_t at = (static_cast<std::size_t>(category) * kEnvelopeLength + index) * 4;
  if (at + 3 >= envelopes.size()) return {};
  return {envelopes[at], static_cast<std::uint16_t>(envelopes[at + 1] | (envelopes[at + 2] << 8)), envelopes[at + 3]};
}
ToneTables prepare_tone_tables(bool) { return {}; }
ToneTables prepare_tone_tables(std::span<const std::uint8_t>, std::span<const std::uint8_t>, bool) { return {}; }
std::string verify_builtin_tables() { return {}; }

}  // namespace zn::convert
