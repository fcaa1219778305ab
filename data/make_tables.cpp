// Makes the built-in tone tables of the converter:
//   waveforms.bin  256 single-cycle waveforms x 256 unsigned samples (128 = zero line)
//   envelopes.bin  26 tone categories x 600 ticks x (waveform, pitch factor LE16, volume)
//   table_sums.h   the byte sums the converter checks the embedded copies against
// Usage: make_tables OUTPUT_FOLDER. Everything is computed here; the output depends on nothing else.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 256;
constexpr int kWaves = 256;
constexpr int kCategories = 26;
constexpr int kTicks = 600;
constexpr int kHarmonics = 24;
constexpr int kUnityPitch = 2200;

using Spectrum = std::array<double, kHarmonics + 1>;  // amplitude of harmonic k at [k]

// Tone categories and their waveform groups (first, last).
struct Group {
  int first;
  int last;
};
constexpr std::array<Group, kCategories> kGroups{{
    {1, 3},     {4, 11},    {12, 27},   {28, 33},   {34, 39},   {40, 45},   {46, 53},
    {54, 60},   {61, 68},   {69, 72},   {73, 74},   {75, 78},   {79, 86},   {87, 91},
    {92, 107},  {108, 121}, {122, 133}, {134, 148}, {149, 161}, {162, 204}, {205, 212},
    {213, 230}, {231, 231}, {232, 232}, {233, 249}, {250, 255}}};

// How each category sounds over time.
struct Shape {
  int last_tick;      // last sounding entry (599: sustains)
  int attack;         // ticks to the peak
  double start;       // volume at entry 0, as a part of the peak
  double peak;        // peak volume
  double sustain;     // level after the decay, as a part of the peak (sustaining tones)
  double decay;       // time constant of the fall after the peak, ticks
  double droop;       // slow loss over the whole sustained note, as a part of the sustain level
  double vibrato;     // depth in pitch-factor units (2200 = exact pitch)
  int vibrato_delay;  // ticks before the vibrato sets in
  double vibrato_period;
  double tremolo;     // amplitude modulation depth, as a part of the volume
  double tremolo_period;
  double scoop;       // pitch below the note at the attack, in pitch-factor units
  int attack_waves;   // waveforms of the group used for the attack (the rest for the sustain)
};

// clang-format off
constexpr std::array<Shape, kCategories> kShapes{{
    //  last atk start peak  sus   decay droop  vib dly  per  trem tper scoop att
    {599,  8, 0.30, 230, 0.86,  20, 0.10,  9, 18, 11.0, 0.00, 1.0,  6, 1},  // Violin
    {183,  1, 0.60, 250, 0.00,  55, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 0},  // Steel-str.Gt
    {188,  1, 0.70, 250, 0.00,  60, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 0},  // Piano
    {599,  6, 0.25, 215, 0.88,  15, 0.08,  6, 20, 10.0, 0.03, 10.0, 3, 1},  // Flute
    {599,  4, 0.30, 220, 0.92,  12, 0.06,  3, 30, 11.0, 0.00, 1.0,  2, 1},  // Clarinet
    {599,  4, 0.30, 220, 0.88,  12, 0.06,  6, 22, 10.0, 0.00, 1.0,  3, 1},  // Oboe
    {599,  3, 0.35, 245, 0.80,   8, 0.12,  5, 24, 10.0, 0.00, 1.0, 12, 2},  // Trumpet
    {599,  1, 0.90, 225, 1.00,   1, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 2},  // Organ
    {599, 10, 0.20, 225, 0.90,  20, 0.10,  3, 26, 12.0, 0.00, 1.0,  8, 2},  // French Horns
    {599,  1, 0.90, 235, 0.85,  25, 0.05,  0,  0,  1.0, 0.00, 1.0,  0, 1},  // Saw Wave
    {166,  1, 0.80, 245, 0.00,  40, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 0},  // Harpsichord
    {193,  1, 0.70, 235, 0.00,  80, 0.00,  0,  0,  1.0, 0.18, 11.0, 0, 0},  // Vibraphone
    {139,  1, 0.85, 250, 0.00,  45, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 0},  // Synth Bass
    {599,  7, 0.30, 225, 0.88,  18, 0.10,  5, 22, 11.0, 0.00, 1.0,  4, 1},  // Contrabass
    {599,  1, 0.90, 245, 0.82,  30, 0.12,  4, 30, 12.0, 0.00, 1.0,  0, 4},  // DistortionGt
    {599,  5, 0.40, 230, 1.00,   1, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 2},  // Church Org
    {599,  4, 0.35, 225, 0.88,  14, 0.08,  6, 18,  9.0, 0.04, 9.0,  4, 2},  // Harmonica
    {133,  1, 0.75, 245, 0.00,  38, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 0},  // Harp
    { 41,  1, 0.90, 255, 0.00,  12, 0.00,  0,  0,  1.0, 0.00, 1.0, -8, 0},  // Timpani
    {599, 16, 0.15, 220, 0.90,  25, 0.08,  7, 24, 11.0, 0.00, 1.0,  3, 6},  // Strings
    {599, 18, 0.10, 215, 0.90,  25, 0.06,  6, 24, 12.0, 0.02, 12.0, 2, 2},  // Choir Aahs
    { 56,  1, 1.00, 255, 0.00,  14, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 0},  // OrchestraHit
    {599,  0, 1.00, 255, 1.00,   1, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 1},  // Ocarina
    {599,  0, 1.00, 255, 1.00,   1, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 1},  // Square Wave
    { 68,  1, 0.85, 250, 0.00,  18, 0.00,  0,  0,  1.0, 0.00, 1.0,  0, 0},  // Shamisen
    {599, 14, 0.10, 210, 0.92,  25, 0.06,  6, 24, 12.0, 0.02, 12.0, 2, 2},  // Voice Oohs
}};
// clang-format on

