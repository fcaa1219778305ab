#pragma once
#include <cstdint>
#include <string_view>

namespace zn {

// Reads an edit box's text as a decimal integer: leading blanks, an optional sign, then digits up to
// the first other character; text without digits reads as 0. Values beyond 32 bits saturate.
std::int32_t read_decimal(std::string_view text);

}  // namespace zn
