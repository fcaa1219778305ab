#include "convert/convert_options.h"

namespace zn::convert {

// TODO(converter front door).
std::string make_title_text(std::string_view) { return {}; }
std::string validate_options(ConvertOptions&) { return {}; }

}  // namespace zn::convert
