#include <gtest/gtest.h>

#include <cmath>

#include "convert/pitch_volume.h"

namespace {

using namespace zn::convert;

TEST(PitchVolume, LoglevelThresholds) {
  // {x, level}: each level's first volume, and the one just below it.
  const int cases[][2] = {{-5, 0},   {0, 0},    {1, 0},    {2, 2},    {3, 3},    {4, 4},
                          {5, 4},    {6, 5},    {7, 5},    {8, 6},    {11, 6},   {12, 7},
                          {15, 7},   {16, 8},   {22, 8},   {23, 9},   {31, 9},   {32, 10},
                          {45, 10},  {46, 11},  {63, 11},  {64, 12},  {90, 12},  {91, 13},
                          {127, 13}, {128, 14}, {181, 14}, {182, 15}, {255, 15}};
  for (const auto& c : cases) EXPECT_EQ(loglevel(c[0]), c[1]) << "x = " << c[0];
  // Level 1 never occurs: 2 already reaches 2 because the base is a little below the root of 2.
  for (int x = 0; x < 256; ++x) EXPECT_NE(loglevel(x), 1) << x;
  EXPECT_EQ(attenuation(255), 0);
  EXPECT_EQ(attenuation(0), 15);
}

TEST(PitchVolume, FmRegisterWords) {
  struct Case { int note; int fnumber; int block; };
  const Case cases[] = {{69, 290, 4}, {60, 344, 3}, {0, 86, 0},    {114, 487, 7},
                        {115, 511, 7}, {120, 511, 7}, {127, 511, 7}};
  for (const auto& c : cases) {
    const std::int32_t word = fm_register_word(note_hz(c.note), 0x3A);
    const int n = ((word >> 16) & 0xFF) | (((word >> 8) & 1) << 8);
    EXPECT_EQ(n, c.fnumber) << "note " << c.note;
    EXPECT_EQ((word >> 9) & 7, c.block) << "note " << c.note;
    EXPECT_EQ((word >> 8) & 0x10, 0x10) << "key bit, note " << c.note;
    EXPECT_EQ(word & 0xFF, 0x3A);
  }
  // Note 69: top byte 0x22 (register 0x10+s), middle byte 0x19 (register 0x20+s).
  EXPECT_EQ(fm_register_word(440.0, 0), 0x221900);
}

TEST(PitchVolume, NoteFrequenciesAndPsgPeriods) {
  struct Case { int note; int pitch; std::int32_t tenths; std::int32_t period; };
  const Case cases[] = {{69, 2200, 4400, 254},   {0, 2200, 81, 13810}, {127, 2200, 125438, 9},
                        {69, 2100, 4200, 266},   {69, 0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(note_tenths(c.note, c.pitch), c.tenths) << "note " << c.note << " pitch " << c.pitch;
    EXPECT_EQ(psg_period(c.tenths), c.period) << "tenths " << c.tenths;
  }
  EXPECT_DOUBLE_EQ(note_hz(69), 440.0);
  // Without fluctuation the PCM frequency is ten times the note frequency, truncated.
  for (int n = 0; n < 128; ++n) EXPECT_EQ(note_tenths(n, kUnityPitch), static_cast<int>(note_hz(n) * 10)) << n;
}

TEST(PitchVolume, BendFactor) {
  EXPECT_EQ(bend_factor(2, 8192), 1.0);
  EXPECT_EQ(bend_factor(12, 64 * 128), 1.0);
  const double up = bend_factor(2, 16383);  // almost a whole tone up
  EXPECT_LT(up, std::pow(2.0, 2.0 / 12));
  EXPECT_GT(up, std::pow(2.0, 1.99 / 12));
  EXPECT_DOUBLE_EQ(bend_factor(2, 0), 1.0 / std::pow(2.0, 2.0 / 12));
  // Three successive powers, not one: an octave down from 440 Hz lands just below 220 Hz, and the
  // truncated tenths are 2199, where 2^(range x b / 12) would give 2200.
  EXPECT_EQ(truncate_i32(4400 * bend_factor(12, 0)), 2199);
  EXPECT_EQ(truncate_i32(4400 * bend_factor(24, 4096)), 2199);
}

TEST(PitchVolume, Portamento) {
  const int steps[][2] = {{0, 6400}, {15, 400}, {255, 25}, {1, 3200}};
  for (const auto& s : steps) EXPECT_EQ(portamento_step(s[0]), s[1]) << "t = " << s[0];

  const std::int32_t fa = note_hz_x10000(60), fb = note_hz_x10000(72);
  EXPECT_EQ(fa, 2616255);
  EXPECT_EQ(fb, 5232511);
  EXPECT_NEAR(portamento_hz(1, fa, fb), fa / 10000.0, 1e-9);
  EXPECT_NEAR(portamento_hz(1501, fa, fb), fa / 10000.0 * std::sqrt(2.0), 1e-3);  // halfway: half an octave
  EXPECT_NEAR(portamento_hz(3001, fa, fb), fb / 10000.0, 1e-9);
  // The glide is (lb - la) / 3000 first, then times (K - 1): halfway down six octaves lands a hair
  // below the note three octaves down, and its tenths truncate one lower than (lb - la) x (K - 1) / 3000
  // would give.
  const int halfway[][3] = {{81, 9, 1099}, {93, 21, 2199}};  // {source, target, tenths at K = 1501}
  for (const auto& h : halfway)
    EXPECT_EQ(truncate_i32(portamento_hz(1501, note_hz_x10000(h[0]), note_hz_x10000(h[1])) * 10), h[2])
        << h[0] << " -> " << h[1];
}

TEST(PitchVolume, TruncationStaysInRange) {
  EXPECT_EQ(truncate_i32(-2.9), -2);
  EXPECT_EQ(truncate_i32(1e12), 2147483647);
  EXPECT_EQ(truncate_i32(-1e12), -2147483647 - 1);
  EXPECT_EQ(truncate_i32(std::nan("")), 0);
}

}  // namespace
