// Makes the default drum kit: 14 raw sample files (unsigned 8-bit, 128 = silence, 8000 samples per
// second), each a whole number of 256-byte pages, synthesized here from sines and seeded noise.
// Usage: make_drums OUTPUT_FOLDER.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 8000.0;
constexpr int kPage = 256;

// Seeded white noise, the same on every run.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;  // -1..1
  }

 private:
  std::uint32_t state_;
};

// A two-pole band-pass filter (constant peak gain).
class BandPass {
 public:
  BandPass(double centre, double q) {
    const double w = 2.0 * kPi * centre / kRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0_ = alpha / a0;
    a1_ = -2.0 * std::cos(w) / a0;
    a2_ = (1.0 - alpha) / a0;
  }
  double step(double x) {
    const double y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A one-pole high-pass filter: keeps the hiss of cymbals and hats.
class HighPass {
 public:
  explicit HighPass(double cutoff) : k_(std::exp(-2.0 * kPi * cutoff / kRate)) {}
  double step(double x) {
    low_ = (1.0 - k_) * x + k_ * low_;
    return x - low_;
  }

 private:
  double k_;
  double low_ = 0;
};

double seconds(int n) { return n / kRate; }

// Samples of `pages` pages from a signal in -1..1, with a short fade at the very end.
std::vector<std::uint8_t> to_bytes(const std::vector<double>& signal) {
  std::vector<std::uint8_t> out(signal.size());
  const std::size_t fade = 64;
  for (std::size_t n = 0; n < signal.size(); ++n) {
    double v = std::clamp(signal[n], -1.0, 1.0);
    if (n + fade > signal.size()) v *= static_cast<double>(signal.size() - n) / fade;
    out[n] = static_cast<std::uint8_t>(std::clamp(std::lround(128.0 + 127.0 * v), 0L, 255L));
  }
  return out;
}

std::vector<double> bass() {  // a sine falling from 150 Hz to 50 Hz, with a click
  std::vector<double> s(9 * kPage);
  double phase = 0;
  Noise noise(1);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    const double click = t < 0.004 ? noise.next() * (1.0 - t / 0.004) : 0.0;
    s[n] = 0.95 * std::sin(phase) * std::exp(-t / 0.12) + 0.5 * click;
    phase += 2.0 * kPi * (50.0 + 100.0 * std::exp(-t / 0.03)) / kRate;
  }
  return s;
}

std::vector<double> snare(std::uint32_t seed, double tone, double noise_decay, int pages) {
  std::vector<double> s(pages * kPage);
  Noise noise(seed);
  BandPass body(2500.0, 0.7);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    const double drum = std::sin(2.0 * kPi * tone * t) * std::exp(-t / 0.04);
    const double rattle = body.step(noise.next()) * 2.0 * std::exp(-t / noise_decay);
    s[n] = 0.45 * drum + 0.55 * rattle;
  }
  return s;
}

std::vector<double> metal_noise(std::uint32_t seed, double cutoff, double decay, int pages, double gain) {
  std::vector<double> s(pages * kPage);
  Noise noise(seed);
  HighPass hiss(cutoff);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    s[n] = gain * hiss.step(noise.next()) * std::exp(-t / decay);
  }
  return s;
}

std::vector<double> cymbal() {  // bright noise with a few clashing partials, long ring
  std::vector<double> s = metal_noise(5, 1500.0, 0.35, 24, 2.2);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    const double ring = std::sin(2.0 * kPi * 3150.0 * t) + std::sin(2.0 * kPi * 3710.0 * t) + std::sin(2.0 * kPi * 2530.0 * t);
    s[n] += 0.08 * ring * std::exp(-t / 0.25);
  }
  return s;
}

