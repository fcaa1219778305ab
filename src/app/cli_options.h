#pragma once
// The command line's options made from a program's option table.
#include <CLI/CLI.hpp>

#include <span>
#include <string>

#include "app/cli_decimal.h"
#include "common/option_table.h"

namespace zn::app {

// Number options, read as the dialog reads its edits; the help shows the accepted values and the
// default. The range is checked where the program checks it, not while the command line is read.
template <class Options>
void add_number_options(CLI::App& app, Options& options, std::span<const NumberOption<Options>> rows) {
  for (const auto& row : rows) {
    app.add_option(std::string(row.flag), options.*(row.field), help_text(row))
        ->transform(decimal_integer())
        ->capture_default_str();
  }
}

// Switch options: each turns its check box away from the box's default.
template <class Options>
void add_switch_options(CLI::App& app, Options& options, std::span<const SwitchOption<Options>> rows) {
  for (const auto& row : rows) {
    bool& box = options.*(row.field);
    if (default_on(row)) {
      app.add_flag_callback(std::string(row.flag), [&box] { box = false; }, std::string(row.help));
    } else {
      app.add_flag(std::string(row.flag), box, std::string(row.help));
    }
  }
}

}  // namespace zn::app
