// Writes the songs of the golden test into FOLDER: songs made in code that reach every part of both
// programs (all part kinds, drums, bends, portamento, controllers, tempo changes, short and long notes).
// Their outputs' checksums are committed in outputs.sha256, so any change to an output byte shows.
//
//   golden_songs FOLDER
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

#include "common/file_io.h"
#include "support/bench_songs.h"
#include "support/midi_fixture.h"

namespace {

using zn::test::MidiFile;

// A minute of the benchmarks' dense song: fifteen melodic channels of chords, drums on sixteenths.
std::vector<std::uint8_t> dense() { return zn::test::dense_midi_song(1); }

// Melodies with glides, bends, modulation and tempo changes, on channels that change programs.
std::vector<std::uint8_t> glide() {
  MidiFile midi;
  midi.division = 96;
  auto& conductor = midi.track();
  conductor.tempo(0, 500000).tempo(96 * 16, 400000).tempo(96 * 40, 650000);
  std::mt19937 rng(7);
  for (int channel = 0; channel < 6; ++channel) {
    auto& track = midi.track();
    track.program(0, channel, 8 * channel + 3).controller(0, channel, 7, 70 + 10 * channel);
    if (channel % 2 == 1) track.controller(0, channel, 65, 127).controller(0, channel, 5, 20 + channel);
    track.controller(0, channel, 1, channel * 20);
    std::uint32_t tick = static_cast<std::uint32_t>(channel) * 12;
    for (int n = 0; n < 60; ++n) {
      const int note = 40 + channel * 5 + static_cast<int>(rng() % 24);
      const std::uint32_t length = 24 + 24 * static_cast<std::uint32_t>(rng() % 6);
      track.note_on(tick, channel, note, 50 + static_cast<int>(rng() % 77));
      if (n % 5 == 2) track.pitch_bend(tick + length / 2, channel, static_cast<int>(rng() % 16384));
      if (n % 7 == 3) track.controller(tick + length / 3, channel, 11, 60 + static_cast<int>(rng() % 67));
      track.note_off(tick + length, channel, note);
      tick += length + (n % 9 == 0 ? 96 : 0);
      if (n == 40) track.program(tick, channel, 8 * channel + 40);
    }
  }
  auto& drums = midi.track();
  for (std::uint32_t tick = 0; tick < 96 * 60; tick += 48) {
    const int note = 35 + static_cast<int>((tick / 48) % 47);
    drums.note_on(tick, 9, note, 100).note_off(tick + 10, 9, note);
  }
  return midi.bytes();
}

// Notes of zero to a few ticks, at 16 ticks a frame, so that one voice meets several note-ons and
// note-offs in one frame: a burst of zero-length notes at tick 0, lone short notes, grace notes,
// and short re-strikes at the end of held notes, one kind a beat in turn; re-strikes of one key on a
// second channel.
std::vector<std::uint8_t> short_notes() {
  MidiFile midi;
  midi.division = 480;
  midi.track().tempo(0, 500000);
  auto& track = midi.track();
  for (int note = 60; note < 66; ++note) track.note_on(0, 0, note, 100).note_off(0, 0, note);
  track.note_on(0, 1, 48, 90).note_off(960, 1, 48);
  for (std::uint32_t beat = 1; beat < 24; ++beat) {
    const std::uint32_t tick = beat * 480;
    const int note = 60 + static_cast<int>(beat % 12);
    switch (beat % 4) {
      case 1:  // a lone short note
        track.note_on(tick, 0, note, 100).note_off(tick + 2, 0, note);
        break;
      case 2:  // a grace note before a long one
        track.note_on(tick, 0, note, 100).note_off(tick + 2, 0, note);
        track.note_on(tick + 3, 0, note + 2, 100).note_off(tick + 400, 0, note + 2);
        break;
      case 3:  // a held note, then a short re-strike
        track.note_on(tick - 200, 0, note, 100).note_off(tick, 0, note);
        track.note_on(tick + 1, 0, note, 100).note_off(tick + 2, 0, note);
        break;
      default:  // a held note, a short re-strike, then a long one
        track.note_on(tick - 200, 0, note, 100).note_off(tick, 0, note);
        track.note_on(tick + 1, 0, note, 100).note_off(tick + 2, 0, note);
        track.note_on(tick + 3, 0, note, 100).note_off(tick + 300, 0, note);
        break;
    }
    track.note_on(tick, 1, 48, 90).note_off(tick + 1, 1, 48).note_on(tick + 2, 1, 48, 90);  // re-strike
    track.note_off(tick + 470, 1, 48);
  }
  return midi.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: golden_songs FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::pair<const char*, std::vector<std::uint8_t>> songs[] = {
      {"dense.mid", dense()}, {"glide.mid", glide()}, {"short.mid", short_notes()}};
  for (const auto& [name, bytes] : songs) {
    const zn::Completion written = zn::write_whole_file((folder / name).string(), bytes);
    if (!written.ok()) {
      std::cerr << written.message() << '\n';
      return 1;
    }
  }
  return 0;
}
