#pragma once
// The command lines read their number options as the dialogs read their edits.
#include <CLI/CLI.hpp>

#include <string>

#include "common/decimal_text.h"

namespace zn::app {

// An option value must be a whole decimal number: an optional sign, then digits only. It is then read
// as the dialog reads its edits: "010" is ten, never octal, and a value beyond 32 bits saturates.
inline CLI::Validator decimal_integer() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
        if (i == text.size()) return "not an integer: '" + text + "'";
        for (; i < text.size(); ++i)
          if (text[i] < '0' || text[i] > '9') return "not an integer: '" + text + "'";
        text = std::to_string(zn::read_decimal(text));
        return {};
      },
      "", "integer");
}

}  // namespace zn::app