std::vector<double> tom() {  // a sine falling from 220 Hz to 140 Hz with a little skin noise
  std::vector<double> s(10 * kPage);
  double phase = 0;
  Noise noise(6);
  BandPass skin(800.0, 1.0);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    s[n] = 0.9 * std::sin(phase) * std::exp(-t / 0.15) + 0.4 * skin.step(noise.next()) * std::exp(-t / 0.02);
    phase += 2.0 * kPi * (140.0 + 80.0 * std::exp(-t / 0.06)) / kRate;
  }
  return s;
}

std::vector<double> tambourine() {  // jingles: high noise in three quick shakes
  std::vector<double> s(10 * kPage);
  Noise noise(7);
  BandPass jingle(3300.0, 2.0);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    double env = 0;
    for (const double start : {0.0, 0.025, 0.05}) {
      if (t >= start) env += std::exp(-(t - start) / 0.06);
    }
    s[n] = 1.6 * jingle.step(noise.next()) * env / 2.0;
  }
  return s;
}

std::vector<double> hand_clap() {  // several hands a few milliseconds apart, then the room
  std::vector<double> s(7 * kPage);
  Noise noise(8);
  BandPass hands(1200.0, 1.2);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    double env = 0;
    for (const double start : {0.0, 0.011, 0.022}) {
      if (t >= start && t < start + 0.011) env = std::exp(-(t - start) / 0.004);
    }
    if (t >= 0.033) env = std::exp(-(t - 0.033) / 0.05);
    s[n] = 2.2 * hands.step(noise.next()) * env;
  }
  return s;
}

// A short tone of a few partials (frequency ratio, amplitude) with a decay, plus a click.
std::vector<double> struck(const std::vector<std::array<double, 2>>& partials, double base, double decay, int pages,
                           std::uint32_t seed, double click) {
  std::vector<double> s(pages * kPage);
  Noise noise(seed);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    double v = 0;
    for (const auto& p : partials) v += p[1] * std::sin(2.0 * kPi * base * p[0] * t);
    s[n] = v * std::exp(-t / decay) + (t < 0.003 ? click * noise.next() : 0.0);
  }
  return s;
}

std::vector<double> high_q() {  // a synthetic blip: a fast downward chirp
  std::vector<double> s(3 * kPage);
  double phase = 0;
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = seconds(static_cast<int>(n));
    s[n] = 0.9 * std::sin(phase) * std::exp(-t / 0.04);
    phase += 2.0 * kPi * (400.0 + 2400.0 * std::exp(-t / 0.015)) / kRate;
  }
  return s;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_drums OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  struct Drum {
    const char* name;
    std::vector<double> signal;
  };
  const Drum kit[] = {
      {"Bass", bass()},
      {"Snar", snare(2, 190.0, 0.07, 9)},
      {"Hi-C", metal_noise(3, 2000.0, 0.025, 2, 2.6)},
      {"Hi-O", metal_noise(4, 1800.0, 0.16, 12, 2.2)},
      {"Cymb", cymbal()},
      {"Tom_", tom()},
      {"Tamb", tambourine()},
      {"Hand", hand_clap()},
      {"Stic", struck({{{1.0, 0.6}, {2.7, 0.4}, {5.4, 0.2}}}, 1700.0, 0.012, 2, 9, 0.8)},
      {"Hi_Q", high_q()},
      {"Cowb", struck({{{1.0, 0.5}, {1.48, 0.5}}}, 562.0, 0.08, 6, 11, 0.3)},
      {"Clav", struck({{{1.0, 0.9}, {2.76, 0.15}}}, 2500.0, 0.02, 2, 12, 0.2)},
      {"Tria", struck({{{1.0, 0.5}, {2.41, 0.25}, {4.17, 0.15}}}, 1500.0, 0.3, 16, 13, 0.0)},
      {"C_SD", snare(14, 230.0, 0.045, 6)},
  };
  for (const Drum& drum : kit) {
    if (!write_file(folder + "/" + drum.name + ".dat", to_bytes(drum.signal))) {
      std::fprintf(stderr, "make_drums: cannot write %s/%s.dat\n", folder.c_str(), drum.name);
      return 1;
    }
  }
  return 0;
}
