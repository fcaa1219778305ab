#include "common/sjis.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace zn {
namespace {

std::optional<std::string> convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Both directions at most double or triple the byte count; four times plus a little is room enough.
  std::vector<char> out(text.size() * 4 + 16);
  std::string input(text);
  char* in_ptr = input.data();
  std::size_t in_left = input.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  const bool ok = done != static_cast<std::size_t>(-1) && in_left == 0 &&
                  iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return std::string(out.data(), out.size() - out_left);
}

}  // namespace

std::optional<std::string> utf8_to_sjis(std::string_view utf8) { return convert(utf8, "CP932", "UTF-8"); }

std::optional<std::string> sjis_to_utf8(std::string_view sjis) { return convert(sjis, "UTF-8", "CP932"); }

std::size_t sjis_length(std::string_view utf8) {
  const auto sjis = utf8_to_sjis(utf8);
  return sjis ? sjis->size() : utf8.size();
}

}  // namespace zn
