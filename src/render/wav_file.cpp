#include "render/wav_file.h"

#include <algorithm>
#include <cmath>

namespace zn::render {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::int16_t to_pcm16(float sample) {
  const float scaled = std::nearbyint(sample * 32767.0f);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

std::vector<std::uint8_t> wav_header(std::size_t sample_count, int channels, int rate) {
  constexpr std::uint32_t kBytesPerSample = 2;
  const auto data_bytes = static_cast<std::uint32_t>(sample_count * kBytesPerSample);
  std::vector<std::uint8_t> out;
  put_tag(out, "RIFF");
  put32(out, 36 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<std::uint32_t>(channels));
  put32(out, static_cast<std::uint32_t>(rate));
  put32(out, static_cast<std::uint32_t>(rate * channels) * kBytesPerSample);
  put16(out, static_cast<std::uint32_t>(channels) * kBytesPerSample);
  put16(out, 16);
  put_tag(out, "data");
  put32(out, data_bytes);
  return out;
}

void append_pcm16(std::vector<std::uint8_t>& out, std::span<const float> samples) {
  for (const float sample : samples) put16(out, static_cast<std::uint16_t>(to_pcm16(sample)));
}

std::vector<std::uint8_t> wav_bytes(std::span<const float> samples, int channels, int rate) {
  std::vector<std::uint8_t> out = wav_header(samples.size(), channels, rate);
  out.reserve(out.size() + 2 * samples.size());
  append_pcm16(out, samples);
  return out;
}

}  // namespace zn::render