// A small deterministic generator for the slight differences between sustain waveforms.
double jitter(int wave, int harmonic) {
  std::uint32_t x = static_cast<std::uint32_t>(wave) * 2654435761u ^ static_cast<std::uint32_t>(harmonic) * 40503u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return static_cast<double>(x % 2001) / 1000.0 - 1.0;  // -1..1
}

// Resonance of a formant at `centre` Hz with bandwidth `width`, for a partial at `hz`.
double formant(double hz, double centre, double width) {
  const double d = (hz - centre) / width;
  return 1.0 / (1.0 + d * d);
}

// Harmonic content of category c. `t` runs 0..1 from the attack (or the bright start of a decaying
// tone) to its late, darker state.
Spectrum spectrum(int c, double t) {
  Spectrum a{};
  for (int k = 1; k <= kHarmonics; ++k) {
    const double kk = k;
    double v = 0;
    switch (c) {
      case 0:  // Violin: bowed, saw-like with body resonances around harmonics 3 to 6
        v = (1.0 / kk) * std::exp(-0.05 * kk * (0.6 + 0.6 * t)) * (1.0 + 0.6 * formant(kk, 4.5, 1.8));
        break;
      case 19:  // Strings: the same, a little softer
        v = (1.0 / kk) * std::exp(-0.08 * kk * (0.7 + 0.5 * t)) * (1.0 + 0.4 * formant(kk, 4.0, 2.0));
        break;
      case 13:  // Contrabass: bowed and dark
        v = (1.0 / kk) * std::exp(-0.16 * kk * (0.8 + 0.4 * t)) * (1.0 + 0.5 * formant(kk, 2.5, 1.0));
        break;
      case 1:  // Steel-string guitar: plucked near the bridge, bright, darkening as it rings
        v = std::fabs(std::sin(kk * kPi * 0.18)) / std::pow(kk, 1.2) * std::exp(-t * 0.22 * kk);
        break;
      case 2:  // Piano: hammered, strong low partials, the top fades first
        v = 1.0 / std::pow(kk, 1.3) * std::exp(-(0.06 + 0.3 * t) * kk) * (k == 1 ? 1.4 : 1.0);
        break;
      case 3:  // Flute: nearly a sine, a breathy chiff at the attack
        v = k == 1 ? 1.0 : k == 2 ? 0.22 + 0.2 * (1 - t) : k == 3 ? 0.08 + 0.15 * (1 - t) : 0.1 * (1 - t) / kk;
        break;
      case 4:  // Clarinet: odd harmonics, the even ones nearly absent
        v = (k % 2 == 1 ? 1.0 / kk : 0.04 / kk) * std::exp(-(0.05 + 0.05 * t) * kk);
        break;
      case 5:  // Oboe: nasal, the second to fifth harmonics above the fundamental
        v = (0.45 * formant(kk, 1.0, 0.4) + formant(kk, 3.2, 1.6)) * std::exp(-(0.12 + 0.04 * t) * kk);
        break;
      case 6:  // Trumpet: brassy, brightest just after the attack
        v = std::pow(kk, -0.7) * std::exp(-(0.10 + 0.25 * std::fabs(t - 0.3)) * kk);
        break;
      case 7:  // Organ: stacked drawbar harmonics 1, 2, 3, 4, 6 and 8 (a click of the 3rd at the attack)
        v = k == 1 ? 1.0 : k == 2 ? 0.7 : k == 3 ? 0.5 + 0.4 * (1 - t) : k == 4 ? 0.5 : k == 6 ? 0.3 : k == 8 ? 0.25 : 0.0;
        break;
      case 15:  // Church organ: principal chorus with mixtures
        v = k == 1 ? 1.0 : k == 2 ? 0.8 : k == 3 ? 0.55 : k == 4 ? 0.6 : k == 5 ? 0.2 : k == 6 ? 0.4
            : k == 8 ? 0.35 : k == 10 ? 0.15 : k == 12 ? 0.25 : k == 16 ? 0.2 : 0.0;
        v *= 1.0 - 0.25 * t * (kk > 4 ? 1.0 : 0.0);
        break;
      case 8:  // French horns: mellow brass, few upper harmonics
        v = std::exp(-0.45 * (kk - 1) * (1.1 - 0.3 * t)) * (k == 2 ? 1.2 : 1.0);
        break;
      case 9:  // Saw wave, with a filter closing slightly
        v = (1.0 / kk) * (1.0 / (1.0 + std::pow(kk / (24.0 - 12.0 * t), 4.0)));
        break;
      case 10:  // Harpsichord: plucked, thin and bright
        v = std::fabs(std::sin(kk * kPi * 0.12)) / std::pow(kk, 0.7) * std::exp(-t * 0.1 * kk);
        break;
      case 11:  // Vibraphone: a sine with a ringing fourth partial at the strike
        v = k == 1 ? 1.0 : k == 4 ? 0.45 * (1 - t) : k == 10 ? 0.15 * (1 - t) * (1 - t) : 0.0;
        break;
      case 12: {  // Synth bass: saw through a resonant low-pass that closes
        const double cutoff = 14.0 - 11.0 * t;
        v = (1.0 / kk) / (1.0 + std::pow(kk / cutoff, 4.0)) * (1.0 + 1.5 * formant(kk, cutoff, 1.2));
        break;
      }
      case 14:  // Distortion guitar: a bright pluck, clipped afterwards
        v = (1.0 / kk) * std::exp(-(0.05 + 0.1 * t) * kk);
        break;
      case 16:  // Harmonica: a free reed, bright with strong second and third harmonics
        v = (k <= 3 ? 1.0 - 0.15 * (kk - 1) : 0.9 / std::pow(kk - 1.5, 1.2)) * std::exp(-0.04 * t * kk);
        break;
      case 17:  // Harp: plucked in the middle (odd harmonics), soft and darkening
        v = std::fabs(std::sin(kk * kPi * 0.45)) / (kk * kk) * std::exp(-t * 0.15 * kk);
        break;
      case 18:  // Timpani: a low thump, the upper partials gone at once
        v = k == 1 ? 1.0 : k == 2 ? 0.55 * (1 - 0.5 * t) : k == 3 ? 0.35 * (1 - t) : k <= 6 ? 0.15 * (1 - t) * (1 - t) : 0.0;
        break;
      case 20: {  // Choir "aah": vowel formants near 700 Hz and 1150 Hz on a 220 Hz voice
        const double hz = 220.0 * kk;
        v = (1.0 / kk) * (0.3 + 3.0 * formant(hz, 700, 130) + 2.0 * formant(hz, 1150, 160) + 0.6 * formant(hz, 2600, 250));
        v *= 1.0 - 0.15 * t;
        break;
      }
      case 25: {  // Voice "ooh": a low first formant, almost no upper energy
        const double hz = 220.0 * kk;
        v = (1.0 / kk) * (0.4 + 2.5 * formant(hz, 320, 90) + 0.6 * formant(hz, 870, 120));
        break;
      }
      case 21:  // Orchestra hit: brass and strings together, very bright, dying fast
        v = std::pow(kk, -0.55) * std::exp(-t * 0.2 * kk) * (k % 3 == 0 ? 1.3 : 1.0);
        break;
      case 24:  // Shamisen: a buzzing pluck, upper harmonics strong at first
        v = std::pow(kk, -0.8) * (1.0 + 0.8 * formant(kk, 9.0, 3.0)) * std::exp(-t * 0.25 * kk);
        break;
      default:
        v = k == 1 ? 1.0 : 0.0;
    }
    a[k] = v;
  }
  return a;
}

