#include "convert/compression.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "common/messages.h"

namespace zn::convert {
namespace {

constexpr std::int32_t kNoClass = -1;
constexpr std::int32_t kKeyBuckets = 65536;
constexpr std::int32_t kMaxRunBytes = 255;  // an entry's length is one byte

using seq::kFirstLongEntry;
using seq::kFirstMiddleEntry;
using seq::kLongReference;
using seq::kMiddleReference;
using seq::kShortReference;

// The part of the stream being compressed: segments 0..count-1 and the bytes before the start of
// segment `count`. Nothing past `end` exists for the search, so a comparison reaching it fails.
class KeptStream {
 public:
  KeptStream(const EncodedStream& stream, std::int32_t segment_count) : stream_(stream) {
    const auto total = static_cast<std::int64_t>(stream.segments.size());
    count_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(segment_count, 0, total));
    const std::int64_t size = static_cast<std::int64_t>(stream.bytes.size());
    end_ = count_ < total ? std::min<std::int64_t>(stream.segments[count_].start, size) : size;
  }

  std::int32_t count() const { return count_; }
  std::int64_t end() const { return end_; }
  const Segment& segment(std::int32_t g) const { return stream_.segments[g]; }
  const std::uint8_t* at(std::int64_t offset) const { return stream_.bytes.data() + offset; }

  // Start of segment g; the end for g == count.
  std::int64_t start(std::int32_t g) const { return g < count_ ? std::int64_t{stream_.segments[g].start} : end_; }

  // A segment may be replaced when it is an ordinary command (kind 0), not empty, and its length
  // byte is its true size, so that equal length bytes and bytes mean equal segments.
  bool eligible(std::int32_t g) const {
    const Segment& s = stream_.segments[g];
    const std::int64_t from = start(g);
    const std::int64_t to = start(g + 1);
    return s.kind == 0 && s.length != 0 && from <= to && to <= end_ && to - from == s.length;
  }

  bool equal(std::int64_t a, std::int64_t b, std::int64_t length) const {
    if (a < 0 || b < 0 || a + length > end_ || b + length > end_) return false;
    return length == 0 || std::memcmp(at(a), at(b), static_cast<std::size_t>(length)) == 0;
  }

 private:
  const EncodedStream& stream_;
  std::int32_t count_ = 0;
  std::int64_t end_ = 0;
};

// What a run must be followed by to grow: the segment right after it and the bytes compared there.
struct Follower {
  std::int32_t segment = 0;  // the segment after the run
  std::int32_t grown = 0;    // byte length of the run with that segment: its length byte + the run's
};

// The segment after `r`, when the run can take it in: an ordinary command that starts right where the
// run's bytes end, with the grown run still fitting a one-byte entry length and the bytes compared
// (`grown` of them from the follower's start) inside the stream.
std::optional<Follower> follower_of(const KeptStream& ks, const detail::CandidateRecord& r) {
  const std::int64_t next = std::int64_t{r.first_segment} + r.segment_count;
  if (next >= ks.count()) return std::nullopt;
  const auto n = static_cast<std::int32_t>(next);
  const Segment& s = ks.segment(n);
  if (s.kind != 0) return std::nullopt;
  if (ks.start(n) - ks.start(r.first_segment) != r.byte_length) return std::nullopt;
  const std::int32_t grown = s.length + r.byte_length;
  if (grown > kMaxRunBytes) return std::nullopt;
  if (ks.start(n) + grown > ks.end()) return std::nullopt;
  return Follower{n, grown};
}

// Whether run `partner` can grow together with a run of `run_bytes` bytes followed by `follower`: the
// segment after it has the same length byte and starts where the partner's bytes end, and the bytes
// from there (as many as the grown run holds) equal those after the run.
bool follows_alike(const KeptStream& ks, const Follower& follower, std::int32_t run_bytes,
                   const detail::CandidateRecord& partner) {
  const std::int64_t next = std::int64_t{partner.first_segment} + partner.segment_count;
  if (next >= ks.count()) return false;
  const auto next_segment = static_cast<std::int32_t>(next);
  const Segment& s = ks.segment(next_segment);
  if (s.kind != 0 || s.length != ks.segment(follower.segment).length) return false;
  if (ks.start(next_segment) - ks.start(partner.first_segment) != run_bytes) return false;
  return ks.equal(ks.start(follower.segment), ks.start(next_segment), follower.grown);
}

std::uint64_t follower_hash(const KeptStream& ks, const Follower& f) {
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&h](std::uint8_t b) {
    h ^= b;
    h *= 1099511628211ULL;
  };
  mix(ks.segment(f.segment).length);
  const std::uint8_t* p = ks.at(ks.start(f.segment));
  for (std::int32_t i = 0; i < f.grown; ++i) mix(p[i]);
  return h;
}

