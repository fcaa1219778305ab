#include "render/song_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/wav_file.h"
#include "support/dense_song.h"
#include "support/player_songs.h"
#include "support/results.h"

namespace zn::render {
namespace {

struct ReadSong {
  Sequence sequence;
  PcmSet pcm;
  std::int32_t end_frame = 0;
};

ReadSong read_song(const test::PlayerFileSet& files) {
  ReadSong song;
  song.end_frame = files.end_frame;
  song.sequence = test::value_of(read_sequence(files.sequence));
  song.pcm = test::value_of(read_pcm_set(files.pcm, song.sequence.header.slot_pages));
  return song;
}

double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (const float s : samples) sum += double{s} * s;
  return std::sqrt(sum / samples.size());
}

// Every part a song uses sounds alone, the ones it does not use are silent, the parts add up to the
// whole song, and the song is as long as the converter says.
void check_parts(const ReadSong& song, Parts expected_used) {
  EXPECT_EQ(parts_in(song.sequence), expected_used);
  const std::vector<float> whole = render_song(song.sequence, song.pcm, Parts{});
  // The prelude's frame, then the stream frames up to the song's end.
  EXPECT_EQ(song.sequence.frame_count(), static_cast<std::size_t>(song.end_frame) + 1);
  EXPECT_NEAR(whole.size() / double{kOutputRate}, song.end_frame / 60.0, 1.0);
  // The 16-bit renderings the programs use are this song, sample for sample.
  EXPECT_EQ(render_song_wav(song.sequence, song.pcm, Parts{}), wav_bytes(whole, 1, kOutputRate));
  const std::vector<std::int16_t> pcm16 = render_song_pcm16(song.sequence, song.pcm, Parts{});
  ASSERT_EQ(pcm16.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(pcm16[i], to_pcm16(whole[i])) << i;

  std::vector<float> sum(whole.size(), 0.0f);
  const std::array<bool Parts::*, 4> fields{&Parts::fm, &Parts::psg, &Parts::pcm, &Parts::drums};
  for (bool Parts::*field : fields) {
    Parts solo{false, false, false, false};
    solo.*field = true;
    const std::vector<float> part = render_song(song.sequence, song.pcm, solo);
    ASSERT_EQ(part.size(), whole.size());
    if (expected_used.*field) {
      EXPECT_GT(rms(part), 0.005) << solo.fm << solo.psg << solo.pcm << solo.drums;
    } else {
      EXPECT_LT(rms(part), 1e-4) << solo.fm << solo.psg << solo.pcm << solo.drums;
    }
    for (std::size_t i = 0; i < part.size(); ++i) sum[i] += part[i];
    std::printf("part %d%d%d%d rms %.3f\n", solo.fm, solo.psg, solo.pcm, solo.drums, rms(part));
  }
  double worst = 0, peak = 0;
  for (std::size_t i = 0; i < sum.size(); ++i) {
    worst = std::max(worst, double{std::abs(sum[i] - whole[i])});
    peak = std::max(peak, double{std::abs(whole[i])});
  }
  EXPECT_LT(worst, 1e-4);
  // Loud enough to hear, with room to spare at the default master volume.
  EXPECT_GT(rms(whole), 0.02);
  EXPECT_LT(peak, 1.0);
  std::printf("%zu frames, rms %.3f, peak %.3f\n", song.sequence.frame_count(), rms(whole), peak);
}

TEST(SongRenderer, ExampleSongPartByPart) {
  // FM with its rhythm instruments and the PCM voices; neither PSG nor PCM drums.
  check_parts(read_song(test::make_player_files(test::example_song_ticks(), 60 * 600, true)),
              Parts{true, false, true, false});
}

TEST(SongRenderer, BusySongPartByPart) {
  check_parts(read_song(test::make_player_files(test::make_dense_song(60 * 40, 3), 60 * 40, false)), Parts{});
}

}  // namespace
}  // namespace zn::render
