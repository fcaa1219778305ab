#pragma once
// One table of typed values per program for the number options, and what each gives: the message,
// or acceptance. The unit test of the range checks, the command-line tests and the dialog tests all
// run the same cases, so the three ways in cannot disagree about a limit or a message.
#include <span>
#include <string_view>

#include "common/decimal_text.h"
#include "common/option_table.h"

namespace zn::test {

struct OptionCase {
  std::string_view flag;        // the command line's option: names the row, and through it the dialog's edit
  std::string_view typed;       // what is typed after the option or into the edit (a whole decimal number)
  std::string_view message;     // empty: accepted
  std::string_view with = {};   // a check box option given too ("--no-fm-drum"), or empty
};

std::span<const OptionCase> prepare_option_cases();
std::span<const OptionCase> convert_option_cases();

// The row whose option is `flag` (null when the table has none).
template <class Row>
const Row* row_of_flag(std::span<const Row> rows, std::string_view flag) {
  for (const Row& row : rows)
    if (row.flag == flag) return &row;
  return nullptr;
}

// Default options with the case typed in, as the command line reads it.
template <class Options>
Options options_of(const OptionCase& c, std::span<const NumberOption<Options>> numbers,
                   std::span<const SwitchOption<Options>> switches) {
  Options options;
  if (const auto* row = row_of_flag(numbers, c.flag)) options.*(row->field) = read_decimal(c.typed);
  if (const auto* box = row_of_flag(switches, c.with)) options.*(box->field) = !default_on(*box);
  return options;
}

}  // namespace zn::test
