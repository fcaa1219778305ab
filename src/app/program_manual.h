#pragma once
// What a program's manual page says beyond its options: the options themselves are read from the
// program's CLI11 table (the one that prints --help), so the manual and --help cannot disagree.
#include <CLI/CLI.hpp>

#include <initializer_list>
#include <string>
#include <vector>

#include "common/option_table.h"
#include "common/result.h"

namespace zn::app {

struct ManualEntry {
  std::string term;  // a file name, a message, an exit status, a command
  std::string text;  // what it means; may be empty
};

struct ProgramManual {
  std::string name;                      // the program's file name, e.g. "Zn_Converter"
  std::string summary;                   // one line for the NAME section
  std::vector<std::string> description;  // paragraphs after the program's own --help text
  std::vector<ManualEntry> files;        // files read and written
  std::vector<ManualEntry> exit_statuses;
  std::vector<ManualEntry> messages;     // closing messages and when each is printed
  std::vector<ManualEntry> examples;     // a command line, then what it does
  std::vector<std::string> see_also;     // "Zn_Converter(1)"
};

// The messages a number option's range check gives, as printed, and the values that give them: made
// from the option's row, so the manual states the limit the program checks.
template <class Options>
ManualEntry range_entry(const NumberOption<Options>& row) {
  std::string messages(row.range.zero_message);
  if (!messages.empty()) messages += ", ";
  messages += row.range.message;
  return {messages, std::string(row.flag) + " " + refused_text(row.range)};
}

template <class Options>
std::vector<ManualEntry> range_entries(std::span<const NumberOption<Options>> rows) {
  std::vector<ManualEntry> entries;
  for (const auto& row : rows) entries.push_back(range_entry(row));
  return entries;
}

// Lists of entries, one after the other.
inline std::vector<ManualEntry> joined(std::initializer_list<std::vector<ManualEntry>> lists) {
  std::vector<ManualEntry> all;
  for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
  return all;
}

// True for an option followed by a value (not a flag).
inline bool takes_value(const CLI::Option& option) { return option.get_expected_max() != 0; }

// The version every program reports, set once for the whole build.
const char* program_version();

// Adds what every program's command line has: --version (exit 0), and the two hidden options the
// build uses to write the manual page and the bash completion from this very table
// (--write-man-page FILE, --write-bash-completion FILE; each writes its file and exits 0).
// `app` and `manual` must outlive the parse.
void add_common_options(CLI::App& app, const ProgramManual& manual);

// Started with "--dialog FILES..." (as the desktop's "Open with" does), a program opens its dialog
// with the files instead of converting them. A failure says why it cannot: another option given
// besides --dialog and the files (the dialog takes files only), or no display.
Completion check_dialog_request(const CLI::App& app, const CLI::Option* dialog_flag, bool display_available);

}  // namespace zn::app
