#include "convert/drum_set.h"

namespace zn::convert {

const std::array<std::string_view, kDrumSlotCount> kDrumNames = {
    "SCC ", "Bass", "Snar", "Hi-C", "Hi-O", "Cymb", "Tom_", "Tamb",
    "Hand", "Stic", "Hi_Q", "Cowb", "Clav", "Tria", "C_SD"};

// TODO(drum loading).
std::string load_drums(const std::string&, DrumSet&) { return {}; }

}  // namespace zn::convert
