#include "prepare/batch.h"

#include "common/messages.h"

namespace zn::prepare {

// TODO(batch driver).
std::string run_batch(const std::vector<std::string>& midi_paths, const PrepareOptions&) {
  if (midi_paths.empty()) return std::string(msg::kSpecifyFiles);
  return std::string(msg::kEnded);
}

}  // namespace zn::prepare
