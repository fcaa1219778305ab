#include "convert/player_files.h"

namespace zn::convert {

// TODO(player files).
std::vector<std::uint8_t> build_pcm_file(DrumSet&, std::span<const std::uint8_t>) { return {}; }
std::vector<std::uint8_t> build_sequence_file(const SequenceHeader&, const DrumSet&, const Dictionary&,
                                              std::span<const std::uint8_t>) {
  return {};
}

}  // namespace zn::convert
