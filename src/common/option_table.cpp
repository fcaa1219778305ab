#include "common/option_table.h"

namespace zn {
namespace {

constexpr std::int32_t kNoLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kNoHighest = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::string range_text(const NumberRange& range) {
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

std::string refused_text(const NumberRange& range) {
  std::string text = range.zero_message.empty() ? "" : "0";
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", or ") + part; };
  if (range.lowest != kNoLowest && range.highest != kNoHighest) {
    add("outside " + std::to_string(range.lowest) + " to " + std::to_string(range.highest));
  } else if (range.highest != kNoHighest) {
    add(std::to_string(std::int64_t{range.highest} + 1) + " or more");
  } else if (range.lowest != kNoLowest) {
    add(std::to_string(std::int64_t{range.lowest} - 1) + " or less");
  }
  return text;
}

}  // namespace zn
