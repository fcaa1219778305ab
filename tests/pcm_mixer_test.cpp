#include "render/pcm_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "common/file_io.h"
#include "render/song_renderer.h"
#include "render/wav_file.h"
#include "support/audio_compare.h"
#include "support/midi_fixture.h"
#include "support/results.h"

namespace zn::render {
namespace {

constexpr int kSine = 0;
constexpr std::uint8_t kSineDrum = 1;    // 0.1 s of 500 Hz at the kit's rate
constexpr std::uint8_t kEmptyDrum = 2;

PcmSet test_pcm() {
  PcmSet pcm;
  pcm.slots[0].assign(seq::kWaveformCount * seq::kWaveformBytes, 0x80);
  for (int i = 0; i < 256; ++i) {
    pcm.slots[0][kSine * 256 + i] =
        static_cast<std::uint8_t>(std::lround(128 + 127 * std::sin(2 * std::numbers::pi * i / 256)));
  }
  for (int i = 0; i < 800; ++i) {
    const double phase = 2 * std::numbers::pi * 500 * i / PcmMixer::kDrumRate;
    pcm.slots[kSineDrum].push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * std::sin(phase))));
  }
  pcm.slots[kSineDrum].resize(1024, 0x80);
  return pcm;
}

StreamEvent voice(std::uint8_t v, std::uint8_t level, std::uint16_t step) {
  return {.kind = EventKind::kPcmVoice, .target = v, .value = level,
          .fields = kSetsLevel | kSetsWaveform | kSetsStep, .waveform = kSine, .step = step};
}
StreamEvent drum(std::uint8_t t, std::uint8_t volume, std::uint8_t number, std::uint8_t pitch) {
  return {.kind = EventKind::kDrumHit, .target = t, .value = volume, .drum = number, .pitch = pitch};
}

std::vector<float> render_frames(PcmMixer& mixer, int frames) {
  std::vector<float> out(frames * kSamplesPerFrame, 0.0f);
  for (int f = 0; f < frames; ++f) mixer.render(&out[f * kSamplesPerFrame], kSamplesPerFrame, true, true);
  return out;
}

double rms(std::span<const float> samples) {
  double sum = 0;
  for (const float s : samples) sum += double{s} * s;
  return std::sqrt(sum / samples.size());
}

// Seconds of the signal louder than a whisper, in 5 ms windows.
double sounding_seconds(std::span<const float> samples) {
  const auto envelope = test::rms_envelope(samples, kOutputRate / 200);
  return std::count_if(envelope.begin(), envelope.end(), [](double r) { return r > 1e-3; }) / 200.0;
}

TEST(PcmMixer, VoicePitchLevelAndBandLimit) {
  const PcmSet pcm = test_pcm();
  struct Case { std::uint8_t level; std::uint16_t step; double hz; };
  // 918 is 440 Hz by the player's own rounding: 918 / 32,768 x 15,700.
  for (const Case c : {Case{63, 918, 439.83}, Case{21, 918, 439.83}, Case{63, 2088, 1000.4}, Case{63, 8388, 4018.7}}) {
    PcmMixer mixer(pcm, 1.0f);
    mixer.set_voice(voice(3, c.level, c.step));
    mixer.key_on(1 << 3);
    const auto out = render_frames(mixer, 30);
    const auto settled = std::span<const float>(out).subspan(kSamplesPerFrame);
    const auto peak = test::peak_frequency(settled, kOutputRate, c.hz * 0.95, c.hz * 1.05);
    ASSERT_TRUE(peak) << c.step;
    EXPECT_NEAR(*peak, c.hz, c.hz * 0.001) << c.step;
    // A sine at level 63 peaks at 1/8: linear in the level.
    EXPECT_NEAR(rms(settled), c.level / 63.0 * 0.125 * 127 / 128 / std::sqrt(2.0), 0.002) << c.step;
    // The 15,700 Hz mix's images (at 15,700 Hz minus the tone and up) are gone: held samples would
    // leave them about 10 to 25 dB below the tone.
    const auto spectrum = test::mean_magnitude_spectrum(settled, 4096, 1024);
    double total = 0, above = 0;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
      total += spectrum[k] * spectrum[k];
      if (k * double{kOutputRate} / 4096 > 7850) above += spectrum[k] * spectrum[k];
    }
    EXPECT_LT(above / total, 1e-5) << c.step;
  }
}

