#include "convert/convert_driver.h"

namespace zn::convert {

// TODO(conversion driver).
ConvertResult run_convert(ConvertOptions) { return {}; }

}  // namespace zn::convert