// The extension search. Every record is compared only with the records of its class that are
// followed by the same bytes: those are the only ones a comparison can accept, and visiting them in
// record order gives the same changes as comparing with every record in turn.
class RunExtender {
 public:
  RunExtender(const KeptStream& ks, std::vector<detail::CandidateRecord>& records, std::int32_t first_free_class)
      : ks_(ks), records_(records), record_at_(static_cast<std::size_t>(ks.count()), -1),
        class_size_(static_cast<std::size_t>(first_free_class), 0) {
    for (std::size_t i = 0; i < records_.size(); ++i) {
      record_at_[records_[i].first_segment] = static_cast<std::int32_t>(i);
      if (records_[i].cls >= 0) ++class_size_[records_[i].cls];
    }
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (records_[i].cls >= 0) index(static_cast<std::int32_t>(i));
    }
  }

  // Grows the runs of each record in turn by the segment that follows them, together with every
  // partner of its class followed by the same bytes; the grown runs form class `next_class`, which is
  // kept only when it pays. Returns false when the search gives up.
  bool run(std::int32_t& next_class) {
    const auto record_count = static_cast<std::int64_t>(records_.size());
    for (std::int32_t record = 0; record < record_count; ++record) {
      const std::int32_t cls = records_[record].cls;
      if (cls == kNoClass) continue;
      const std::int32_t run_bytes = records_[record].byte_length;
      const std::int32_t run_segments = records_[record].segment_count;
      const std::optional<Follower> follower = follower_of(ks_, records_[record]);
      if (!follower) continue;
      auto list_it = lists_.find(ListKey{cls, follower_hash(ks_, *follower)});
      if (list_it == lists_.end()) continue;
      std::vector<std::int32_t>& list = list_it->second;

      if (class_size_.size() <= static_cast<std::size_t>(next_class)) {
        class_size_.resize(static_cast<std::size_t>(next_class) + 1, 0);
      }
      const std::int32_t grown_bytes = follower->grown;
      std::int64_t partners = 0;
      std::int64_t absorbed_bytes = 0;  // bytes of the runs and followers that the grown runs cover
      saved_.clear();
      // Partners are searched only among the first (records - run bytes) records: an odd bound, kept
      // so that every song's dictionary stays byte for byte what it has always been.
      const std::int64_t partner_limit = record_count - run_bytes;
      for (const std::int32_t partner : list) {
        if (partner >= partner_limit) break;
        if (partner == record || records_[partner].cls != cls) continue;
        if (!follows_alike(ks_, *follower, run_bytes, records_[partner])) continue;
        if (partners == 0) {
          // The first partner found grows the record itself too.
          const std::int32_t absorbed = record_from(follower->segment, std::int64_t{record} + run_segments);
          if (absorbed < 0) return false;
          absorbed_bytes += records_[record].byte_length + records_[absorbed].byte_length;
          save(record);
          save(absorbed);
          set_class(record, next_class);
          records_[record].byte_length = grown_bytes;
          records_[record].segment_count = run_segments + 1;
          set_class(absorbed, kNoClass);
        }
        const std::int32_t after_partner = records_[partner].first_segment + records_[partner].segment_count;
        const std::int32_t absorbed = record_from(after_partner, std::int64_t{partner} + run_segments);
        if (absorbed < 0) return false;
        absorbed_bytes += records_[partner].byte_length + records_[absorbed].byte_length;
        save(partner);
        save(absorbed);
        set_class(partner, next_class);
        records_[partner].byte_length = grown_bytes;
        records_[partner].segment_count += 1;
        set_class(absorbed, kNoClass);
        ++partners;
      }
      if (partners == 0) continue;

      // Kept when the covered bytes outweigh one entry of the grown run plus a reference per partner
      // and four bytes of table, and the old class's runs weighed with the new class's are longer
      // than the old runs alone would be.
      const std::int64_t old_class_size = class_size_[cls];
      const std::int64_t new_class_size = class_size_[next_class];
      const std::int64_t new_run_bytes = last_byte_length_of(next_class);
      if (absorbed_bytes > grown_bytes + partners + 4 &&
          old_class_size * run_bytes + new_class_size * new_run_bytes > (old_class_size + new_class_size) * run_bytes) {
        std::erase_if(list, [&](std::int32_t r) { return records_[r].cls != cls; });
        index_new_class(next_class);
        ++next_class;
      } else {
        // Newest first, so a record saved twice ends as it was before this run grew.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
          set_class(it->index, it->record.cls);
          records_[it->index] = it->record;
        }
      }
    }
    return true;
  }

 private:
  struct ListKey {
    std::int32_t cls;
    std::uint64_t hash;
    bool operator==(const ListKey&) const = default;
  };
  struct ListKeyHash {
    std::size_t operator()(const ListKey& k) const {
      return static_cast<std::size_t>(k.hash ^ (static_cast<std::uint64_t>(k.cls) * 0x9E3779B97F4A7C15ULL));
    }
  };
  struct Saved {
    std::int32_t index;
    detail::CandidateRecord record;
  };

  // Records of one class followed by the same bytes, in record order. A record leaves a list only by
  // changing class for good, so a list may hold records of other classes: callers check the class.
  void index(std::int32_t r) {
    const std::optional<Follower> follower = follower_of(ks_, records_[r]);
    if (follower) lists_[ListKey{records_[r].cls, follower_hash(ks_, *follower)}].push_back(r);
  }

  void index_new_class(std::int32_t cls) {
    std::vector<std::int32_t> members;
    for (const Saved& s : saved_) {
      if (records_[s.index].cls == cls) members.push_back(s.index);
    }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    for (const std::int32_t r : members) index(r);
  }

  // The byte length of the class's last record among those this step changed.
  std::int64_t last_byte_length_of(std::int32_t cls) const {
    std::int32_t last = -1;
    for (const Saved& s : saved_) {
      if (records_[s.index].cls == cls) last = std::max(last, s.index);
    }
    return last < 0 ? 0 : records_[last].byte_length;
  }

  // The record of `segment`, when its index is at least `from`; -1 otherwise.
  std::int32_t record_from(std::int32_t segment, std::int64_t from) const {
    const std::int32_t r = record_at_[segment];
    return r >= 0 && r >= from ? r : -1;
  }

  void save(std::int32_t r) { saved_.push_back(Saved{r, records_[r]}); }

  void set_class(std::int32_t r, std::int32_t cls) {
    if (records_[r].cls >= 0) --class_size_[records_[r].cls];
    if (cls >= 0) ++class_size_[cls];
    records_[r].cls = cls;
  }

  const KeptStream& ks_;
  std::vector<detail::CandidateRecord>& records_;
  std::vector<std::int32_t> record_at_;
  std::vector<std::int64_t> class_size_;
  std::unordered_map<ListKey, std::vector<std::int32_t>, ListKeyHash> lists_;
  std::vector<Saved> saved_;
};

