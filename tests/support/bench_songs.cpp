#include "support/bench_songs.h"

#include <fstream>
#include <random>
#include <string>

#include "support/midi_fixture.h"

namespace zn::test {

// 120 BPM, 480 ticks a quarter note: 16 ticks a frame. Every melodic channel plays chords of one to
// four notes on eighth notes, with a rest of a bar now and then (new segments), volume and
// expression changes and pitch bends; channel 10 plays a drum pattern on sixteenths.
std::vector<std::uint8_t> dense_midi_song(int minutes) {
  constexpr std::uint32_t kEighth = 240;
  constexpr std::uint32_t kBar = 8 * kEighth;
  const std::uint32_t bars = static_cast<std::uint32_t>(minutes) * 60;  // two seconds a bar
  const int programs[16] = {0, 24, 33, 48, 56, 73, 80, 4, 71, 0, 19, 40, 88, 46, 52, 60};
  std::mt19937 rng(2024);
  zn::test::MidiFile midi;
  midi.track().tempo(0, 500000);
  for (int c = 0; c < 16; ++c) {
    auto& t = midi.track();
    if (c == 9) {
      const int drums[4] = {36, 42, 38, 42};
      for (std::uint32_t tick = 0; tick < bars * kBar; tick += kEighth / 2) {
        const int d = drums[(tick / (kEighth / 2)) % 4];
        t.note_on(tick, 9, d, 70 + static_cast<int>(rng() % 57)).note_off(tick + 60, 9, d);
      }
      continue;
    }
    t.program(0, c, programs[c]);
    for (std::uint32_t bar = 0; bar < bars; ++bar) {
      const std::uint32_t start = bar * kBar;
      if (rng() % 8 == 0) continue;  // a silent bar
      t.controller(start, c, 7, 60 + static_cast<int>(rng() % 68));
      t.controller(start, c, 11, 90 + static_cast<int>(rng() % 38));
      for (std::uint32_t tick = start; tick < start + kBar; tick += kEighth) {
        const int root = 36 + c * 2 + static_cast<int>(rng() % 12);
        const int notes = 1 + static_cast<int>(rng() % 4);
        for (int n = 0; n < notes; ++n) t.note_on(tick, c, root + 4 * n, 40 + static_cast<int>(rng() % 88));
        if (rng() % 4 == 0) t.pitch_bend(tick + 60, c, 4096 + static_cast<int>(rng() % 8192));
        for (int n = 0; n < notes; ++n) t.note_off(tick + 200, c, root + 4 * n);
      }
    }
  }
  return midi.bytes();
}

double peak_resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

}  // namespace zn::test
