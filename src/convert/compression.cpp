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

// Reference codes in the stream.
constexpr std::uint8_t kShortReference = 0xE0;  // 0xE0 + e, entries 0..15
constexpr std::uint8_t kMiddleReference = 0x80;  // 0x80 + e, entries 16..30 (0x90..0x9E)
constexpr std::uint8_t kLongReference = 0x9F;    // 0x9F e, entries 31..254
constexpr std::int32_t kFirstMiddleEntry = 16;
constexpr std::int32_t kFirstLongEntry = 31;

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

// Whether run `b` can grow together with the run whose follower is `f` and whose byte length is `w`.
bool follows_alike(const KeptStream& ks, const Follower& f, std::int32_t w, const detail::CandidateRecord& b) {
  const std::int64_t next = std::int64_t{b.first_segment} + b.segment_count;
  if (next >= ks.count()) return false;
  const auto n = static_cast<std::int32_t>(next);
  const Segment& s = ks.segment(n);
  if (s.kind != 0 || s.length != ks.segment(f.segment).length) return false;
  if (ks.start(n) - ks.start(b.first_segment) != w) return false;
  return ks.equal(ks.start(f.segment), ks.start(n), f.grown);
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

  // Returns false when the search gives up.
  bool run(std::int32_t& h) {
    const auto f = static_cast<std::int64_t>(records_.size());
    for (std::int32_t u = 0; u < f; ++u) {
      const std::int32_t v = records_[u].cls;
      if (v == kNoClass) continue;
      const std::int32_t w = records_[u].byte_length;
      const std::int32_t a = records_[u].segment_count;
      const std::optional<Follower> follower = follower_of(ks_, records_[u]);
      if (!follower) continue;
      auto list_it = lists_.find(ListKey{v, follower_hash(ks_, *follower)});
      if (list_it == lists_.end()) continue;
      std::vector<std::int32_t>& list = list_it->second;

      if (class_size_.size() <= static_cast<std::size_t>(h)) class_size_.resize(static_cast<std::size_t>(h) + 1, 0);
      const std::int32_t c = follower->grown;
      std::int64_t m = 0;
      std::int64_t sum = 0;
      saved_.clear();
      // The partner bound subtracts the run's byte length from the record count.
      const std::int64_t limit = f - w;
      for (const std::int32_t b : list) {
        if (b >= limit) break;
        if (b == u || records_[b].cls != v) continue;
        if (!follows_alike(ks_, *follower, w, records_[b])) continue;
        if (m == 0) {
          const std::int32_t l = record_from(follower->segment, std::int64_t{u} + a);
          if (l < 0) return false;
          sum += records_[u].byte_length + records_[l].byte_length;
          save(u);
          save(l);
          set_class(u, h);
          records_[u].byte_length = c;
          records_[u].segment_count = a + 1;
          set_class(l, kNoClass);
        }
        const std::int32_t next_b = records_[b].first_segment + records_[b].segment_count;
        const std::int32_t k = record_from(next_b, std::int64_t{b} + a);
        if (k < 0) return false;
        sum += records_[b].byte_length + records_[k].byte_length;
        save(b);
        save(k);
        set_class(b, h);
        records_[b].byte_length = c;
        records_[b].segment_count += 1;
        set_class(k, kNoClass);
        ++m;
      }
      if (m == 0) continue;

      const std::int64_t big_f = class_size_[v];
      const std::int64_t big_g = class_size_[h];
      const std::int64_t t = last_byte_length_of(h);
      if (sum > c + m + 4 && big_f * w + big_g * t > (big_f + big_g) * w) {
        std::erase_if(list, [&](std::int32_t r) { return records_[r].cls != v; });
        index_new_class(h);
        ++h;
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

  void index_new_class(std::int32_t h) {
    std::vector<std::int32_t> members;
    for (const Saved& s : saved_) {
      if (records_[s.index].cls == h) members.push_back(s.index);
    }
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    for (const std::int32_t r : members) index(r);
  }

  std::int64_t last_byte_length_of(std::int32_t h) const {
    std::int32_t last = -1;
    for (const Saved& s : saved_) {
      if (records_[s.index].cls == h) last = std::max(last, s.index);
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

void write_reference(std::vector<std::uint8_t>& out, std::int32_t e) {
  if (e < kFirstMiddleEntry) {
    out.push_back(static_cast<std::uint8_t>(kShortReference + e));
  } else if (e < kFirstLongEntry) {
    out.push_back(static_cast<std::uint8_t>(kMiddleReference + e));
  } else {
    out.push_back(kLongReference);
    out.push_back(static_cast<std::uint8_t>(e));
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

bool extend_runs(const EncodedStream& stream, std::int32_t segment_count, std::vector<CandidateRecord>& records,
                 std::int32_t& class_counter) {
  const KeptStream ks(stream, segment_count);
  RunExtender extender(ks, records, class_counter);
  return extender.run(class_counter);
}

}  // namespace detail

std::int32_t build_dictionary(const EncodedStream& stream, std::int32_t segment_count, Dictionary& dictionary,
                              std::vector<Reference>& references) {
  dictionary = {};
  references.clear();
  const KeptStream ks(stream, segment_count);

  detail::Candidates candidates = detail::list_candidates(stream, segment_count);
  std::vector<detail::CandidateRecord>& records = candidates.records;
  std::int32_t classes = candidates.class_count;
  if (!detail::extend_runs(stream, segment_count, records, classes)) return 0;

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
    const auto n = static_cast<std::int32_t>(dictionary.entries.size());
    if (n >= kMaxDictionaryEntries) break;
    const detail::CandidateRecord& r = records[representative[cls]];
    const auto d = static_cast<std::int32_t>(dictionary.bytes.size());
    // The first class that does not fit ends the dictionary, even when a smaller one would.
    if (d + r.byte_length > kMaxDictionaryBytes) break;
    chosen[cls] = n + 1;
    dictionary.entries.push_back(
        {static_cast<std::uint8_t>(r.byte_length), static_cast<std::uint16_t>(kDictionaryAddress + d)});
    const std::uint8_t* from = ks.at(ks.start(r.first_segment));
    dictionary.bytes.insert(dictionary.bytes.end(), from, from + r.byte_length);
  }

  for (const detail::CandidateRecord& r : records) {
    if (r.cls == kNoClass || chosen[r.cls] == 0) continue;
    references.push_back({r.first_segment, chosen[r.cls] - 1, r.segment_count});
  }
  return static_cast<std::int32_t>(references.size());
}

std::string rewrite_stream(EncodedStream& stream, std::int32_t segment_count, const Dictionary& dictionary,
                           const std::vector<Reference>& references, std::uint32_t& new_length) {
  const KeptStream ks(stream, segment_count);
  const std::int32_t count = ks.count();

  // The first reference of every segment; references are searched from the list's start.
  std::vector<std::int32_t> reference_at(static_cast<std::size_t>(count), -1);
  for (std::size_t i = 0; i < references.size(); ++i) {
    const std::int32_t g = references[i].first_segment;
    if (g >= 0 && g < count && reference_at[g] < 0) reference_at[g] = static_cast<std::int32_t>(i);
  }

  // The output never needs more room than the input, but it is built apart so that a faulty
  // reference list can never overwrite bytes still to be read.
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(ks.end()));
  std::string message;
  for (std::int32_t i = 0; i < count;) {
    const std::int64_t from = ks.start(i);
    if (reference_at[i] >= 0) {
      const Reference& ref = references[reference_at[i]];
      const std::int32_t e = ref.entry;
      const bool known = e >= 0 && e < kMaxDictionaryEntries && static_cast<std::size_t>(e) < dictionary.entries.size();
      const bool whole = ref.segment_count >= 1 && ref.segment_count <= count - i;
      bool same = known && whole;
      if (same) {
        const DictionaryEntry& entry = dictionary.entries[e];
        const std::int64_t offset = std::int64_t{entry.address} - kDictionaryAddress;
        const std::int64_t to = ks.start(i + ref.segment_count);
        // The entry must hold exactly the bytes of the segments it stands for.
        same = offset >= 0 && offset + entry.length <= static_cast<std::int64_t>(dictionary.bytes.size()) &&
               to - from == entry.length && from + entry.length <= ks.end() &&
               std::memcmp(dictionary.bytes.data() + offset, ks.at(from), entry.length) == 0;
      }
      if (!same) {
        message = std::string(msg::kCompressionError);
        break;
      }
      write_reference(out, e);
      i += ref.segment_count;
    } else {
      const std::int64_t to = ks.start(i + 1);
      if (to < from || to > ks.end()) {
        message = std::string(msg::kCompressionError);
        break;
      }
      out.insert(out.end(), ks.at(from), ks.at(to));
      ++i;
    }
  }

  if (stream.bytes.size() < out.size()) stream.bytes.resize(out.size());
  std::copy(out.begin(), out.end(), stream.bytes.begin());
  new_length = static_cast<std::uint32_t>(out.size());
  return message;
}

}  // namespace zn::convert