// One waveform from a spectrum. Sine phases start every cycle on the zero line; the sign of each
// harmonic is chosen so the slopes nearly cancel at the cycle's start, so the cycle also ends near
// the zero line and a looping player hears no click. `drive` above 0 clips it softly.
std::array<std::uint8_t, kSamples> render(const Spectrum& a, double drive) {
  std::array<int, kHarmonics + 1> order{};
  for (int k = 0; k <= kHarmonics; ++k) order[k] = k;
  std::stable_sort(order.begin() + 2, order.end(), [&a](int p, int q) { return p * a[p] > q * a[q]; });
  std::array<double, kHarmonics + 1> sign{};
  double slope = a[1];
  sign[1] = 1.0;
  for (int n = 2; n <= kHarmonics; ++n) {
    const int k = order[n];
    sign[k] = slope > 0 ? -1.0 : 1.0;
    slope += sign[k] * k * a[k];
  }
  std::array<double, kSamples> x{};
  for (int s = 0; s < kSamples; ++s) {
    double v = 0;
    for (int k = 1; k <= kHarmonics; ++k) v += sign[k] * a[k] * std::sin(2.0 * kPi * k * s / kSamples);
    x[s] = v;
  }
  auto normalise = [&x] {
    double m = 0;
    for (const double v : x) m = std::max(m, std::fabs(v));
    for (double& v : x) v /= m;
  };
  normalise();
  if (drive > 0) {
    for (double& v : x) v = std::tanh(drive * v);
    normalise();
  }
  std::array<std::uint8_t, kSamples> out{};
  for (int s = 0; s < kSamples; ++s) out[s] = static_cast<std::uint8_t>(std::lround(128.0 + 120.0 * x[s]));
  return out;
}

