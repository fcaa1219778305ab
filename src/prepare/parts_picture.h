#pragma once
// The parts picture: one row per MIDI channel, time across with a seconds axis, every frame in
// which a note sounds coloured by the part it sounds on (drum hits by their target), dropped notes
// marked above and cut notes below the row, and a legend. Written as song_parts.png beside the DDD.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "prepare/song_facts.h"

namespace zn::prepare {

struct Rgb {  // three bytes in a row, as a PNG row holds them
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

static_assert(sizeof(Rgb) == 3);

// The colours of the picture.
inline constexpr std::array<Rgb, kTargetCount> kTargetColours = {{
    {52, 101, 164},   // PCM part
    {78, 154, 6},     // FM part
    {117, 80, 123},   // PSG part
    {245, 121, 0},    // FM drum
    {143, 89, 2},     // PCM drum
    {52, 101, 164},   // glide (never drawn: the sounding note is)
}};
inline constexpr Rgb kBackground{255, 255, 255};
inline constexpr Rgb kRowBackground{236, 236, 236};
inline constexpr Rgb kDroppedMark{204, 0, 0};
inline constexpr Rgb kCutMark{0, 0, 0};
inline constexpr Rgb kInk{46, 52, 54};

struct PartsPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row
  std::int64_t frames_per_pixel = 1;

  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Where a frame of a channel is drawn: the pixel in the middle of the row, and the rows of its marks.
  int x_of_frame(std::int64_t frame) const;
  int y_of_channel(int channel) const;     // middle of the channel's row
  int y_of_dropped_mark(int channel) const;
  int y_of_cut_mark(int channel) const;
};

// Draws the picture of a song `frames` frames long.
[[nodiscard]] PartsPicture draw_parts_picture(const SongFacts& facts, std::int64_t frames);

// The picture as PNG file bytes. A failure is the file-creation message.
Result<std::vector<std::uint8_t>> encode_png(const PartsPicture& picture);

// The picture's path for a MIDI path: song.mid -> song_parts.png.
std::string picture_path(const std::string& midi_path);

}  // namespace zn::prepare