void write_reference(std::vector<std::uint8_t>& out, std::int32_t entry) {
  if (entry < kFirstMiddleEntry) {
    out.push_back(static_cast<std::uint8_t>(kShortReference + entry));
  } else if (entry < kFirstLongEntry) {
    out.push_back(static_cast<std::uint8_t>(kMiddleReference + entry));
  } else {
    out.push_back(kLongReference);
    out.push_back(static_cast<std::uint8_t>(entry));
  }
}

}  // namespace

namespace detail {

Candidates list_candidates(const EncodedStream& stream, std::int32_t segment_count) {
  const KeptStream ks(stream, segment_count);
  const std::int32_t count = ks.count();

  // Segments with the same key share a bucket; a bucket's chain holds one node per class, so only
  // segments with equal keys are ever compared byte for byte.
  std::vector<std::int32_t> bucket_first(kKeyBuckets, -1);
  std::vector<std::int32_t> bucket_last(kKeyBuckets, -1);
  std::vector<std::int32_t> node_segment;
  std::vector<std::int32_t> node_next;
  std::vector<std::int32_t> node_class;
  std::vector<std::int32_t> class_of(static_cast<std::size_t>(count), kNoClass);
  std::vector<std::int32_t> occurrences;

  for (std::int32_t g = 0; g < count; ++g) {
    if (!ks.eligible(g)) continue;
    const Segment& s = ks.segment(g);
    std::int32_t found = kNoClass;
    for (std::int32_t n = bucket_first[s.key]; n >= 0; n = node_next[n]) {
      const Segment& other = ks.segment(node_segment[n]);
      if (other.length == s.length && ks.equal(other.start, s.start, s.length)) {
        found = node_class[n];
        break;
      }
    }
    if (found == kNoClass) {
      found = static_cast<std::int32_t>(occurrences.size());
      occurrences.push_back(0);
      const auto node = static_cast<std::int32_t>(node_segment.size());
      node_segment.push_back(g);
      node_next.push_back(-1);
      node_class.push_back(found);
      if (bucket_last[s.key] >= 0) {
        node_next[bucket_last[s.key]] = node;
      } else {
        bucket_first[s.key] = node;
      }
      bucket_last[s.key] = node;
    }
    class_of[g] = found;
    ++occurrences[found];
  }

  Candidates result;
  result.class_count = static_cast<std::int32_t>(occurrences.size());
  for (std::int32_t g = 0; g < count; ++g) {
    const std::int32_t cls = class_of[g];
    if (cls != kNoClass && occurrences[cls] >= 2) result.records.push_back({cls, g, ks.segment(g).length, 1});
  }
  return result;
}

std::optional<Candidates> extend_runs(const EncodedStream& stream, std::int32_t segment_count, Candidates candidates) {
  const KeptStream ks(stream, segment_count);
  RunExtender extender(ks, candidates.records, candidates.class_count);
  if (!extender.run(candidates.class_count)) return std::nullopt;
  return candidates;
}

}  // namespace detail

