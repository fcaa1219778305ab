#include "convert/tick_model.h"

namespace zn::convert {

// TODO(tick model).
std::string load_ddd(std::span<const std::uint8_t>, const ToneTables&, bool, TickTables&) { return {}; }

}  // namespace zn::convert
