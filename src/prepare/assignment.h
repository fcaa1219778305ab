#pragma once
// Decides, frame by frame, which part of the target hardware each melodic MIDI channel plays on:
// the PCM part by default, whole segments moved to the FM or PSG part where the PCM part is over
// its "SCC Priority".
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/hardware.h"

#include "prepare/midi_reader.h"
#include "prepare/prepare_options.h"
#include "prepare/settings.h"

namespace zn::prepare {

struct PartMap {
  std::int32_t frame_count = 0;  // F: frames 0..F-1, F-1 = frame of the song's last channel event
  // part[c][f]: 0 PCM part, 1 FM part, 2 PSG part (ddd::kPart*). Channel 10 stays 0.
  std::array<std::vector<std::uint8_t>, 16> part;
  // The frames each melodic channel sounds on each part (frames_on_part of every channel).
  SongFacts facts;

  // The part of channel c in frame f (the PCM part outside the map).
  int part_of(int c, std::int64_t f) const {
    return f >= 0 && static_cast<std::size_t>(f) < part[c].size() ? part[c][static_cast<std::size_t>(f)] : 0;
  }
};

// The assignment looks at frames 0..kAnalysedFrames-1 only. Events later than that still count in the
// pronunciation check, but the event conversion stops the song long before (at frame 216001).
inline constexpr std::int32_t kAnalysedFrames = hw::kFrameTableCapacity;

// A stretch of one channel's timeline between silences longer than its continuity setting.
struct Segment {
  std::int32_t channel = 0;
  std::int32_t start = 0;     // first frame
  std::int32_t end = 0;       // frame after the last one
  std::int32_t max_poly = 0;  // the most notes the channel sounds at once in the segment (>= 1)
  std::int32_t loudness = 0;  // the loudest note-on of the segment
};

// What the frame scan and the segmentation learn about every melodic channel.
struct FrameAnalysis {
  std::int32_t frame_count = 0;
  struct Channel {
    std::vector<std::int32_t> poly;      // most notes sounding at any moment of the frame
    std::vector<std::int32_t> window;    // largest poly over the next T frames within the segment
    std::vector<std::int32_t> segment;   // index into `segments`, -1 outside segments
    std::vector<std::uint8_t> program;   // program after the frame's events
  };
  std::array<Channel, 16> channels;
  std::vector<Segment> segments;
};

// The song with the timelines of the channels whose box is off emptied: they take no part in the
// conversion. (assign_parts and convert_events also pass over unchecked channels by themselves.)
// Their note-ons are counted as dropped in the song's facts.
[[nodiscard]] MidiSong drop_unchecked_channels(const PrepareOptions& options, MidiSong song);

// The frame scan and the segmentation. Refuses a song with a channel whose notes do not pair up with
// the pronunciation-error message (unless Error Skip), naming the first faulty note as where.
Result<FrameAnalysis> analyse_frames(const MidiSong& song, const PrepareOptions& options, const Settings& settings);

// Moves segments off the PCM part, best candidate first, until none fits anywhere.
PartMap assign_segments(const FrameAnalysis& analysis, const PrepareOptions& options, const Settings& settings);

// Both of the above, and the frames each channel spends on each part.
Result<PartMap> assign_parts(const MidiSong& song, const PrepareOptions& options, const Settings& settings);

}  // namespace zn::prepare