CompressionPlan build_dictionary(const EncodedStream& stream, std::int32_t segment_count) {
  CompressionPlan plan;
  Dictionary& dictionary = plan.dictionary;
  std::vector<Reference>& references = plan.references;
  const KeptStream ks(stream, segment_count);

  const std::optional<detail::Candidates> extended =
      detail::extend_runs(stream, segment_count, detail::list_candidates(stream, segment_count));
  if (!extended) return plan;
  const std::vector<detail::CandidateRecord>& records = extended->records;
  const std::int32_t classes = extended->class_count;

  // Gain of a class: the bytes its references save, less one byte per reference and three for the
  // entry's table slot. Its representative is its last record.
  std::vector<std::int64_t> members(static_cast<std::size_t>(classes), 0);
  std::vector<std::int32_t> representative(static_cast<std::size_t>(classes), 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int32_t cls = records[i].cls;
    if (cls == kNoClass) continue;
    ++members[cls];
    representative[cls] = static_cast<std::int32_t>(i);
  }
  std::vector<std::int32_t> ranked;
  std::vector<std::int64_t> gain(static_cast<std::size_t>(classes), 0);
  for (std::int32_t cls = 0; cls < classes; ++cls) {
    const std::int64_t n = members[cls];
    if (n == 0) continue;  // an empty class has gain -3
    gain[cls] = n * records[representative[cls]].byte_length - n - 3;
    if (gain[cls] > 0) ranked.push_back(cls);
  }
  // Greatest gain first, the lower class number among equal gains.
  std::stable_sort(ranked.begin(), ranked.end(), [&](std::int32_t a, std::int32_t b) { return gain[a] > gain[b]; });

  // Chosen mark per class: 0, or entry index + 1.
  std::vector<std::int32_t> chosen(static_cast<std::size_t>(classes), 0);
  for (const std::int32_t cls : ranked) {
    const auto entry_count = static_cast<std::int32_t>(dictionary.entries.size());
    if (entry_count >= kMaxDictionaryEntries) break;
    const detail::CandidateRecord& run = records[representative[cls]];
    const auto dictionary_size = static_cast<std::int32_t>(dictionary.bytes.size());
    // The first class that does not fit ends the dictionary, even when a smaller one would.
    if (dictionary_size + run.byte_length > kMaxDictionaryBytes) break;
    chosen[cls] = entry_count + 1;
    dictionary.entries.push_back({static_cast<std::uint8_t>(run.byte_length),
                                  static_cast<std::uint16_t>(kDictionaryAddress + dictionary_size)});
    const std::uint8_t* from = ks.at(ks.start(run.first_segment));
    dictionary.bytes.insert(dictionary.bytes.end(), from, from + run.byte_length);
  }

  for (const detail::CandidateRecord& r : records) {
    if (r.cls == kNoClass || chosen[r.cls] == 0) continue;
    references.push_back({r.first_segment, chosen[r.cls] - 1, r.segment_count});
  }
  return plan;
}

