#include "prepare/midi_reader.h"

namespace zn::prepare {

// TODO(midi reader stage).
std::uint32_t MidiSong::song_tempo_x4096() const { return 120 * 4096; }
std::string read_midi_file(const std::string&, std::vector<std::uint8_t>& image, std::size_t& file_size) {
  image.clear();
  file_size = 0;
  return {};
}
std::string parse_midi(const std::vector<std::uint8_t>&, std::size_t, const PrepareOptions&, const Settings&,
                       MidiSong&) {
  return {};
}

}  // namespace zn::prepare
