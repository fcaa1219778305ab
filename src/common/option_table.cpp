#include "common/option_table.h"

namespace zn {

std::string range_text(const NumberRange& range) {
  constexpr std::int32_t kNoLowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kNoHighest = std::numeric_limits<std::int32_t>::max();
  std::string text = range.zero_message.empty() ? "" : "not 0";
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (range.lowest != kNoLowest && range.highest != kNoHighest) {
    add(std::to_string(range.lowest) + " to " + std::to_string(range.highest));
  } else if (range.highest != kNoHighest) {
    add("at most " + std::to_string(range.highest));
  } else if (range.lowest != kNoLowest) {
    add("at least " + std::to_string(range.lowest));
  }
  return text;
}

}  // namespace zn