Result<std::vector<std::uint8_t>> rewrite_stream(const EncodedStream& stream, std::int32_t segment_count,
                                                 const Dictionary& dictionary,
                                                 const std::vector<Reference>& references) {
  const KeptStream ks(stream, segment_count);
  const std::int32_t count = ks.count();

  // The first reference of every segment; references are searched from the list's start.
  std::vector<std::int32_t> reference_at(static_cast<std::size_t>(count), -1);
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::int32_t g = references[i].first_segment;
    if (g >= 0 && g < count && reference_at[g] < 0) reference_at[g] = static_cast<std::int32_t>(i);
  }

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(ks.end()));
  for (std::int32_t i = 0; i < count;) {
    const std::int64_t from = ks.start(i);
    if (reference_at[i] >= 0) {
      const Reference& ref = references[reference_at[i]];
      const std::int32_t entry_index = ref.entry;
      const bool known = entry_index >= 0 && entry_index < kMaxDictionaryEntries &&
                         static_cast<std::size_t>(entry_index) < dictionary.entries.size();
      const bool whole = ref.segment_count >= 1 && ref.segment_count <= count - i;
      bool same = known && whole;
      if (same) {
        const DictionaryEntry& entry = dictionary.entries[entry_index];
        const std::int64_t offset = std::int64_t{entry.address} - kDictionaryAddress;
        const std::int64_t to = ks.start(i + ref.segment_count);
        // The entry must hold exactly the bytes of the segments it stands for.
        same = offset >= 0 && offset + entry.length <= static_cast<std::int64_t>(dictionary.bytes.size()) &&
               to - from == entry.length && from + entry.length <= ks.end() &&
               std::memcmp(dictionary.bytes.data() + offset, ks.at(from), entry.length) == 0;
      }
      if (!same) return Failure{std::string(msg::kCompressionError)};
      write_reference(out, entry_index);
      i += ref.segment_count;
    } else {
      const std::int64_t to = ks.start(i + 1);
      if (to < from || to > ks.end()) return Failure{std::string(msg::kCompressionError)};
      out.insert(out.end(), ks.at(from), ks.at(to));
      ++i;
    }
  }

  return out;
}

Result<std::vector<std::uint8_t>> expand_references(std::span<const std::uint8_t> stream, const Dictionary& dictionary) {
  std::vector<std::uint8_t> played;
  std::size_t pos = 0;
  while (pos < stream.size()) {
    const std::uint8_t code = stream[pos];
    const auto length = static_cast<std::size_t>(seq::command_length(code));
    if (length == 0 || pos + length > stream.size()) {
      return Failure{"a command cut short or unknown at byte " + std::to_string(pos)};
    }
    if (!seq::is_reference(code)) {
      played.insert(played.end(), stream.begin() + static_cast<std::ptrdiff_t>(pos),
                    stream.begin() + static_cast<std::ptrdiff_t>(pos + length));
      pos += length;
      continue;
    }
    const std::size_t entry = *seq::referenced_entry(stream.subspan(pos));
    if (entry >= dictionary.entries.size()) return Failure{"a reference to missing entry " + std::to_string(entry)};
    const DictionaryEntry& named = dictionary.entries[entry];
    const std::size_t offset = named.address - kDictionaryAddress;
    if (named.address < kDictionaryAddress || offset + named.length > dictionary.bytes.size()) {
      return Failure{"entry " + std::to_string(entry) + " lies outside the dictionary"};
    }
    played.insert(played.end(), dictionary.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  dictionary.bytes.begin() + static_cast<std::ptrdiff_t>(offset + named.length));
    pos += length;
  }
  return played;
}

}  // namespace zn::convert
