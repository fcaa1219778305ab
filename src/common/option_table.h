#pragma once
// The options of a program as data: each number and check box once, with the dialog's label, the
// command line's option and help, the default (the field's value in default options) and, for a
// number, the values it accepts and the message any other value gives. The command line, the dialog,
// the manual page and the range checks are all built from the same rows, so they cannot disagree
// about a label, a default or a limit.
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zn {

// The values a number option accepts: lowest..highest, and not 0 when `zero_message` is set. The
// bounds left out are the 32-bit limits (a value is read saturated to 32 bits): no check.
struct NumberRange {
  std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
  std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  std::string_view message;            // what a value outside lowest..highest gives
  std::string_view zero_message = {};  // when set, what 0 gives
};

template <class Options>
struct NumberOption {
  std::string_view label;  // the dialog's label
  std::string_view flag;   // the command line's option
  std::int32_t Options::*field;
  std::string_view help;   // "{range}" in it stands for the accepted values (see range_text)
  NumberRange range;
  // The value the range applies to when it is not the field as typed (an option another one
  // overrides); null: the field.
  std::int32_t (*checked_value)(const Options&) = nullptr;
};

// A check box. Its option turns it away from its default: "--error-skip" turns a box that is off by
// default on, "--no-fm-drum" turns a box that is on by default off.
template <class Options>
struct SwitchOption {
  std::string_view label;
  std::string_view flag;
  bool Options::*field;
  std::string_view help;
};

template <class Options>
bool default_on(const SwitchOption<Options>& row) {
  return Options{}.*row.field;
}

// The dialog's default text of a number: the default in decimal.
template <class Options>
std::string default_text(const NumberOption<Options>& row) {
  return std::to_string(Options{}.*row.field);
}

// The accepted values in words: "0 to 300", "at most 1000", "not 0, at most 3599".
std::string range_text(const NumberRange& range);

// The values refused, in words: "outside 0 to 300", "3600 or more", "0, or 600 or more".
std::string refused_text(const NumberRange& range);

// The row's help with its accepted values in words.
template <class Options>
std::string help_text(const NumberOption<Options>& row) {
  std::string help(row.help);
  constexpr std::string_view kPlaceholder = "{range}";
  if (const std::size_t at = help.find(kPlaceholder); at != std::string::npos)
    help.replace(at, kPlaceholder.size(), range_text(row.range));
  return help;
}

// Whether the row's value in `options` is accepted; the failure holds the message it gives.
template <class Options>
Completion check_range(const NumberOption<Options>& row, const Options& options) {
  const std::int32_t value = row.checked_value != nullptr ? row.checked_value(options) : options.*row.field;
  if (value == 0 && !row.range.zero_message.empty()) return Failure{std::string(row.range.zero_message)};
  if (value < row.range.lowest || value > row.range.highest) return Failure{std::string(row.range.message)};
  return {};
}

// Whether every row's value is accepted; the failure is the first row's, in the table's order.
template <class Options>
Completion check_ranges(std::span<const NumberOption<Options>> rows, const Options& options) {
  for (const auto& row : rows)
    if (Completion checked = check_range(row, options); !checked.ok()) return checked;
  return {};
}

// The row of a field (every field a table names has exactly one row).
template <class Row, class Field>
const Row& row_of(std::span<const Row> rows, Field field) {
  for (const Row& row : rows)
    if (row.field == field) return row;
  return rows.front();  // unreachable for a field the table names
}

}  // namespace zn
