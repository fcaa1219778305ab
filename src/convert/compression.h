#pragma once
// Repeat compression: repeated stream segments go into a dictionary of at most 255 entries and
// 4,608 bytes, and the stream refers to them with one- or two-byte references.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/stream_encoder.h"

namespace zn::convert {

struct DictionaryEntry {
  std::uint8_t length = 0;
  std::uint16_t address = 0;  // 0x6300 + offset in the dictionary bytes
};

struct Dictionary {
  std::vector<DictionaryEntry> entries;
  std::vector<std::uint8_t> bytes;
};

struct Reference {
  std::int32_t first_segment = 0;
  std::int32_t entry = 0;
  std::int32_t segment_count = 0;
};

// Builds the dictionary over segments 0..segment_count-1. Returns the number of references.
std::int32_t build_dictionary(const EncodedStream& stream, std::int32_t segment_count, Dictionary& dictionary,
                              std::vector<Reference>& references);

// Rewrites the first `segment_count` segments in place with references; `new_length` is the new
// end. Returns an empty text or the compression-error message.
std::string rewrite_stream(EncodedStream& stream, std::int32_t segment_count, const Dictionary& dictionary,
                           const std::vector<Reference>& references, std::uint32_t& new_length);

}  // namespace zn::convert
