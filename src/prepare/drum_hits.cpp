#include "prepare/drum_hits.h"

#include <algorithm>

#include "prepare/assignment.h"
#include "prepare/loudness.h"

namespace zn::prepare {
namespace {

constexpr std::uint32_t kNoFmDrum = 9;       // "* FM drums conversion" values from here on: not played
constexpr std::uint32_t kNoPcmDrum = 99;     // "* PCM drums conversion" values from here on: not played
constexpr std::uint32_t kConcertSnare = 24;  // PCM drum value of the concert snare

// The PCM drum kind: sounds that share a kind share a drum channel and cut each other (the hi-hats
// close each other, the toms share one channel, and so on).
int drum_kind(std::uint32_t sound) {
  if (sound == 1) return 0;
  if (sound == 3) return 2;
  if (sound >= 4 && sound <= 6) return 4;
  if (sound >= 7 && sound <= 10) return 8;
  if (sound >= 11 && sound <= 16) return 13;
  return static_cast<int>(sound);
}

}  // namespace

DrumHits::DrumHits(const PrepareOptions& options, const Settings& settings, std::int64_t drum_peak)
    : options_(options), settings_(settings), drum_peak_(drum_peak),
      pcm_channels_(static_cast<std::size_t>(std::max(options.pcm_drum_channels(), 0))) {}

std::int64_t DrumHits::volume(const ChannelEvent& ev, std::uint32_t table_volume, std::int32_t option_volume) const {
  return std::min<std::int64_t>(drum_note_level(ev.data2, ev.note_level, table_volume, option_volume, drum_peak_) / 256,
                                255);
}

// A channel already playing this kind, else the one whose last hit is oldest.
int DrumHits::pcm_channel_for(int kind) const {
  const int count = static_cast<int>(pcm_channels_.size());
  for (int t = 0; t < count; ++t)
    if (pcm_channels_[t].kind == kind) return t;
  int oldest = 0;
  for (int t = 1; t < count; ++t)
    if (pcm_channels_[t].last_hit < pcm_channels_[oldest].last_hit) oldest = t;
  return oldest;
}

void DrumHits::hit(const ChannelEvent& ev, std::int64_t frame, ddd::RecordWriter& out, SongFacts& facts) {
  const std::uint8_t note = ev.data1;
  if (options_.fm_drum) {
    const std::uint32_t drum = table_value(settings_.fm_drums_conversion, note);
    if (drum >= kNoFmDrum) {
      facts.drop(kDrumChannel, frame, kDrumUnmapped);
      return;
    }
    facts.add_span(kDrumChannel, kOnFmDrum, frame);
    out.fm_drum(drum, clamp_volume(volume(ev, table_value(settings_.fm_drums_volume, note), options_.fm_drum_volume)));
    return;
  }
  if (pcm_channels_.empty()) {
    facts.drop(kDrumChannel, frame, kNoDrumChannel);
    return;
  }
  std::uint32_t sound = table_value(settings_.pcm_drums_conversion, note);
  if (sound >= kNoPcmDrum) {
    facts.drop(kDrumChannel, frame, kDrumUnmapped);
    return;
  }
  facts.add_span(kDrumChannel, kOnPcmDrum, frame);
  const std::int64_t hit_volume =
      volume(ev, table_value(settings_.pcm_drums_volume, note), options_.pcm_drum_volume);
  const int kind = drum_kind(sound);
  const int channel = pcm_channel_for(kind);
  if (options_.concert_sd && (sound == 2 || sound == 3)) sound = kConcertSnare;
  pcm_channels_[channel].kind = kind;
  pcm_channels_[channel].last_hit = frame;
  // The drum channels in use are the last ones of the eight record codes.
  const int channel_code = hw::kPcmDrumChannels - static_cast<int>(pcm_channels_.size()) + channel;
  out.pcm_drum(channel_code, table_value(settings_.pcm_drums_number, sound), clamp_volume(hit_volume),
               table_value(settings_.pcm_drums_pitch, sound));
}

}  // namespace zn::prepare