TEST(PcmMixer, KeyOnRestartsTheWaveformAndLevelZeroIsSilent) {
  const PcmSet pcm = test_pcm();
  // One voice sounds from frame 0 and is restarted at frame 3; the other starts at frame 3: from then
  // on both play the same samples.
  PcmMixer restarted(pcm, 1.0f), fresh(pcm, 1.0f);
  restarted.set_voice(voice(0, 63, 1000));
  restarted.key_on(1);
  auto a = render_frames(restarted, 3);
  auto b = render_frames(fresh, 3);
  restarted.key_on(1);
  fresh.set_voice(voice(0, 63, 1000));
  fresh.key_on(1);
  a = render_frames(restarted, 3);
  b = render_frames(fresh, 3);
  for (std::size_t i = kSamplesPerFrame / 2; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-5) << i;

  // Level 0 (and a continuing note's bit 6 alone) is silence; the level byte's bit 6 does not change
  // the loudness.
  PcmMixer silent(pcm, 1.0f), continuing(pcm, 1.0f);
  silent.set_voice(voice(0, seq::kPcmContinuingBit, 1000));
  continuing.set_voice(voice(0, seq::kPcmContinuingBit | 63, 1000));
  EXPECT_EQ(rms(render_frames(silent, 5)), 0.0);
  EXPECT_NEAR(rms(std::span<const float>(render_frames(continuing, 5)).subspan(kSamplesPerFrame)),
              0.125 * 127 / 128 / std::sqrt(2.0), 0.002);
}

TEST(PcmMixer, DrumHits) {
  const PcmSet pcm = test_pcm();
  // The pitch byte scales the kit's rate: 0x80 plays 800 samples in 0.1 s, 0x40 at half the rate.
  struct Case { std::uint8_t pitch; double seconds; double hz; };
  for (const Case c : {Case{0x80, 0.1, 500}, Case{0x40, 0.2, 250}, Case{0xC0, 0.0667, 750}}) {
    PcmMixer mixer(pcm, 1.0f);
    mixer.hit_drum(drum(5, 63, kSineDrum, c.pitch));
    const auto out = render_frames(mixer, 20);
    EXPECT_NEAR(sounding_seconds(out), c.seconds, 0.006) << int{c.pitch};
    const auto sounding = std::span<const float>(out).first(static_cast<std::size_t>(c.seconds * kOutputRate));
    const auto peak = test::peak_frequency(sounding, kOutputRate, c.hz * 0.9, c.hz * 1.1);
    ASSERT_TRUE(peak);
    EXPECT_NEAR(*peak, c.hz, c.hz * 0.02) << int{c.pitch};
  }
  // The volume byte is linear like a voice's level, and the gain scales the drums too.
  const auto loudness = [&](std::uint8_t volume, float gain) {
    PcmMixer mixer(pcm, gain);
    mixer.hit_drum(drum(0, volume, kSineDrum, 0x80));
    return rms(std::span<const float>(render_frames(mixer, 6)).subspan(400, 3000));
  };
  EXPECT_NEAR(loudness(21, 1.0f) / loudness(63, 1.0f), 1 / 3.0, 0.01);
  EXPECT_NEAR(loudness(63, 0.5f) / loudness(63, 1.0f), 0.5, 0.01);
  EXPECT_NEAR(loudness(63, 1.0f), 0.125 * 127 / 128 / std::sqrt(2.0), 0.003);

  // A drum number with no sample, or pitch 0, sounds nothing; a new hit on a channel ends the old one.
  for (const StreamEvent hit : {drum(0, 63, 0, 0x80), drum(0, 63, kEmptyDrum, 0x80), drum(0, 63, 15, 0x80),
                                drum(0, 63, 0xFF, 0x80), drum(0, 63, kSineDrum, 0)}) {
    PcmMixer mixer(pcm, 1.0f);
    mixer.hit_drum(hit);
    EXPECT_EQ(rms(render_frames(mixer, 3)), 0.0) << int{hit.drum};
  }
  PcmMixer replaced(pcm, 1.0f);
  replaced.hit_drum(drum(2, 63, kSineDrum, 0x80));
  auto out = render_frames(replaced, 1);
  replaced.hit_drum(drum(2, 63, kEmptyDrum, 0x80));
  out = render_frames(replaced, 5);
  EXPECT_LT(sounding_seconds(out), 0.006);
}

