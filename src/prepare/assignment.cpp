#include "prepare/assignment.h"

namespace zn::prepare {

// TODO(assignment stage).
void drop_unchecked_channels(const PrepareOptions& options, MidiSong& song) {
  for (int c = 0; c < 16; ++c)
    if (!options.channels[c]) song.timelines[c].clear();
}
std::string assign_parts(const MidiSong&, const PrepareOptions&, const Settings&, PartMap&) { return {}; }

}  // namespace zn::prepare
