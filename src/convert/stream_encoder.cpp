#include "convert/stream_encoder.h"

namespace zn::convert {

// TODO(stream encoder).
std::string encode_stream(const TickTables&, std::int32_t, EncodedStream&) { return {}; }
std::string find_song_end(const EncodedStream&, std::int32_t, bool, SongEnd&) { return {}; }
void close_stream(std::vector<std::uint8_t>& bytes, std::uint32_t length) {
  bytes.resize(length);
  bytes.push_back(0xFE);
}

}  // namespace zn::convert
