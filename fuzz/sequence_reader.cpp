#include "harnesses.h"
#include "render/sequence_reader.h"

namespace zn::fuzz {

std::string sequence_reader(Input data) {
  const Result<render::Sequence> read = render::read_sequence(data);
  if (!read.ok()) return {};
  const render::Sequence& sequence = read.value();
  // Every frame is a range of the events, in order, and together they are all of them.
  const auto& starts = sequence.frame_starts;
  if (!starts.empty() && (starts.front() != 0 || starts.back() != sequence.events.size()))
    return "the frames do not cover the events";
  for (std::size_t f = 1; f < starts.size(); ++f)
    if (starts[f] < starts[f - 1]) return "frame " + std::to_string(f) + " starts before the one before it";
  (void)render::read_pcm_set(data, sequence.header.slot_pages);
  return {};
}

}  // namespace zn::fuzz
