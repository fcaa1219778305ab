// The parts picture: its colours for songs whose part map is known, its marks, and its PNG bytes.
#include <gtest/gtest.h>

#include "prepare/batch.h"
#include "prepare/parts_picture.h"
#include "support/results.h"

namespace {

namespace p = zn::prepare;

TEST(PartsPicture, ColoursFollowTheExampleSongsPartMap) {
  // The example song: melody and bass move to the FM part, the chords stay on the PCM part, the
  // drums play on the FM drums; channels 4 to 9 are silent.
  const p::PreparedSong song =
      p::prepare_song(std::string(ZN_SOURCE_DIR) + "/examples/example.mid", {}, p::default_settings(), {});
  ASSERT_EQ(zn::test::message_of(song.ddd), "");
  const p::PartsPicture picture = p::draw_parts_picture(song.facts, song.frames);
  const int middle = picture.x_of_frame(song.frames / 2);
  EXPECT_EQ(picture.at(middle, picture.y_of_channel(0)), p::kTargetColours[p::kOnFm]);
  EXPECT_EQ(picture.at(middle, picture.y_of_channel(1)), p::kTargetColours[p::kOnFm]);
  EXPECT_EQ(picture.at(middle, picture.y_of_channel(2)), p::kTargetColours[p::kOnPcm]);
  EXPECT_EQ(picture.at(middle, picture.y_of_channel(4)), p::kRowBackground);
  int drum_columns = 0;
  for (int x = picture.x_of_frame(0); x <= picture.x_of_frame(song.frames - 1); ++x)
    drum_columns += picture.at(x, picture.y_of_channel(p::kDrumChannel)) == p::kTargetColours[p::kOnFmDrum];
  EXPECT_GT(drum_columns, 50);
}

TEST(PartsPicture, MarksDroppedAndCutNotesAndTakesTheLongerPart) {
  p::SongFacts facts;
  // Channel 1: PCM for frames 0-99, then FM for 100-159 (a pixel is one frame in a short song).
  facts.spans.push_back({0, 100, 0, p::kOnPcm, true});
  facts.spans.push_back({100, 160, 0, p::kOnFm, false});
  facts.spans.push_back({50, 50, p::kDrumChannel, p::kOnPcmDrum, false});
  facts.dropped.push_back({30, 5, p::kAfterPlayTime});
  const p::PartsPicture picture = p::draw_parts_picture(facts, 200);
  ASSERT_EQ(picture.frames_per_pixel, 1);
  EXPECT_EQ(picture.at(picture.x_of_frame(99), picture.y_of_channel(0)), p::kTargetColours[p::kOnPcm]);
  EXPECT_EQ(picture.at(picture.x_of_frame(100), picture.y_of_channel(0)), p::kTargetColours[p::kOnFm]);
  EXPECT_EQ(picture.at(picture.x_of_frame(160), picture.y_of_channel(0)), p::kRowBackground);
  EXPECT_EQ(picture.at(picture.x_of_frame(100), picture.y_of_cut_mark(0)), p::kCutMark);
  EXPECT_EQ(picture.at(picture.x_of_frame(50), picture.y_of_channel(p::kDrumChannel)),
            p::kTargetColours[p::kOnPcmDrum]);
  EXPECT_EQ(picture.at(picture.x_of_frame(30), picture.y_of_dropped_mark(5)), p::kDroppedMark);
  EXPECT_EQ(picture.at(picture.x_of_frame(30), picture.y_of_channel(5)), p::kRowBackground);

  // A long song: a pixel holds several frames and shows the part sounding most of them.
  p::SongFacts mixed;
  mixed.spans.push_back({0, 5, 0, p::kOnPcm, false});
  mixed.spans.push_back({5, 60000, 0, p::kOnPsg, false});
  const p::PartsPicture wide = p::draw_parts_picture(mixed, 60000);
  ASSERT_GT(wide.frames_per_pixel, 10);
  EXPECT_EQ(wide.at(wide.x_of_frame(0), wide.y_of_channel(0)), p::kTargetColours[p::kOnPsg]);

  const std::vector<std::uint8_t> png = zn::test::value_of(p::encode_png(picture));
  ASSERT_GT(png.size(), 33u);
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8), signature);
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (png[at + 2] << 8) | png[at + 3];
  };
  EXPECT_EQ(be32(16), static_cast<std::uint32_t>(picture.width));
  EXPECT_EQ(be32(20), static_cast<std::uint32_t>(picture.height));
}

}  // namespace
