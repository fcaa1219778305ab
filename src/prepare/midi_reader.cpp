#include "prepare/midi_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/file_io.h"
#include "common/hardware.h"
#include "common/messages.h"
#include "prepare/loudness.h"

namespace zn::prepare {

namespace {

constexpr int kMaxTracks = 36;
constexpr std::uint32_t kHistogramLast = hw::kTempoX4096Last;
// volume^2 x expression^2 of a channel whose controllers 7 and 11 were never set.
constexpr std::int64_t kDefaultChannelLevel = std::int64_t{100} * 100 * 127 * 127;

// The status a track event takes for a tempo setting (a meta event's own status byte).
constexpr std::uint8_t kTempoStatus = 0xFF;

// A track's event as the merge needs it: every event keeps its delta time; only channel messages
// and valid tempo settings carry anything more. Eight bytes, as a long file holds millions of them.
struct TrackEvent {
  std::uint32_t delta = 0;
  std::uint8_t status = 0;  // 0x80..0xEF, kTempoStatus, or 0 for an event without effect
  // A channel message's data bytes; a tempo's 24-bit microseconds per quarter note, high byte first.
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint8_t data3 = 0;

  std::uint32_t tempo() const { return (std::uint32_t{data1} << 16) | (std::uint32_t{data2} << 8) | data3; }
};

// The file image with an endless tail: the k-th byte past the file reads k mod 256, as the
// 65,536-byte tail of the image holds it, and the pattern simply goes on after that.
class Image {
 public:
  Image(const std::vector<std::uint8_t>& bytes, std::size_t file_size) : bytes_(bytes), size_(file_size) {}
  std::uint8_t at(std::uint64_t pos) const {
    if (pos < size_ && pos < bytes_.size()) return bytes_[pos];
    return static_cast<std::uint8_t>((pos - size_) & 0xFF);
  }
  std::uint32_t be16(std::uint64_t pos) const { return (std::uint32_t{at(pos)} << 8) | at(pos + 1); }
  std::uint32_t be32(std::uint64_t pos) const { return (be16(pos) << 16) | be16(pos + 2); }
  // A variable-length number, seven bits a byte, as long as bytes carry the top bit; kept to 32 bits.
  std::uint32_t vlq(std::uint64_t& pos) const {
    std::uint32_t value = 0;
    std::uint8_t b;
    do {
      b = at(pos++);
      value = (value << 7) | (b & 0x7Fu);
    } while (b >= 0x80);
    return value;
  }
  std::uint64_t size() const { return size_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::uint64_t size_;
};

std::string hex_byte(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 0x0F];
}

int data_bytes_of(std::uint8_t status) {
  const int kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Splits one track chunk's events. `events_start` is the first byte after the chunk's length field.
// `track` (0-based) only names the track in the failure's place when the data is refused.
// Each event goes to `add`.
template <class AddEvent>
Completion read_track(const Image& image, std::size_t track, std::uint64_t events_start, std::uint32_t length,
                      bool error_skip, AddEvent&& add) {
  std::uint64_t pos = events_start;
  std::uint64_t tick = 0;
  auto refuse = [&](const std::string& what) {
    return Failure{std::string(msg::kMidiDataError),
                   "track " + std::to_string(track + 1) + ", tick " + std::to_string(tick) + ": " + what};
  };
  // A channel status stays in effect across meta and system events; every track starts without one.
  std::uint8_t running = 0;
  while (pos - events_start < length) {
    if (pos > image.size()) {
      return refuse("an event starts at byte " + std::to_string(pos) + ", past the end of the file (" +
                    std::to_string(image.size()) + " bytes)");
    }
    TrackEvent event;
    event.delta = image.vlq(pos);
    tick += event.delta;
    std::uint8_t status = image.at(pos);
    if (status >= 0x80) {
      ++pos;
      if (status < 0xF0) running = status;
    } else if (running == 0) {
      return refuse("data byte " + hex_byte(status) + " at byte " + std::to_string(pos) +
                    " with no status before it");
    } else {
      status = running;
    }
    if (status < 0xF0) {
      event.status = status;
      const std::uint64_t data_pos = pos;
      event.data1 = image.at(pos++);
      if (data_bytes_of(status) == 2) event.data2 = image.at(pos++);
      // A data byte with the top bit set is no MIDI value; it would index past every table.
      if (event.data1 >= 0x80 || event.data2 >= 0x80) {
        return refuse("channel " + std::to_string((status & 0x0F) + 1) + " message " + hex_byte(status) +
                      " has a data byte of 128 or more at byte " +
                      std::to_string(event.data1 >= 0x80 ? data_pos : data_pos + 1));
      }
    } else if (status == 0xF0 || status == 0xF7) {
      pos += image.vlq(pos);  // system exclusive, or an escape: no effect
    } else if (status == 0xFF) {
      const std::uint8_t type = image.at(pos++);
      const std::uint32_t size = image.vlq(pos);
      // A tempo of 0 microseconds gives no speed and is passed over like any other meta event.
      if (type == 0x51 && size == 3 && (image.at(pos) | image.at(pos + 1) | image.at(pos + 2)) != 0) {
        event.status = kTempoStatus;
        event.data1 = image.at(pos);
        event.data2 = image.at(pos + 1);
        event.data3 = image.at(pos + 2);
      }
      pos += size;
    }
    // Other system messages carry nothing and stay without effect.
    add(event);
  }
  if (pos - events_start != length && !error_skip) {
    return Failure{std::string(msg::kMidiDataError), "track " + std::to_string(track + 1) +
                                                         ": its events end at byte " + std::to_string(pos) +
                                                         ", its chunk at byte " + std::to_string(events_start + length)};
  }
  return {};
}

std::uint32_t histogram_index(double bpm) {
  const double index = bpm * 4096 + 0.5;
  if (!(index < kHistogramLast)) return kHistogramLast;
  return static_cast<std::uint32_t>(index);
}

std::int32_t frame_of(double song_time) {
  const double frame = song_time + 0.01;
  if (frame >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(frame);
}

class Merger {
 public:
  Merger(const PrepareOptions& options, const Settings& settings, MidiSong& song)
      : settings_(settings), song_(song), play_limit_(options.play_time * 60.0) {}

  void run(const std::vector<std::vector<TrackEvent>>& tracks, std::uint32_t division) {
    const std::size_t count = tracks.size();
    std::vector<std::size_t> next(count, 0);
    std::vector<std::uint64_t> countdown(count, 0);
    std::vector<bool> finished(count, false);
    std::size_t unfinished = 0;
    for (std::size_t t = 0; t < count; ++t) {
      finished[t] = tracks[t].empty();
      if (!finished[t]) {
        countdown[t] = tracks[t][0].delta;
        ++unfinished;
      }
    }
    const double ticks_to_frames = (120.0 / (4.0 * division)) * 120.0;
    while (true) {
      // Events due at this tick: one per track per pass, in track order, until a pass finds none.
      bool handled = true;
      while (handled) {
        handled = false;
        for (std::size_t t = 0; t < count; ++t) {
          if (finished[t] || countdown[t] != 0) continue;
          handle(tracks[t][next[t]]);
          handled = true;
          if (++next[t] == tracks[t].size()) {
            finished[t] = true;
            --unfinished;
          } else {
            countdown[t] = tracks[t][next[t]].delta;
          }
        }
      }
      if (unfinished == 0) break;
      // The ticks up to the next due event pass alike: the song time grows by one tick at a time
      // (added one by one, as frames depend on the sum's rounding), and the cut-off test made before
      // each step is decided by the last of them, the time only growing.
      std::uint64_t idle = std::numeric_limits<std::uint64_t>::max();
      for (std::size_t t = 0; t < count; ++t)
        if (!finished[t]) idle = std::min(idle, countdown[t]);
      const SongTimeAdvance advanced = advance_song_time(song_time_, ticks_to_frames / bpm_, idle);
      song_time_ = advanced.time;
      if (advanced.before_last > play_limit_) cut_off_silent_channels();
      for (std::size_t t = 0; t < count; ++t)
        if (!finished[t]) countdown[t] -= idle;
      tick_ += idle;
      song_.tempo_histogram[histogram_index(bpm_)] += idle;
    }
    song_.final_bpm = bpm_;
    for (int c = 0; c < 16; ++c)
      if (!volume_set_[c]) song_.channel_peak[c] = kDefaultChannelLevel;
  }

 private:
  void cut_off_silent_channels() {
    for (int c = 0; c < 16; ++c)
      if (sounding_[c] <= 0) cut_[c] = true;
  }

  void handle(const TrackEvent& e) {
    if (e.status == kTempoStatus) {
      bpm_ = 600000.0 / e.tempo() * 100.0;
      return;
    }
    if (e.status == 0) return;
    const int c = e.status & 0x0F;
    const std::uint8_t kind = e.status & 0xF0;
    const std::int64_t level = std::int64_t{volume_[c]} * volume_[c] * expression_[c] * expression_[c];
    std::int64_t note_level = 0;
    switch (kind) {
      case 0xB0:
        if (e.data1 == 7 || e.data1 == 11) {
          (e.data1 == 7 ? volume_[c] : expression_[c]) = e.data2;
          volume_set_[c] = true;
          const std::int64_t now = std::int64_t{volume_[c]} * volume_[c] * expression_[c] * expression_[c];
          song_.channel_peak[c] = std::max(song_.channel_peak[c], now);
        }
        break;
      case 0xC0:
        program_[c] = e.data1;
        break;
      case 0x80:
        --sounding_[c];
        break;
      case 0x90: {
        note_level = level;
        if (e.data2 > 0) {
          ++song_.facts.channels[c].notes_in_file;
          if (cut_[c]) {
            song_.facts.drop(c, frame_of(song_time_), kAfterPlayTime);
          }
        }
        sounding_[c] += e.data2 > 0 ? 1 : -1;
        if (c == kDrumChannel) {
          // A drum the FM drum conversion does not play (8) weighs nothing.
          if (settings_.fm_drums_conversion[e.data1] != 8) {
            song_.drum_peak = std::max(song_.drum_peak,
                                       drum_peak_weight(level, e.data2, settings_.fm_drums_volume[e.data1]));
          }
        } else {
          const std::uint32_t tone = settings_.tone_conversion[program_[c]];
          song_.melodic_peak = std::max(
              song_.melodic_peak, melodic_peak_weight(level, e.data2, settings_.tone_base_volume[program_[c]],
                                                      table_value(settings_.tone_volume, tone)));
        }
        break;
      }
      default:
        break;
    }
    if (cut_[c]) return;
    ChannelEvent kept;
    kept.frame = frame_of(song_time_);
    kept.status = kind;
    kept.data_count = static_cast<std::uint8_t>(data_bytes_of(kind));
    kept.data1 = e.data1;
    kept.data2 = kept.data_count == 2 ? e.data2 : 0;
    kept.note_level = static_cast<std::uint32_t>(note_level);
    song_.timelines[c].push_back(kept);
    song_.ticks[c].push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(tick_, 0xFFFFFFFFu)));
    if (song_time_ > play_limit_ && sounding_[c] <= 0) cut_[c] = true;
  }

  const Settings& settings_;
  MidiSong& song_;
  const double play_limit_;
  double song_time_ = 0.0;
  std::uint64_t tick_ = 0;
  double bpm_ = 120.0;
  std::array<std::int32_t, 16> volume_ = filled(100);
  std::array<std::int32_t, 16> expression_ = filled(127);
  std::array<bool, 16> volume_set_{};
  std::array<std::uint8_t, 16> program_{};
  std::array<std::int64_t, 16> sounding_{};
  std::array<bool, 16> cut_{};

  static std::array<std::int32_t, 16> filled(std::int32_t v) {
    std::array<std::int32_t, 16> a;
    a.fill(v);
    return a;
  }
};

}  // namespace

SongTimeAdvance advance_song_time(double time, double step, std::uint64_t ticks) {
  SongTimeAdvance out{time, time};
  auto one_tick = [&] {
    out.before_last = out.time;
    out.time += step;
    --ticks;
  };
  while (ticks > 0) {
    // While the time stays in one binade [2^e, 2^(e+1)), every sum rounds to a multiple of the same
    // unit, by the same amount each tick; only a tie depends on the last bit, and a tie rounds to even,
    // so from the second tick in the binade on the amount no longer changes. A run of ticks that keeps
    // a margin below the binade's end then adds exactly `run` times that amount.
    one_tick();
    if (ticks == 0) break;
    const double first = out.time;
    one_tick();
    if (ticks == 0) break;
    const double second = out.time;
    one_tick();
    if (ticks <= 1 || !(first >= std::numeric_limits<double>::min()) || !std::isfinite(out.time)) continue;
    int exponent = 0;
    std::frexp(first, &exponent);  // first lies in [2^(exponent-1), 2^exponent)
    const double binade_end = std::ldexp(1.0, exponent);
    const double unit = std::ldexp(1.0, exponent - 53);
    if (!(out.time < binade_end)) continue;
    const double amount = out.time - second;  // exact: both lie in one binade
    if (amount == 0.0) {
      // The sum no longer moves: every remaining tick leaves the time as it is.
      out.before_last = out.time;
      break;
    }
    const double room = binade_end - out.time - step - 4 * unit;
    if (!(room > 0.0)) continue;
    const double fit = std::floor(room / amount) - 2;
    if (!(fit >= 1.0)) continue;
    // The last tick is taken alone, so that it also gives the time before it.
    const auto run = static_cast<std::uint64_t>(std::min(fit, static_cast<double>(ticks - 1)));
    out.time += static_cast<double>(run) * amount;
    ticks -= run;
  }
  return out;
}

std::uint32_t MidiSong::song_tempo_x4096() const {
  if (tempo_histogram.empty()) return histogram_index(final_bpm);
  auto best = tempo_histogram.begin();
  for (auto it = tempo_histogram.begin(); it != tempo_histogram.end(); ++it)
    if (it->second > best->second) best = it;
  return best->first;
}

Result<MidiImage> read_midi_file(const std::string& path) {
  // Room for the tail is reserved with the file, so appending it never copies the image.
  Result<std::vector<std::uint8_t>> file = read_whole_file(path, kImageTail);
  if (!file.ok()) return file.failure();
  MidiImage image{std::move(file).value(), 0};
  image.file_size = image.bytes.size();
  image.bytes.resize(image.file_size + kImageTail);
  for (std::size_t k = 0; k < kImageTail; ++k) image.bytes[image.file_size + k] = static_cast<std::uint8_t>(k & 0xFF);
  return image;
}

Result<MidiSong> parse_midi(const std::vector<std::uint8_t>& bytes, std::size_t file_size,
                            const PrepareOptions& options, const Settings& settings) {
  MidiSong song;
  const Image image(bytes, file_size);

  // Header: "MThd", length 6, format 0 or 1, track count, ticks per quarter note.
  const bool header_ok = image.at(0) == 'M' && image.at(1) == 'T' && image.at(2) == 'h' && image.at(3) == 'd' &&
                         image.be32(4) == 6 && image.be16(8) <= 1;
  const std::uint32_t division = image.be16(12);
  // SMPTE timing (top bit set) and a zero division give no ticks per quarter note to work with.
  if (!header_ok) {
    return Failure{std::string(msg::kMidiFormatError), "header: not \"MThd\", length 6 and format 0 or 1"};
  }
  if (division == 0 || division >= 0x8000) {
    return Failure{std::string(msg::kMidiFormatError), "header: division " + std::to_string(division) +
                                                           (division == 0 ? "" : " is a SMPTE time code") +
                                                           ", not ticks per quarter note"};
  }
  const std::uint32_t track_count = image.be16(10);
  if (track_count > kMaxTracks) {
    return Failure{std::string(msg::kMidiOverflowChannels), "header: " + std::to_string(track_count) + " tracks"};
  }

  std::vector<std::vector<TrackEvent>> tracks(track_count);
  std::uint64_t chunk = 14;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    if (image.at(chunk) != 'M' || image.at(chunk + 1) != 'T' || image.at(chunk + 2) != 'r' ||
        image.at(chunk + 3) != 'k') {
      return Failure{std::string(msg::kMidiChunkError),
                     "track " + std::to_string(t + 1) + ": no \"MTrk\" at byte " + std::to_string(chunk)};
    }
    const std::uint32_t length = image.be32(chunk + 4);
    // Counted first, so that the track's events take exactly their room rather than up to twice it.
    std::size_t event_count = 0;
    if (const Completion counted = read_track(image, t, chunk + 8, length, options.error_skip,
                                              [&](const TrackEvent&) { ++event_count; });
        !counted.ok())
      return counted.failure();
    tracks[t].reserve(event_count);
    (void)read_track(image, t, chunk + 8, length, options.error_skip,
                     [&](const TrackEvent& e) { tracks[t].push_back(e); });
    chunk += 8 + std::uint64_t{length};
  }
  if (chunk != file_size && !options.error_skip) {
    return Failure{std::string(msg::kMidiDataLengthError), "the track chunks end at byte " + std::to_string(chunk) +
                                                               ", the file holds " + std::to_string(file_size) +
                                                               " bytes"};
  }

  // Each timeline holds at most its channel's messages: room for them all is taken at once.
  std::array<std::size_t, 16> channel_events{};
  for (const auto& events : tracks)
    for (const TrackEvent& e : events)
      if (e.status >= 0x80 && e.status < 0xF0) ++channel_events[e.status & 0x0F];
  for (int c = 0; c < 16; ++c) {
    song.timelines[c].reserve(channel_events[c]);
    song.ticks[c].reserve(channel_events[c]);
  }
  Merger(options, settings, song).run(tracks, division);
  return song;
}

}  // namespace zn::prepare
