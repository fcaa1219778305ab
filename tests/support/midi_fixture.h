#pragma once
// A small Standard MIDI File writer for tests and benches: tracks of events by absolute tick, written
// as format 0 or 1 with any division, with or without running status.
//
//   zn::test::MidiFile midi;                 // format 1, division 480, running status off
//   midi.track().tempo(0, 500000).note_on(0, 0, 60, 100).note_off(480, 0, 60);
//   const std::string path = zn::test::write_temp_file("song.mid", midi.bytes());
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zn::test {

// Variable-length number: seven bits per byte, most significant group first.
std::vector<std::uint8_t> vlq(std::uint32_t value);

class MidiTrack {
 public:
  // Channels are 0..15 (MIDI channel 10 is 9).
  MidiTrack& note_on(std::uint32_t tick, int channel, int note, int velocity);
  MidiTrack& note_off(std::uint32_t tick, int channel, int note, int velocity = 64);
  MidiTrack& controller(std::uint32_t tick, int channel, int number, int value);
  MidiTrack& program(std::uint32_t tick, int channel, int program);
  MidiTrack& pitch_bend(std::uint32_t tick, int channel, int value);  // 0..16383, 8192 = centre
  // Any channel message: status byte 0x80..0xEF and its data bytes (running status applies).
  MidiTrack& channel_event(std::uint32_t tick, std::vector<std::uint8_t> status_and_data);
  MidiTrack& tempo(std::uint32_t tick, std::uint32_t microseconds_per_quarter);
  MidiTrack& text(std::uint32_t tick, std::string_view text);  // meta type 1
  MidiTrack& meta(std::uint32_t tick, std::uint8_t type, std::vector<std::uint8_t> data);
  // F0, the length of `data` as a variable-length number, then `data` (which normally ends in F7).
  MidiTrack& sysex(std::uint32_t tick, std::vector<std::uint8_t> data);
  // Bytes written as they are after the delta time; the next channel event writes its status again.
  MidiTrack& raw(std::uint32_t tick, std::vector<std::uint8_t> bytes);

  // Events are written in tick order; events of one tick keep the order they were added in.
  struct Event {
    enum Kind { kChannel, kOther, kRaw } kind;
    std::uint32_t tick;
    std::vector<std::uint8_t> bytes;  // status first, except for raw bytes
  };
  const std::vector<Event>& events() const { return events_; }

 private:
  MidiTrack& add(Event::Kind kind, std::uint32_t tick, std::vector<std::uint8_t> bytes);
  std::vector<Event> events_;
};

struct MidiFile {
  int format = 1;
  int division = 480;
  // With running status on, a channel event with the status of the previous channel event omits
  // its status byte; meta and system-exclusive events between them do not interrupt it.
  bool running_status = false;
  // Ends every track with an end-of-track meta event at its last tick.
  bool end_of_track = true;
  std::vector<MidiTrack> tracks;

  MidiTrack& track();  // appends a new track and returns it
  std::vector<std::uint8_t> bytes() const;
};

// Writes `bytes` as `name` inside a folder of this process under the system's temporary folder and
// returns the file's path.
std::string write_temp_file(const std::string& name, std::span<const std::uint8_t> bytes);
std::string write_temp_file(const std::string& name, std::string_view text);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file inside the folder and returns its path.
  std::string write(const std::string& name, std::span<const std::uint8_t> bytes) const;
  std::string write(const std::string& name, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace zn::test
