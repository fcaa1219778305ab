// Writes FOLDER/example.mid: the example song of the demo, made here. The tune is the "Ode to Joy"
// melody (Beethoven, public domain), arranged for melody, bass, chords and drums on MIDI channel 10,
// with volume and expression controllers; about 30 seconds at 138 BPM.
//
//   make_example FOLDER
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "support/midi_fixture.h"

namespace {

constexpr int kDivision = 480;
constexpr std::uint32_t kBeat = kDivision;
constexpr int kMelody = 0, kBass = 1, kChords = 2, kDrums = 9;  // MIDI channels 1, 2, 3 and 10

struct Note {
  int pitch;
  double beats;
};

// Four bars a phrase, a phrase a line.
const std::vector<std::vector<Note>> kPhrases = {
    {{64, 1}, {64, 1}, {65, 1}, {67, 1}, {67, 1}, {65, 1}, {64, 1}, {62, 1},
     {60, 1}, {60, 1}, {62, 1}, {64, 1}, {64, 1.5}, {62, 0.5}, {62, 2}},
    {{64, 1}, {64, 1}, {65, 1}, {67, 1}, {67, 1}, {65, 1}, {64, 1}, {62, 1},
     {60, 1}, {60, 1}, {62, 1}, {64, 1}, {62, 1.5}, {60, 0.5}, {60, 2}},
    {{62, 1}, {62, 1}, {64, 1}, {60, 1}, {62, 1}, {64, 0.5}, {65, 0.5}, {64, 1}, {60, 1},
     {62, 1}, {64, 0.5}, {65, 0.5}, {64, 1}, {62, 1}, {60, 1}, {62, 1}, {55, 2}},
    {{64, 1}, {64, 1}, {65, 1}, {67, 1}, {67, 1}, {65, 1}, {64, 1}, {62, 1},
     {60, 1}, {60, 1}, {62, 1}, {64, 1}, {62, 1.5}, {60, 0.5}, {60, 2}},
};

// One chord a bar (C or G), 16 bars and the closing bar.
const std::string kChordOfBar = "CGCG" "CGCC" "GCGG" "CGCC" "C";

std::vector<int> chord_notes(char chord) {
  return chord == 'C' ? std::vector<int>{52, 55, 60} : std::vector<int>{50, 55, 59};
}
int bass_root(char chord) { return chord == 'C' ? 36 : 43; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_example FOLDER\n";
    return 2;
  }
  zn::test::MidiFile midi;
  midi.format = 1;
  midi.division = kDivision;
  midi.running_status = true;

  auto& conductor = midi.track();
  conductor.text(0, "Ode to Joy (L. van Beethoven, public domain), arranged for the example song");
  conductor.tempo(0, 60000000 / 138);

  const std::uint32_t bars = static_cast<std::uint32_t>(kChordOfBar.size());
  const std::uint32_t end = bars * 4 * kBeat;

  // Melody: flute, swelling over the last phrase.
  auto& melody = midi.track();
  melody.program(0, kMelody, 73).controller(0, kMelody, 7, 110).controller(0, kMelody, 11, 100);
  std::uint32_t tick = 0;
  for (std::size_t p = 0; p < kPhrases.size(); ++p) {
    if (p == 3) {
      for (int step = 0; step < 8; ++step) melody.controller(tick + step * kBeat, kMelody, 11, 100 + step * 3);
    }
    for (const Note& n : kPhrases[p]) {
      const auto length = static_cast<std::uint32_t>(n.beats * kBeat);
      melody.note_on(tick, kMelody, n.pitch, 96).note_off(tick + length - 24, kMelody, n.pitch);
      tick += length;
    }
  }
  melody.note_on(tick, kMelody, 60, 100).note_off(end - kBeat, kMelody, 60);

  // Bass: the chord's root on beats one and three.
  auto& bass = midi.track();
  bass.program(0, kBass, 33).controller(0, kBass, 7, 100);
  // Chords: strings, half notes.
  auto& chords = midi.track();
  chords.program(0, kChords, 48).controller(0, kChords, 7, 80).controller(0, kChords, 11, 110);
  for (std::uint32_t bar = 0; bar < bars; ++bar) {
    const char chord = kChordOfBar[bar];
    const bool last = bar + 1 == bars;
    for (std::uint32_t half = 0; half < (last ? 1u : 2u); ++half) {
      const std::uint32_t at = (bar * 4 + half * 2) * kBeat;
      const std::uint32_t length = last ? 3 * kBeat : 2 * kBeat - 30;
      bass.note_on(at, kBass, bass_root(chord), 100).note_off(at + length, kBass, bass_root(chord));
      for (int pitch : chord_notes(chord)) chords.note_on(at, kChords, pitch, 70);
      for (int pitch : chord_notes(chord)) chords.note_off(at + length, kChords, pitch);
    }
  }
  chords.controller(end - 2 * kBeat, kChords, 11, 80).controller(end - kBeat, kChords, 11, 50);

  // Drums: kick on one and three, snare on two and four, closed hi-hat on eighths, a crash to close.
  auto& drums = midi.track();
  drums.controller(0, kDrums, 7, 100);
  auto hit = [&](std::uint32_t at, int note, int velocity) {
    drums.note_on(at, kDrums, note, velocity).note_off(at + 60, kDrums, note);
  };
  for (std::uint32_t bar = 0; bar + 1 < bars; ++bar) {
    for (std::uint32_t beat = 0; beat < 4; ++beat) {
      const std::uint32_t at = (bar * 4 + beat) * kBeat;
      hit(at, beat % 2 == 0 ? 36 : 38, beat == 0 ? 110 : 90);
      hit(at, 42, 70);
      hit(at + kBeat / 2, 42, 55);
    }
  }
  hit((bars - 1) * 4 * kBeat, 36, 110);
  hit((bars - 1) * 4 * kBeat, 49, 110);

  const std::string path = std::string(argv[1]) + "/example.mid";
  const std::vector<std::uint8_t> bytes = midi.bytes();
  if (const zn::Completion written = zn::write_whole_file(path, bytes); !written.ok()) {
    std::cerr << path << ": " << written.message() << '\n';
    return 1;
  }
  std::cout << "wrote " << path << " (" << bytes.size() << " bytes)\n";
  return 0;
}
