#include "convert/compression.h"

namespace zn::convert {

// TODO(repeat compression).
std::int32_t build_dictionary(const EncodedStream&, std::int32_t, Dictionary& dictionary,
                              std::vector<Reference>& references) {
  dictionary = {};
  references.clear();
  return 0;
}
std::string rewrite_stream(EncodedStream&, std::int32_t, const Dictionary&, const std::vector<Reference>&,
                           std::uint32_t&) {
  return {};
}

}  // namespace zn::convert