TEST(PcmMixer, PartsAndGainFromTheHeader) {
  struct PartsCase { const char* list; Parts parts; const char* error; };
  for (const PartsCase& c : {PartsCase{"fm", {true, false, false, false}, ""},
                             PartsCase{"drums,psg", {false, true, false, true}, ""},
                             PartsCase{"fm,psg,pcm,drums", {}, ""},
                             PartsCase{"", {}, "unknown part \"\""},
                             PartsCase{"fm,", {}, "unknown part \"\""},
                             PartsCase{"FM", {}, "unknown part \"FM\""},
                             PartsCase{"fm,bass", {}, "unknown part \"bass\""}}) {
    const Result<Parts> parts = parse_parts(c.list);
    EXPECT_EQ(parts.ok(), std::string(c.error).empty()) << c.list;
    if (parts.ok()) {
      EXPECT_EQ(parts.value(), c.parts) << c.list;
    } else {
      EXPECT_EQ(parts.message().substr(0, std::string(c.error).size()), c.error) << c.list;
    }
  }
  struct GainCase { std::int32_t master; std::int32_t coefficient; float gain; };
  for (const GainCase c : {GainCase{768, 0, 1.0f}, GainCase{2048, 0, 2048 / 768.0f}, GainCase{768, 256, 0.5f},
                           GainCase{0, 0, 0.0f}, GainCase{384, 255, 0.5f * 256 / 511}}) {
    SequenceHeaderFields header;
    header.master_volume_factor = c.master;
    header.volume_coefficient = c.coefficient;
    EXPECT_FLOAT_EQ(pcm_gain(header), c.gain) << c.master << " " << c.coefficient;
  }
}

TEST(WavFile, SamplesAndHeader) {
  struct Case { float in; std::int16_t out; };
  for (const Case c : {Case{0, 0}, Case{1, 32767}, Case{-1, -32767}, Case{2.5f, 32767}, Case{-3, -32768},
                       Case{0.25f, 8192}, Case{-0.25f, -8192}}) {
    EXPECT_EQ(to_pcm16(c.in), c.out) << c.in;
  }
  const std::vector<float> samples{0.5f, -0.5f, 0.0f};
  const auto bytes = wav_bytes(samples, 1, kOutputRate);
  const test::TempDir dir;
  const std::string path = (dir.path() / "out.wav").string();
  ASSERT_EQ(test::message_of(write_whole_file(path, bytes)), "");
  const auto wave = test::read_wav(path);
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->rate, kOutputRate);
  ASSERT_EQ(wave->samples.size(), 3u);
  EXPECT_NEAR(wave->samples[0], 0.5, 1e-4);
  EXPECT_NEAR(wave->samples[1], -0.5, 1e-4);
  EXPECT_EQ(bytes.size(), 44u + 6);
  const std::vector<float> stereo{0.1f, 0.2f, 0.3f, 0.4f};
  const auto stereo_bytes = wav_bytes(stereo, 2, kOutputRate);
  EXPECT_EQ(stereo_bytes[22], 2);                       // channels
  EXPECT_EQ(stereo_bytes[32], 4);                       // bytes per frame
  EXPECT_EQ(stereo_bytes[28] | stereo_bytes[29] << 8 | stereo_bytes[30] << 16, kOutputRate * 4);
}

}  // namespace
}  // namespace zn::render
