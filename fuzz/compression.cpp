#include <algorithm>
#include <vector>

#include "common/sequence_format.h"
#include "convert/compression.h"
#include "harnesses.h"

namespace zn::fuzz {
namespace {

// The input as the encoder would have written it: after a prelude (one segment of kind 1), each
// byte that starts a command takes its operands from the bytes after it; 0xFF is a frame end, a
// segment of kind 1 on its own; 0xFD ends the segment being filled; bytes that start no command
// here (references, the stream end, undefined codes) are passed over.
constexpr std::uint8_t kSegmentBreak = 0xFD;

convert::EncodedStream stream_of(Input data) {
  convert::EncodedStream stream;
  auto open_segment = [&](std::uint8_t kind) {
    stream.segments.push_back({static_cast<std::uint32_t>(stream.bytes.size()), 0, kind, 0});
  };
  open_segment(1);
  stream.bytes = {seq::kUserInstrument, 0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x00, 0x05};
  bool filling = false;
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t code = data[i];
    if (code == seq::kFrameEnd) {
      open_segment(1);
      stream.bytes.push_back(code);
      filling = false;
      ++i;
      continue;
    }
    if (code == kSegmentBreak) {
      filling = false;
      ++i;
      continue;
    }
    const int length = seq::command_length(code);
    if (length == 0 || seq::is_reference(code) || code == seq::kStreamEnd ||
        i + static_cast<std::size_t>(length) > data.size()) {
      ++i;
      continue;
    }
    if (!filling) open_segment(0);
    filling = true;
    stream.bytes.insert(stream.bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                        data.begin() + static_cast<std::ptrdiff_t>(i + length));
    i += static_cast<std::size_t>(length);
  }
  convert::finish_segments(stream);
  return stream;
}

}  // namespace

std::string compression(Input data) {
  const convert::EncodedStream stream = stream_of(data);
  const auto segment_count = static_cast<std::int32_t>(stream.segments.size());
  const convert::CompressionPlan plan = convert::build_dictionary(stream, segment_count);
  const convert::Dictionary& dictionary = plan.dictionary;
  if (dictionary.entries.size() > static_cast<std::size_t>(seq::kMaxDictionaryEntries) ||
      dictionary.bytes.size() > static_cast<std::size_t>(seq::kMaxDictionaryBytes))
    return "the dictionary outgrows the player's room";
  const Result<std::vector<std::uint8_t>> rewritten =
      convert::rewrite_stream(stream, segment_count, dictionary, plan.references);
  if (!rewritten.ok()) return "the rewrite fails: " + rewritten.message();
  if (rewritten.value().size() > stream.bytes.size()) return "the rewritten stream is longer than the original";
  const Result<std::vector<std::uint8_t>> expanded = convert::expand_references(rewritten.value(), dictionary);
  if (!expanded.ok()) return expanded.message();
  if (expanded.value() != stream.bytes) return "the expanded stream differs from the original";
  return {};
}

}  // namespace zn::fuzz
