#include "support/dense_song.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace zn::test {
namespace {

constexpr std::int32_t kStepTicks = 12;
constexpr std::int32_t kPhraseSteps = 32;
constexpr std::int32_t kFmKeyOffTick = 10;  // FM notes sound for ten of the step's twelve ticks

// Frequency of MIDI note n in 0.1 Hz.
std::int32_t pcm_frequency(int note) {
  return static_cast<std::int32_t>(4400.0 * std::pow(2.0, (note - 69) / 12.0));
}

// PSG tone period of MIDI note n for a 1.789772 MHz clock.
std::int32_t psg_period(int note) {
  return static_cast<std::int32_t>(111860.8 / (440.0 * std::pow(2.0, (note - 69) / 12.0)));
}

void set_pcm(convert::TickTables& t, std::int32_t row, int voice, std::int32_t frequency, std::int32_t volume_word,
             std::int32_t waveform) {
  t.pcm_tick_frames.at(row, 4 * voice) = frequency & 0xFF;
  t.pcm_tick_frames.at(row, 4 * voice + 1) = frequency >> 8;
  t.pcm_tick_frames.at(row, 4 * voice + 2) = volume_word;
  t.pcm_tick_frames.at(row, 4 * voice + 3) = waveform;
}

}  // namespace

convert::TickTables make_dense_song(std::int32_t rows, std::uint32_t seed) {
  convert::TickTables t;
  t.resize(rows);

  std::mt19937 rng(seed);
  constexpr std::array<int, 10> kScale{0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
  std::array<int, kPhraseSteps> melody{};
  std::array<int, kPhraseSteps> bass{};
  std::array<int, kPhraseSteps> volume{};
  for (int s = 0; s < kPhraseSteps; ++s) {
    melody[s] = 60 + kScale[rng() % kScale.size()];
    bass[s] = 36 + kScale[rng() % 5];
    volume[s] = 140 + static_cast<int>(rng() % 4) * 32;
  }

  for (std::int32_t row = 1; row < rows; ++row) {
    const std::int32_t step = (row - 1) / kStepTicks;
    const std::int32_t tick = (row - 1) % kStepTicks;
    const std::int32_t phrase = step / kPhraseSteps;
    const int s = step % kPhraseSteps;
    // Every fourth phrase is transposed, and every seventh changes one note.
    const int shift = phrase % 4 == 3 ? 2 : 0;
    const int note = melody[s] + shift + (phrase % 7 == 6 && s == 5 ? 3 : 0);

    // PCM voice 0: the melody, a decaying level every tick.
    const std::int32_t level = std::max(0, volume[s] - tick * 12);
    set_pcm(t, row, 0, pcm_frequency(note), level | (tick > 0 ? 0x100 : 0), 3);
    // PCM voice 1: the bass on even steps, silent on odd ones.
    if (s % 2 == 0) set_pcm(t, row, 1, pcm_frequency(bass[s] + shift), (200 - tick * 8) | (tick > 0 ? 0x100 : 0), 5);

    // PSG channel 0: a three-note arpeggio over the melody.
    const int arpeggio = note + 12 + (tick % 3) * 4;
    const std::int32_t period = psg_period(arpeggio);
    t.psg_tick_frames.at(row, 0) = period & 0xFF;
    t.psg_tick_frames.at(row, 1) = period >> 8;
    t.psg_tick_frames.at(row, 2) = std::max(0, 13 - tick);

    // FM channel 0: the bass an octave up, keyed on at the step's start and off before its end.
    if (tick == 0 && row + kFmKeyOffTick < rows) {
      const std::int32_t fnum = 172 + (bass[s] % 12) * 14;
      const std::int32_t block = (bass[s] + shift) / 12;
      t.fm_key_on_regs.at(row, 0) = ((fnum & 0xFF) << 16) | ((0x10 | (block << 1) | (fnum >> 8)) << 8) | 0x30;
      t.fm_key_off_flags.at(row + kFmKeyOffTick, 0) = 1;
    }
    if (tick > 0 && tick < kFmKeyOffTick) {
      const std::int32_t fnum = 172 + (bass[s] % 12) * 14;
      const std::int32_t block = (bass[s] + shift) / 12;
      t.fm_tick_regs.at(row, 0) = ((fnum & 0xFF) << 16) | (((block << 1) | (fnum >> 8)) << 8) | (tick / 2);
    }

    // PCM drums: bass drum on every fourth step, snare two steps later, a hi-hat at a varied pitch.
    if (tick == 0) {
      if (s % 4 == 0) {
        t.pcm_drum_hits.at(row, 0) = 1;
        t.pcm_drum_hits.at(row, 1) = 220;
        t.pcm_drum_hits.at(row, 2) = 0x80;
      } else if (s % 4 == 2) {
        t.pcm_drum_hits.at(row, 3) = 2;
        t.pcm_drum_hits.at(row, 4) = 180;
        t.pcm_drum_hits.at(row, 5) = 0x80 + (phrase % 3);
      }
    }
  }
  return t;
}

}  // namespace zn::test