// The ocarina row: a triangle from 130 in steps of 3, clipped at 255 and at 1, each half the other
// half turned upside down.
std::array<std::uint8_t, kSamples> ocarina() {
  std::array<std::uint8_t, kSamples> out{};
  for (int s = 0; s < 128; ++s) {
    const int rise = s < 64 ? s : 127 - s;
    const int v = std::min(130 + 3 * rise, 255);
    out[s] = static_cast<std::uint8_t>(v);
    out[255 - s] = static_cast<std::uint8_t>(256 - v);
  }
  return out;
}

int category_of_wave(int w) {
  for (int c = 0; c < kCategories; ++c) {
    if (w >= kGroups[c].first && w <= kGroups[c].last) return c;
  }
  return -1;
}

bool sustains(int c) { return kShapes[c].last_tick == kTicks - 1; }

std::vector<std::uint8_t> make_waveforms() {
  std::vector<std::uint8_t> table(kWaves * kSamples);
  for (int w = 0; w < kWaves; ++w) {
    std::array<std::uint8_t, kSamples> row{};
    const int c = category_of_wave(w);
    if (w == 231) {
      row = ocarina();
    } else if (w == 232) {
      for (int s = 0; s < kSamples; ++s) row[s] = s < 128 ? 255 : 0;
    } else if (c < 0) {
      row = render(spectrum(-1, 0), 0);  // waveform 0, used by no category: a sine
    } else {
      const Group g = kGroups[c];
      const int n = g.last - g.first + 1;
      const int j = w - g.first;
      const int attack = kShapes[c].attack_waves;
      double t = 0;
      bool variant = false;
      if (!sustains(c)) {
        t = n > 1 ? static_cast<double>(j) / (n - 1) : 0.0;
      } else if (j < attack) {
        t = static_cast<double>(j) / attack * 0.5;
      } else {
        t = 0.5 + 0.5 * static_cast<double>(j - attack) / std::max(1, n - attack);
        variant = true;
      }
      Spectrum a = spectrum(c, t);
      if (variant) {
        // Sustain waveforms differ slightly, like a bow or breath that never repeats exactly.
        for (int k = 2; k <= kHarmonics; ++k) a[k] *= 1.0 + 0.12 * jitter(w, k);
      }
      const double drive = c == 14 ? 5.0 - 2.0 * t : c == 16 ? 1.2 : c == 24 ? 1.5 * (1 - t) : 0.0;
      row = render(a, drive);
    }
    std::copy(row.begin(), row.end(), table.begin() + static_cast<std::ptrdiff_t>(w) * kSamples);
  }
  return table;
}

