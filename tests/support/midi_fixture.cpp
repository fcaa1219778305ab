#include "support/midi_fixture.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace zn::test {

std::vector<std::uint8_t> vlq(std::uint32_t value) {
  std::vector<std::uint8_t> groups{static_cast<std::uint8_t>(value & 0x7F)};
  while ((value >>= 7) != 0) groups.push_back(static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  std::reverse(groups.begin(), groups.end());
  return groups;
}

namespace {

std::uint8_t byte(int value) { return static_cast<std::uint8_t>(value); }

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(byte((value >> shift) & 0xFF));
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> track_body(const MidiTrack& track, bool running_status, bool end_of_track) {
  std::vector<MidiTrack::Event> events = track.events();
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.tick < b.tick; });
  std::vector<std::uint8_t> out;
  std::uint32_t tick = 0;
  int status = -1;  // the channel status in effect, -1 = none
  for (const auto& e : events) {
    append(out, vlq(e.tick - tick));
    tick = e.tick;
    switch (e.kind) {
      case MidiTrack::Event::kChannel:
        if (running_status && e.bytes[0] == status) {
          out.insert(out.end(), e.bytes.begin() + 1, e.bytes.end());
        } else {
          append(out, e.bytes);
        }
        status = e.bytes[0];
        break;
      case MidiTrack::Event::kOther:
        append(out, e.bytes);
        break;
      case MidiTrack::Event::kRaw:
        append(out, e.bytes);
        status = -1;
        break;
    }
  }
  if (end_of_track) append(out, {0x00, 0xFF, 0x2F, 0x00});
  return out;
}

}  // namespace

MidiTrack& MidiTrack::add(Event::Kind kind, std::uint32_t tick, std::vector<std::uint8_t> bytes) {
  events_.push_back(Event{kind, tick, std::move(bytes)});
  return *this;
}

MidiTrack& MidiTrack::note_on(std::uint32_t tick, int channel, int note, int velocity) {
  return channel_event(tick, {byte(0x90 | channel), byte(note), byte(velocity)});
}
MidiTrack& MidiTrack::note_off(std::uint32_t tick, int channel, int note, int velocity) {
  return channel_event(tick, {byte(0x80 | channel), byte(note), byte(velocity)});
}
MidiTrack& MidiTrack::controller(std::uint32_t tick, int channel, int number, int value) {
  return channel_event(tick, {byte(0xB0 | channel), byte(number), byte(value)});
}
MidiTrack& MidiTrack::program(std::uint32_t tick, int channel, int program) {
  return channel_event(tick, {byte(0xC0 | channel), byte(program)});
}
MidiTrack& MidiTrack::pitch_bend(std::uint32_t tick, int channel, int value) {
  return channel_event(tick, {byte(0xE0 | channel), byte(value & 0x7F), byte((value >> 7) & 0x7F)});
}
MidiTrack& MidiTrack::channel_event(std::uint32_t tick, std::vector<std::uint8_t> status_and_data) {
  if (status_and_data.empty() || status_and_data[0] < 0x80 || status_and_data[0] >= 0xF0)
    throw std::invalid_argument("channel_event needs a channel status byte");
  return add(Event::kChannel, tick, std::move(status_and_data));
}

MidiTrack& MidiTrack::tempo(std::uint32_t tick, std::uint32_t microseconds_per_quarter) {
  return meta(tick, 0x51,
              {byte(microseconds_per_quarter >> 16), byte(microseconds_per_quarter >> 8),
               byte(microseconds_per_quarter)});
}
MidiTrack& MidiTrack::text(std::uint32_t tick, std::string_view text) {
  return meta(tick, 0x01, std::vector<std::uint8_t>(text.begin(), text.end()));
}
MidiTrack& MidiTrack::meta(std::uint32_t tick, std::uint8_t type, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> bytes{0xFF, type};
  append(bytes, vlq(static_cast<std::uint32_t>(data.size())));
  append(bytes, data);
  return add(Event::kOther, tick, std::move(bytes));
}
MidiTrack& MidiTrack::sysex(std::uint32_t tick, std::vector<std::uint8_t> data) {
  std::vector<std::uint8_t> bytes{0xF0};
  append(bytes, vlq(static_cast<std::uint32_t>(data.size())));
  append(bytes, data);
  return add(Event::kOther, tick, std::move(bytes));
}
MidiTrack& MidiTrack::raw(std::uint32_t tick, std::vector<std::uint8_t> bytes) {
  return add(Event::kRaw, tick, std::move(bytes));
}

MidiTrack& MidiFile::track() { return tracks.emplace_back(); }

std::vector<std::uint8_t> MidiFile::bytes() const {
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  out.push_back(byte(format >> 8));
  out.push_back(byte(format));
  out.push_back(byte(tracks.size() >> 8));
  out.push_back(byte(tracks.size()));
  out.push_back(byte(division >> 8));
  out.push_back(byte(division));
  for (const auto& track : tracks) {
    const auto body = track_body(track, running_status, end_of_track);
    append(out, {'M', 'T', 'r', 'k'});
    put32(out, static_cast<std::uint32_t>(body.size()));
    append(out, body);
  }
  return out;
}

namespace {

std::filesystem::path unique_temp_folder() {
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         ("zn_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
}

std::string write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string write_temp_file(const std::string& name, std::span<const std::uint8_t> bytes) {
  static const std::filesystem::path folder = unique_temp_folder();
  return write_file(folder / name, bytes);
}
std::string write_temp_file(const std::string& name, std::string_view text) {
  return write_temp_file(name, as_bytes(text));
}

TempDir::TempDir() : path_(unique_temp_folder()) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
std::string TempDir::write(const std::string& name, std::span<const std::uint8_t> bytes) const {
  return write_file(path_ / name, bytes);
}
std::string TempDir::write(const std::string& name, std::string_view text) const {
  return write_file(path_ / name, as_bytes(text));
}

}  // namespace zn::test
