#pragma once
// Reads a Standard MIDI File and merges its tracks into one timeline per MIDI channel, in frames of
// 1/60 s, with the tempo histogram and the loudness peaks.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/result.h"
#include "prepare/prepare_options.h"
#include "prepare/settings.h"
#include "prepare/song_facts.h"

namespace zn::prepare {

// One channel event kept in a timeline (twelve bytes: a long song holds millions).
struct ChannelEvent {
  std::int32_t frame = 0;       // integer part of (song time + 0.01)
  std::uint8_t status = 0;      // high nibble only: 0x80, 0x90, ... 0xE0
  std::uint8_t data_count = 0;  // 1 or 2
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  // 0x90 only: volume^2 x expression^2 at the note; both are data bytes, so at most 127^4 < 2^32.
  std::uint32_t note_level = 0;
};

struct MidiSong {
  std::array<std::vector<ChannelEvent>, 16> timelines;
  // The MIDI tick of every timeline event, index for index (ticks past 2^32 - 1 read as that): only
  // to say where a refused song went wrong.
  std::array<std::vector<std::uint32_t>, 16> ticks;
  // Largest volume^2 x expression^2 seen at a controller 7 or 11 of the channel. A channel that never
  // receives either controller takes the level of its default controllers, 100^2 x 127^2.
  std::array<std::int64_t, 16> channel_peak{};
  std::int64_t melodic_peak = 1;
  std::int64_t drum_peak = 1;
  // Counters indexed by BPM x 4096 rounded (clamped to 0xFFFFF), one per MIDI tick of the song.
  std::map<std::uint32_t, std::uint64_t> tempo_histogram;
  // The tempo in force when the merge ended (BPM), for a song with an empty histogram.
  double final_bpm = 120.0;
  // The note-ons of the file and those the play time cut off.
  SongFacts facts;

  // The header's song tempo: the most frequent histogram index (lowest on ties), or the final
  // tempo x 4096 rounded when the histogram is empty.
  std::uint32_t song_tempo_x4096() const;
};

// The song time after `ticks` more ticks of `step` frames each, added one by one as doubles, and the
// time before the last of them (`time` itself when `ticks` is 0). Runs of ticks that all add the same
// amount are taken at once, so a delta time of billions of ticks costs no more than a short one.
struct SongTimeAdvance {
  double time = 0.0;
  double before_last = 0.0;
};
SongTimeAdvance advance_song_time(double time, double step, std::uint64_t ticks);

// The bytes after a file's end read as k mod 256 for the k-th byte past it.
inline constexpr std::size_t kImageTail = 65536;

// A MIDI file as the reader takes it.
struct MidiImage {
  std::vector<std::uint8_t> bytes;  // the file's bytes followed by 65,536 bytes k mod 256
  std::size_t file_size = 0;
};

// Reads the MIDI file whole. A failure is a file message.
Result<MidiImage> read_midi_file(const std::string& path);

// Checks the header and tracks and merges them. A failure is the first MIDI message, with where the
// data is wrong ("track 2, tick 480: ..."); the reader refuses before it merges, so a refused file
// has no facts yet. Reading that runs past the file's end reads the tail, also where `image` holds
// less of it.
Result<MidiSong> parse_midi(const std::vector<std::uint8_t>& image, std::size_t file_size,
                            const PrepareOptions& options, const Settings& settings);

}  // namespace zn::prepare
