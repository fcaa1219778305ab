#pragma once
// Repeat compression: repeated stream segments go into a dictionary of at most 255 entries and
// 4,608 bytes, and the stream refers to them with one- or two-byte references.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "convert/stream_encoder.h"

namespace zn::convert {

using seq::kDictionaryAddress;
using seq::kMaxDictionaryBytes;
using seq::kMaxDictionaryEntries;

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

// The dictionary and the runs of segments its entries stand for.
struct CompressionPlan {
  Dictionary dictionary;
  std::vector<Reference> references;
};

// Builds the dictionary over segments 0..segment_count-1. The segments past `segment_count` and their
// bytes count as absent. When nothing pays, or when the run search gives up, the plan is empty.
CompressionPlan build_dictionary(const EncodedStream& stream, std::int32_t segment_count);

// The first `segment_count` segments with the references in place of the runs they stand for (without
// the end byte). Refuses with the compression-error message a reference whose entry does not hold
// exactly the bytes it replaces, so a faulty list never yields a stream that plays wrong.
Result<std::vector<std::uint8_t>> rewrite_stream(const EncodedStream& stream, std::int32_t segment_count,
                                                 const Dictionary& dictionary,
                                                 const std::vector<Reference>& references);

// The stream as the player plays it: every reference replaced by its entry's bytes. Refuses a command
// cut short or unknown, a reference to a missing entry and an entry outside the dictionary. It undoes
// rewrite_stream, which is how the tests and the fuzzer check the compression.
Result<std::vector<std::uint8_t>> expand_references(std::span<const std::uint8_t> stream, const Dictionary& dictionary);

namespace detail {

// A run of whole segments that repeats elsewhere. `cls` is the class of runs with the same bytes,
// or -1 once the run has been absorbed into a longer run that ends with it.
struct CandidateRecord {
  std::int32_t cls = 0;
  std::int32_t first_segment = 0;
  std::int32_t byte_length = 0;
  std::int32_t segment_count = 1;
  bool operator==(const CandidateRecord&) const = default;
};

struct Candidates {
  std::vector<CandidateRecord> records;  // in segment order, one per repeated segment
  std::int32_t class_count = 0;          // classes found, repeated or not
};

// Classes the eligible segments (kind 0, non-empty, shorter than 256 bytes) by their bytes and lists a
// record for every segment whose class occurs at least twice.
Candidates list_candidates(const EncodedStream& stream, std::int32_t segment_count);

// The candidates with their runs extended over the segments that follow them where that pays (new
// classes numbered on from `candidates.class_count`, which ends as the number of classes in use), or
// nothing when the search gives up (a run absorbs a segment that has no record of its own).
std::optional<Candidates> extend_runs(const EncodedStream& stream, std::int32_t segment_count, Candidates candidates);

}  // namespace detail
}  // namespace zn::convert