// Volume of category c at tick i (0..255, and above 0 through the last sounding entry).
int volume(int c, int i) {
  const Shape& s = kShapes[c];
  if (i > s.last_tick) return 0;
  double v = 0;
  if (i < s.attack) {
    const double x = static_cast<double>(i) / s.attack;
    v = s.peak * (s.start + (1.0 - s.start) * (1.0 - (1.0 - x) * (1.0 - x)));
  } else {
    const double after = i - s.attack;
    const double level = s.sustain + (1.0 - s.sustain) * std::exp(-after / s.decay);
    const double droop = 1.0 - s.droop * after / kTicks;
    v = s.peak * level * droop;
  }
  if (s.tremolo > 0) v *= 1.0 - s.tremolo * 0.5 * (1.0 - std::cos(2.0 * kPi * i / s.tremolo_period));
  if (!sustains(c)) {
    // Fade the last ticks so a decaying tone ends without a click.
    const double left = s.last_tick + 1 - i;
    v *= std::min(1.0, left / 24.0);
  }
  return std::clamp(static_cast<int>(std::lround(v)), 1, 255);
}

int pitch(int c, int i) {
  const Shape& s = kShapes[c];
  double p = kUnityPitch;
  if (s.scoop != 0) p -= s.scoop * std::exp(-i / 3.0);
  if (s.vibrato > 0 && i > s.vibrato_delay) {
    const double ramp = std::min(1.0, (i - s.vibrato_delay) / 30.0);
    p += s.vibrato * ramp * std::sin(2.0 * kPi * (i - s.vibrato_delay) / s.vibrato_period);
  }
  return static_cast<int>(std::lround(p));
}

// Waveform of category c at tick i: the attack waveforms in turn, then the sustain waveforms
// sweeping back and forth; a decaying tone moves through its group as it fades.
int waveform(int c, int i) {
  const Group g = kGroups[c];
  const int n = g.last - g.first + 1;
  if (n == 1) return g.first;
  const Shape& s = kShapes[c];
  if (!sustains(c)) {
    const double progress = std::min(1.0, static_cast<double>(i) / s.last_tick);
    return g.first + static_cast<int>(std::pow(progress, 0.7) * (n - 1) + 0.5);
  }
  const int attack = s.attack_waves;
  const int attack_ticks = std::max(s.attack, 1) * 2;
  if (i < attack_ticks) return g.first + std::min(attack - 1, i * attack / attack_ticks);
  const int sustain_count = n - attack;
  if (sustain_count == 1) return g.first + attack;
  const int step = (i - attack_ticks) / 6;
  const int period = 2 * (sustain_count - 1);
  const int at = step % period;
  return g.first + attack + (at < sustain_count ? at : period - at);
}

std::vector<std::uint8_t> make_envelopes() {
  std::vector<std::uint8_t> table;
  table.reserve(kCategories * kTicks * 4);
  for (int c = 0; c < kCategories; ++c) {
    for (int i = 0; i < kTicks; ++i) {
      const int p = pitch(c, i);
      table.push_back(static_cast<std::uint8_t>(waveform(c, i)));
      table.push_back(static_cast<std::uint8_t>(p & 0xFF));
      table.push_back(static_cast<std::uint8_t>(p >> 8));
      table.push_back(static_cast<std::uint8_t>(volume(c, i)));
    }
  }
  return table;
}

std::uint64_t byte_sum(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  return sum;
}

bool write_file(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tables OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const auto waves = make_waveforms();
  const auto envelopes = make_envelopes();
  const std::string sums = "#pragma once\n"
                           "// Generated by make_tables together with waveforms.bin and envelopes.bin; do not edit.\n"
                           "#include <cstdint>\n\n"
                           "namespace zn::data {\n\n"
                           "inline constexpr std::uint64_t kWaveformByteSum = " + std::to_string(byte_sum(waves)) + ";\n"
                           "inline constexpr std::uint64_t kEnvelopeByteSum = " + std::to_string(byte_sum(envelopes)) + ";\n\n"
                           "}  // namespace zn::data\n";
  if (!write_file(folder + "/waveforms.bin", waves.data(), waves.size()) ||
      !write_file(folder + "/envelopes.bin", envelopes.data(), envelopes.size()) ||
      !write_file(folder + "/table_sums.h", sums.data(), sums.size())) {
    std::fprintf(stderr, "make_tables: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
