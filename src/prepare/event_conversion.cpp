#include "prepare/event_conversion.h"

namespace zn::prepare {

// TODO(event conversion stage).
std::string convert_events(const MidiSong&, const PartMap&, const PrepareOptions&, const Settings&, DddFile&) {
  return {};
}
std::string ddd_path(const std::string& midi_path) {
  return midi_path.substr(0, midi_path.size() >= 4 ? midi_path.size() - 4 : 0) + ".ddd";
}

}  // namespace zn::prepare
