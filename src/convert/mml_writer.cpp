#include "convert/mml_writer.h"

namespace zn::convert {

// TODO(MML writers).
std::string build_first_mml(TickTables&, const ToneTables&, std::string_view, MmlWork&) { return {}; }
std::string build_second_mml(const TickTables&, MmlWork&) { return {}; }
std::vector<std::string> mml_fit_problems(const std::string&, const MmlWork&) { return {}; }

}  // namespace zn::convert
