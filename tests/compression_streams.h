#pragma once
// Hand-built encoded streams and the compression run over them, for the compression tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "convert/compression.h"
#include "convert/stream_encoder.h"
#include "support/results.h"

namespace zn::convert::compression_test {

using Bytes = std::vector<std::uint8_t>;
using detail::CandidateRecord;

inline constexpr std::uint8_t kFrameEnd = 0xFF;
// A short stand-in for the prelude: the user instrument command, one segment of kind 1.
inline const Bytes kPrelude{0xA8, 0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x00, 0x05};

// Builds a stream segment by segment; lengths and keys are finished as the encoder finishes them.
class StreamBuilder {
 public:
  StreamBuilder() { add(kPrelude, 1); }
  StreamBuilder& add(const Bytes& segment, std::uint8_t kind = 0) {
    stream_.segments.push_back({static_cast<std::uint32_t>(stream_.bytes.size()), 0, kind, 0});
    stream_.bytes.insert(stream_.bytes.end(), segment.begin(), segment.end());
    return *this;
  }
  StreamBuilder& end_frame() { return add({kFrameEnd}, 1); }
  std::int32_t segment_count() const { return static_cast<std::int32_t>(stream_.segments.size()); }
  EncodedStream finish() const {
    EncodedStream s = stream_;
    finish_segments(s);
    return s;
  }

 private:
  EncodedStream stream_;
};

struct Compressed {
  std::int32_t references = 0;
  Dictionary dictionary;
  Bytes stream;  // the rewritten kept segments
  std::string message;
};

inline Compressed compress(EncodedStream s, std::int32_t segment_count = -1) {
  if (segment_count < 0) segment_count = static_cast<std::int32_t>(s.segments.size());
  Compressed c;
  CompressionPlan plan = build_dictionary(s, segment_count);
  c.references = static_cast<std::int32_t>(plan.references.size());
  c.dictionary = std::move(plan.dictionary);
  const auto rewritten = rewrite_stream(s, segment_count, c.dictionary, plan.references);
  c.message = test::message_of(rewritten);
  if (rewritten.ok()) c.stream = rewritten.value();
  return c;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The stream as the player plays it.
inline Bytes expand(const Bytes& stream, const Dictionary& dictionary) {
  return test::value_of(expand_references(stream, dictionary));
}

// Distinct commands of a given size for hand-built streams: PCM step (3), drum hit (4), all fields (5),
// and a register block of 2-byte writes for any even size.
inline Bytes command(int size, int variant) {
  const auto v = static_cast<std::uint8_t>(variant);
  switch (size) {
    case 3: return {static_cast<std::uint8_t>(0x60 + variant % 8), v, static_cast<std::uint8_t>(variant / 8)};
    case 4: return {0xA0, v, 0x01, 0x80};
    case 5: return {0x80, v, 0x02, 0x10, 0x01};
    default: {
      Bytes block;
      for (int k = 0; k < size / 2; ++k) block.insert(block.end(), {static_cast<std::uint8_t>(0x10 + k % 9), v});
      return block;
    }
  }
}

}  // namespace zn::convert::compression_test
