#include "prepare/assignment.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "common/ddd_format.h"
#include "common/messages.h"
#include "prepare/loudness.h"

namespace zn::prepare {

namespace {

constexpr std::int32_t kAlwaysCandidate = 9999;  // a priority this high ignores the PCM part's load
constexpr std::int32_t kPsgCapacity = 3;

// The settings tables hold 32-bit values that the search treats as signed integers.
std::int32_t as_signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// a x b as 32-bit signed arithmetic wraps, without the undefined behaviour of a signed overflow.
std::int32_t wrapping_product(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

bool channel_in_use(const PrepareOptions& options, int c) { return options.channels[c]; }

// Sounding notes of one channel during the frame scan.
struct ChannelScan {
  std::array<std::int32_t, 256> sounding{};  // entries per note number
  std::int32_t entries = 0;                  // entries of the channel in the sounding list
  std::int32_t most = 0;                     // most entries at any moment of the current frame
  std::int64_t net = 0;                      // note-ons minus releases
  std::uint8_t program = 0;
};

// The first note of a channel that breaks the pronunciation check: a release without a sounding note
// (index of that release), else a note left sounding (index of its latest note-on).
struct NoteFault {
  std::size_t event = 0;
  bool released_silent = false;
};

// Fills poly, program and per-frame loudness of channel c; returns whether a release found no
// sounding note.
bool scan_channel(const MidiSong& song, const PrepareOptions& options, const Settings& settings, int c,
                  std::int32_t frames, FrameAnalysis::Channel& out, std::vector<std::int32_t>& loudness,
                  std::int64_t& net, NoteFault& fault) {
  const auto& timeline = song.timelines[c];
  ChannelScan scan;
  bool unmatched = false;
  std::array<std::size_t, 256> latest_on{};
  auto handle = [&](const ChannelEvent& ev, std::int32_t frame, std::size_t index) {
    if (ev.status == 0xC0) {
      scan.program = ev.data1;
      return;
    }
    if (c == kDrumChannel) return;
    const bool note_on = ev.status == 0x90 && ev.data2 > 0;
    const bool note_off = ev.status == 0x80 || (ev.status == 0x90 && ev.data2 == 0);
    if (note_on) {
      latest_on[ev.data1] = index;
      ++scan.net;
      ++scan.sounding[ev.data1];
      ++scan.entries;
      scan.most = std::max(scan.most, scan.entries);
      if (frame >= 0) {
        const std::uint32_t tone = table_value(settings.tone_conversion, scan.program);
        const std::int64_t level = melodic_note_level(
            ev.data2, ev.note_level, table_value(settings.tone_base_volume, scan.program),
            table_value(settings.tone_volume, tone), options.melody_volume, song.melodic_peak);
        const auto clamped = static_cast<std::int32_t>(
            std::min<std::int64_t>(level, std::numeric_limits<std::int32_t>::max()));
        loudness[frame] = std::max(loudness[frame], clamped);
      }
    } else if (note_off) {
      --scan.net;
      if (scan.sounding[ev.data1] > 0) {
        --scan.sounding[ev.data1];
        --scan.entries;
      } else if (!unmatched) {
        unmatched = true;
        fault = {index, true};
      }
    }
  };

  std::size_t i = 0;
  for (std::int32_t f = 0; f < frames; ++f) {
    for (; i < timeline.size() && timeline[i].frame <= f; ++i) handle(timeline[i], f, i);
    out.poly[f] = std::max(scan.entries, scan.most);
    scan.most = scan.entries;
    out.program[f] = scan.program;
  }
  // Events past the analysed frames still count for the pronunciation check.
  for (; i < timeline.size(); ++i) handle(timeline[i], -1, i);
  net = scan.net;
  if (!unmatched) {
    for (std::size_t note = 0; note < scan.sounding.size(); ++note) {
      if (scan.sounding[note] > 0) {
        fault = {latest_on[note], false};
        break;
      }
    }
  }
  return unmatched;
}

std::string describe_fault(const MidiSong& song, int c, const NoteFault& fault) {
  const ChannelEvent& ev = song.timelines[c][fault.event];
  const std::uint32_t tick = fault.event < song.ticks[c].size() ? song.ticks[c][fault.event] : 0;
  if (fault.released_silent) return describe_note_event(c, ev.data1, "released", tick, ev.frame) + " without sounding";
  return describe_note_event(c, ev.data1, "started", tick, ev.frame) + " is never released";
}

// Cuts channel c into segments: a silence of T frames or less does not split one; a segment keeps
// up to T + 1 trailing silent frames.
void segment_channel(int c, std::int64_t continuity, std::int32_t frames, const std::vector<std::int32_t>& loudness,
                     FrameAnalysis& analysis) {
  auto& ch = analysis.channels[c];
  const std::int64_t span = std::max<std::int64_t>(continuity, 1);  // window length
  std::deque<std::int32_t> best;                                      // frames, poly decreasing from front
  std::int32_t f = 0;
  while (f < frames) {
    if (ch.poly[f] == 0) {
      ++f;
      continue;
    }
    const std::int32_t start = f;
    std::int32_t end = frames;
    std::int64_t silent = 0;
    for (std::int32_t g = start; g < frames; ++g) {
      if (ch.poly[g] > 0) {
        silent = 0;
      } else if (++silent == continuity + 1) {
        end = g + 1;
        break;
      }
    }
    Segment seg{c, start, end, 0, 0};
    best.clear();
    for (std::int32_t g = end - 1; g >= start; --g) {
      while (!best.empty() && ch.poly[best.back()] <= ch.poly[g]) best.pop_back();
      best.push_back(g);
      while (best.front() - static_cast<std::int64_t>(g) >= span) best.pop_front();
      ch.window[g] = ch.poly[best.front()];
      seg.max_poly = std::max(seg.max_poly, ch.poly[g]);
      seg.loudness = std::max(seg.loudness, loudness[g]);
    }
    const auto index = static_cast<std::int32_t>(analysis.segments.size());
    std::fill(ch.segment.begin() + start, ch.segment.begin() + end, index);
    analysis.segments.push_back(seg);
    f = end;
  }
}

// Highest weight, earliest frame on a tie, over all frames; leaves hold each frame's best weight.
class WeightTree {
 public:
  explicit WeightTree(std::int32_t frames) {
    while (size_ < frames) size_ *= 2;
    nodes_.assign(2 * static_cast<std::size_t>(size_), Node{0, std::numeric_limits<std::int32_t>::max()});
  }
  void set(std::int32_t frame, std::int64_t weight) {
    std::size_t i = static_cast<std::size_t>(size_) + frame;
    nodes_[i] = Node{weight, frame};
    for (i /= 2; i >= 1; i /= 2) nodes_[i] = better(nodes_[2 * i], nodes_[2 * i + 1]);
  }
  std::int64_t best_weight() const { return nodes_[1].weight; }
  std::int32_t best_frame() const { return nodes_[1].frame; }

 private:
  struct Node {
    std::int64_t weight;
    std::int32_t frame;
  };
  static Node better(const Node& a, const Node& b) {
    if (a.weight != b.weight) return a.weight > b.weight ? a : b;
    return a.frame <= b.frame ? a : b;
  }
  std::int32_t size_ = 1;
  std::vector<Node> nodes_;
};

struct Candidate {
  std::int64_t weight = 0;
  int channel = -1;
  int part = 0;
};

// The assignment search, kept incremental: a segment's fit on a part can only be lost (the used
// voices only grow), and one assignment changes the frames of its own segment and of the segments
// that lose a fit through it. Those frames are re-evaluated; the result equals a full rescan.
class Assigner {
 public:
  Assigner(const FrameAnalysis& analysis, const PrepareOptions& options, const Settings& settings,
           PartMap& parts)
      : a_(analysis), settings_(settings), parts_(parts), frames_(analysis.frame_count),
        strict_(options.fm_strict), vol_priority_(options.vol_priority),
        pcm_priority_(options.scc_priority), tree_(std::max<std::int32_t>(frames_, 1)) {
    capacity_[ddd::kPartFm] = options.fm_channels();
    capacity_[ddd::kPartPsg] = kPsgCapacity;
    parts_.frame_count = frames_;
    for (auto& p : parts_.part) p.assign(static_cast<std::size_t>(frames_), ddd::kPartPcm);
    total_.assign(frames_, 0);
    for (auto& u : used_) u.assign(frames_, 0);
    for (const auto& ch : a_.channels)
      for (std::int32_t f = 0; f < frames_; ++f) total_[f] += ch.poly[f];
    fits_.resize(a_.segments.size());
    for (std::size_t s = 0; s < a_.segments.size(); ++s)
      for (int part : {ddd::kPartFm, ddd::kPartPsg})
        fits_[s][part] = fits_over(a_.segments[s], part, a_.segments[s].start, a_.segments[s].end);
    for (std::int32_t f = 0; f < frames_; ++f) tree_.set(f, best_at(f).weight);
  }

  void run() {
    while (tree_.best_weight() > 0) {
      const std::int32_t f = tree_.best_frame();
      const Candidate c = best_at(f);
      assign(a_.channels[c.channel].segment[f], c.part);
    }
  }

 private:
  // The voices the segment takes at `frame`: with "FM strict" what it sounds there, else its busiest
  // moment throughout.
  std::int32_t need(const Segment& seg, std::int32_t frame) const {
    return strict_ ? a_.channels[seg.channel].window[frame] : seg.max_poly;
  }

  bool fits_over(const Segment& seg, int part, std::int32_t from, std::int32_t to) const {
    for (std::int32_t frame = from; frame < to; ++frame)
      if (static_cast<std::int64_t>(used_[part][frame]) + need(seg, frame) > capacity_[part]) return false;
    return true;
  }

  // The frame's best candidate by score (earlier channel, then PSG before FM, wins a tie) and its
  // weight: segment length x (score x channel priority), the product wrapping at 32 bits.
  Candidate best_at(std::int32_t f) const {
    Candidate best;
    if (!(used_[ddd::kPartFm][f] < capacity_[ddd::kPartFm] || used_[ddd::kPartPsg][f] < capacity_[ddd::kPartPsg]))
      return best;
    std::int32_t best_score = 0;
    for (int c = 0; c < 16; ++c) {
      if (parts_.part[c][f] != ddd::kPartPcm) continue;
      const std::int32_t segment = a_.channels[c].segment[f];
      if (segment < 0) continue;
      const Segment& seg = a_.segments[segment];
      const std::uint32_t tone = table_value(settings_.tone_conversion, a_.channels[c].program[f]);
      const std::int32_t channel_priority = as_signed(settings_.channel_priority[c]);
      for (int part : {ddd::kPartPsg, ddd::kPartFm}) {
        const std::int32_t tone_priority = as_signed(
            table_value(part == ddd::kPartPsg ? settings_.psg_priority : settings_.fm_priority, tone));
        if (tone_priority == 0) continue;
        // Only where the PCM part is over its voices, unless a priority says "always".
        if (!(total_[f] > pcm_priority_ || tone_priority >= kAlwaysCandidate || channel_priority >= kAlwaysCandidate))
          continue;
        if (!fits_[segment][part]) continue;
        std::int32_t score = tone_priority;
        if (vol_priority_) {
          // Quieter segments first: the priority per loudness step (never divided by 0).
          std::int32_t loudness = seg.loudness / 256;
          if (loudness == 0) loudness = 1;
          score = wrapping_product(tone_priority, 4096) / loudness;
        }
        if (best.channel < 0 || score > best_score) {
          best_score = score;
          best.channel = c;
          best.part = part;
        }
      }
    }
    if (best.channel >= 0) {
      const Segment& seg = a_.segments[a_.channels[best.channel].segment[f]];
      best.weight = static_cast<std::int64_t>(seg.end - seg.start) *
                    wrapping_product(best_score, as_signed(settings_.channel_priority[best.channel]));
    }
    return best;
  }

  void refresh(std::int32_t from, std::int32_t to) {
    for (std::int32_t f = from; f < to; ++f) tree_.set(f, best_at(f).weight);
  }

  void assign(std::int32_t segment, int part) {
    const Segment seg = a_.segments[segment];
    const auto& ch = a_.channels[seg.channel];
    for (std::int32_t frame = seg.start; frame < seg.end; ++frame) {
      parts_.part[seg.channel][frame] = static_cast<std::uint8_t>(part);
      used_[part][frame] += need(seg, frame);
      total_[frame] -= ch.poly[frame];
    }
    refresh(seg.start, seg.end);
    // Segments of other channels overlapping this one may no longer fit on the part.
    for (int c = 0; c < 16; ++c) {
      if (c == seg.channel) continue;
      const auto& other = a_.channels[c];
      std::int32_t frame = seg.start;
      while (frame < seg.end) {
        const std::int32_t other_index = other.segment[frame];
        if (other_index < 0) {
          ++frame;
          continue;
        }
        const Segment& other_seg = a_.segments[other_index];
        if (fits_[other_index][part] && parts_.part[c][frame] == ddd::kPartPcm &&
            !fits_over(other_seg, part, std::max(seg.start, other_seg.start), std::min(seg.end, other_seg.end))) {
          fits_[other_index][part] = false;
          refresh(other_seg.start, other_seg.end);
        }
        frame = other_seg.end;
      }
    }
  }

  const FrameAnalysis& a_;
  const Settings& settings_;
  PartMap& parts_;
  std::int32_t frames_;
  bool strict_;
  bool vol_priority_;
  std::int32_t pcm_priority_;
  std::array<std::int32_t, 3> capacity_{};
  std::vector<std::int32_t> total_;
  std::array<std::vector<std::int32_t>, 3> used_;  // indexed by part code; [0] unused
  std::vector<std::array<bool, 3>> fits_;           // per segment, per part code
  WeightTree tree_;
};

}  // namespace

MidiSong drop_unchecked_channels(const PrepareOptions& options, MidiSong song) {
  for (int c = 0; c < 16; ++c) {
    if (options.channels[c]) continue;
    for (const ChannelEvent& ev : song.timelines[c]) {
      if (ev.status != 0x90 || ev.data2 == 0) continue;
      song.facts.drop(c, ev.frame, kChannelUnchecked);
    }
    song.timelines[c].clear();
    song.ticks[c].clear();
  }
  return song;
}

Result<FrameAnalysis> analyse_frames(const MidiSong& song, const PrepareOptions& options, const Settings& settings) {
  FrameAnalysis analysis;
  std::int64_t last = -1;
  for (int c = 0; c < 16; ++c)
    if (channel_in_use(options, c))
      for (const auto& ev : song.timelines[c]) last = std::max<std::int64_t>(last, ev.frame);
  const auto frames = static_cast<std::int32_t>(std::min<std::int64_t>(last + 1, kAnalysedFrames));
  analysis.frame_count = frames;

  bool faulty = false;
  std::string first_fault;  // the first faulty note of the first faulty channel
  std::vector<std::int32_t> loudness;
  for (int c = 0; c < 16; ++c) {
    auto& ch = analysis.channels[c];
    ch.poly.assign(frames, 0);
    ch.window.assign(frames, 0);
    ch.segment.assign(frames, -1);
    ch.program.assign(frames, 0);
    if (!channel_in_use(options, c)) continue;
    loudness.assign(frames, 0);
    std::int64_t net = 0;
    NoteFault fault;
    const bool unmatched = scan_channel(song, options, settings, c, frames, ch, loudness, net, fault);
    if ((unmatched || net != 0) && !faulty) {
      faulty = true;
      first_fault = describe_fault(song, c, fault);
    }
    segment_channel(c, settings.continuity[c], frames, loudness, analysis);
  }
  if (faulty && !options.error_skip) return Failure{std::string(msg::kPronunciationError), first_fault};
  return analysis;
}

PartMap assign_segments(const FrameAnalysis& analysis, const PrepareOptions& options, const Settings& settings) {
  PartMap parts;
  Assigner assigner(analysis, options, settings, parts);
  assigner.run();
  return parts;
}

Result<PartMap> assign_parts(const MidiSong& song, const PrepareOptions& options, const Settings& settings) {
  const Result<FrameAnalysis> analysed = analyse_frames(song, options, settings);
  if (!analysed.ok()) return analysed.failure();
  const FrameAnalysis& analysis = analysed.value();
  PartMap parts = assign_segments(analysis, options, settings);
  for (int c = 0; c < 16; ++c) {
    const auto& poly = analysis.channels[c].poly;
    for (std::size_t f = 0; f < poly.size(); ++f)
      if (poly[f] > 0) ++parts.facts.channels[c].frames_on_part[parts.part[c][f]];
  }
  return parts;
}

}  // namespace zn::prepare
