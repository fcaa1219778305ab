#pragma once
// Shift-JIS (code page 932) helpers: the MSX side and the MML texts speak Shift-JIS, the command
// line speaks UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace zn {

// The Shift-JIS bytes of a UTF-8 text, or nothing when the text is not valid UTF-8 or holds a
// character that code page 932 cannot represent.
std::optional<std::string> utf8_to_sjis(std::string_view utf8);

// The UTF-8 text of Shift-JIS bytes, or nothing when they are not valid code page 932.
std::optional<std::string> sjis_to_utf8(std::string_view sjis);

// The length in Shift-JIS bytes (a double-byte character counts two) of a UTF-8 text; the UTF-8
// length when it cannot be converted.
std::size_t sjis_length(std::string_view utf8);

}  // namespace zn
