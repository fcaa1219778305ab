#include "convert/drum_set.h"

#include <filesystem>

#include "common/file_io.h"
#include "common/messages.h"
#include "embedded.h"

namespace zn::convert {

const std::array<std::string_view, kDrumSlotCount> kDrumNames = {
    "SCC ", "Bass", "Snar", "Hi-C", "Hi-O", "Cymb", "Tom_", "Tamb",
    "Hand", "Stic", "Hi_Q", "Cowb", "Clav", "Tria", "C_SD"};

namespace {

// A drum slot holds at most 1 MiB (4096 pages).
constexpr std::size_t kSlotBytes = 1'048'576;
constexpr std::int32_t kPageBytes = 256;

}  // namespace

std::string load_drums(const std::string& folder, DrumSet& drums) {
  for (int d = 1; d < kDrumSlotCount; ++d) {
    std::vector<std::uint8_t> bytes;
    if (folder.empty()) {
      const auto builtin = data::drum(d);
      bytes.assign(builtin.begin(), builtin.end());
    } else {
      const std::string path = folder + "/" + std::string(kDrumNames[d]) + ".dat";
      // An oversized file is refused before it is read into memory.
      std::error_code error;
      const auto size = std::filesystem::file_size(path, error);
      if (!error && size > kSlotBytes) return std::string(kDrumNames[d]) + " : " + std::string(msg::kDrumTooLarge);
      const std::string message = read_whole_file(path, bytes);
      if (!message.empty()) return std::string(kDrumNames[d]) + " : " + message;
    }
    // A larger file would not fit its slot, and its page count would not fit the 16 bits of the
    // player's slot table.
    if (bytes.size() > kSlotBytes) return std::string(kDrumNames[d]) + " : " + std::string(msg::kDrumTooLarge);
    drums.pages[d] = static_cast<std::int32_t>(bytes.size()) / kPageBytes;
    drums.samples[d] = std::move(bytes);
  }
  return {};
}

}  // namespace zn::convert
