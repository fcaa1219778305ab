/*
 * Draws a picture of which sound target each MIDI channel's notes go to over time, then encodes it
 * as a PNG. draw_parts_picture scales the song's frames into at most 1200 pixel columns and gives
 * each of the 16 channel rows the colour of the target holding most frames in each column.
 * Cut-short and dropped notes are then marked over the rows, followed by a seconds axis and a
 * legend. encode_png hands the finished pixels to libpng, which writes into a byte vector in
 * memory, and picture_path names the file after the MIDI path.
 */
#include "prepare/parts_picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <string_view>

#include "common/messages.h"

namespace zn::prepare {

namespace {

constexpr int kLeft = 44;         // room for the channel labels
constexpr int kPlotWidth = 1200;  // a five-minute song: 15 frames a pixel
constexpr int kTop = 10;
constexpr int kRowHeight = 14;
constexpr int kRowGap = 4;
constexpr int kMarkHeight = 3;
constexpr int kRight = 16;
constexpr int kAxisHeight = 26;
constexpr int kLegendHeight = 22;

// A 5 x 7 pixel font for the labels: the characters the picture writes.
struct Glyph {
  char c;
  // Each row is five characters wide; '#' paints a pixel and any other character leaves it alone.
  const char* rows[7];
};
// clang-format off
constexpr Glyph kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
};
// clang-format on

class Canvas {
 public:
  explicit Canvas(PartsPicture& p) : p_(p) {}
  // Fills the half-open rectangle [x0, x1) x [y0, y1), clipped to the picture, so any part outside
  // it is skipped.
  void fill(int x0, int y0, int x1, int y1, Rgb colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, p_.height); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, p_.width); ++x) p_.pixels[std::size_t(y) * p_.width + x] = colour;
  }
  // Returns the x after the text.
  int text(int x, int y, std::string_view s, Rgb colour) {
    // A character missing from kFont draws nothing but still advances the pen 6 pixels (5 columns
    // and a gap); "12" at x returns x + 12.
    for (char c : s) {
      for (const Glyph& g : kFont) {
        if (g.c != c) continue;
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g.rows[row][col] == '#') fill(x + col, y + row, x + col + 1, y + row + 1, colour);
      }
      x += 6;
    }
    return x;
  }
  static int text_width(std::string_view s) { return static_cast<int>(s.size()) * 6; }

 private:
  PartsPicture& p_;
};

// Rows are 14 pixels tall with a 4-pixel gap: channel 3 starts at 10 + 3 x 18 = 64, and
// row_top(16) is the first pixel below the last row.
int row_top(int channel) { return kTop + channel * (kRowHeight + kRowGap); }

// Seconds between two labelled ticks of the axis: about eight to twenty labels across.
std::int64_t axis_step_seconds(std::int64_t seconds) {
  // Takes the first step giving at most 20 labels: 300 seconds skips 10 (30 labels) and takes 15
  // (20 labels).
  for (std::int64_t step : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600})
    if (seconds / step <= 20) return step;
  return 1200;
}

}  // namespace

// Integer division puts a frame into its column: with 15 frames a pixel, frame 4500 lands at 44 +
// 300 = 344.
int PartsPicture::x_of_frame(std::int64_t frame) const { return kLeft + static_cast<int>(frame / frames_per_pixel); }
int PartsPicture::y_of_channel(int channel) const { return row_top(channel) + kRowHeight / 2; }
// Dropped marks hang down from a row's top edge, while cut marks rise from its bottom pixel row.
int PartsPicture::y_of_dropped_mark(int channel) const { return row_top(channel); }
int PartsPicture::y_of_cut_mark(int channel) const { return row_top(channel) + kRowHeight - 1; }

PartsPicture draw_parts_picture(const SongFacts& facts, std::int64_t frames) {
  PartsPicture p;
  // A zero or negative length counts as one frame, so the divisions and the clamps to frames - 1
  // below keep a valid range.
  frames = std::max<std::int64_t>(frames, 1);
  // Ceiling division keeps the plot within 1200 columns: 18,000 frames give 15 frames a pixel and
  // 1200 columns, while 18,001 give 16 and 1126 columns.
  p.frames_per_pixel = std::max<std::int64_t>(1, (frames + kPlotWidth - 1) / kPlotWidth);
  const int plot = static_cast<int>((frames + p.frames_per_pixel - 1) / p.frames_per_pixel);
  // Short songs still get 420 columns of width; the columns past `plot` keep the background.
  p.width = kLeft + std::max(plot, 420) + kRight;
  const int rows_bottom = row_top(16);
  // With 16 rows the axis starts at 10 + 16 x 18 = 298, so the picture is 298 + 26 + 22 = 346
  // pixels tall.
  p.height = rows_bottom + kAxisHeight + kLegendHeight;
  p.pixels.assign(static_cast<std::size_t>(p.width) * p.height, kBackground);
  Canvas canvas(p);

  // Frames of each target in every pixel column of every channel; the column takes the target with
  // the most (a drum hit counts as one frame).
  std::vector<std::array<std::int64_t, kTargetCount>> weight(static_cast<std::size_t>(16) * plot);
  for (const NoteSpan& span : facts.spans) {
    const std::int64_t start = std::clamp<std::int64_t>(span.start, 0, frames - 1);
    // A span ending at or before its start still counts one frame, and every span is held inside
    // [0, frames).
    const std::int64_t end = std::clamp<std::int64_t>(std::max(span.end, span.start + 1), start + 1, frames);
    // A span is split over the columns it crosses: with 15 frames a pixel, frames 10..40 give 5
    // frames to column 0, 15 to column 1 and 10 to column 2.
    for (std::int64_t col = start / p.frames_per_pixel; col <= (end - 1) / p.frames_per_pixel; ++col) {
      const std::int64_t from = std::max(start, col * p.frames_per_pixel);
      const std::int64_t to = std::min(end, (col + 1) * p.frames_per_pixel);
      weight[static_cast<std::size_t>(span.channel) * plot + col][span.target] += to - from;
    }
  }
  for (int c = 0; c < 16; ++c) {
    const int top = row_top(c);
    canvas.fill(kLeft, top, kLeft + plot, top + kRowHeight, kRowBackground);
    const std::string label = std::to_string(c + 1);
    canvas.text(kLeft - 8 - Canvas::text_width(label), top + (kRowHeight - 7) / 2, label, kInk);
    for (int col = 0; col < plot; ++col) {
      const auto& w = weight[static_cast<std::size_t>(c) * plot + col];
      // On a tie max_element keeps the first maximum, so the target with the lower index wins.
      const auto best = std::max_element(w.begin(), w.end());
      // Columns without any note keep the row background.
      if (*best == 0) continue;
      canvas.fill(kLeft + col, top, kLeft + col + 1, top + kRowHeight, kTargetColours[best - w.begin()]);
    }
  }
  for (const NoteSpan& span : facts.spans) {
    if (!span.cut) continue;
    // The cut mark stands at the frame where the span ends.
    const int x = p.x_of_frame(std::clamp<std::int64_t>(span.end, 0, frames - 1));
    canvas.fill(x, p.y_of_cut_mark(span.channel) - kMarkHeight + 1, x + 1, p.y_of_cut_mark(span.channel) + 1, kCutMark);
  }
  for (const DroppedNote& d : facts.dropped) {
    const int x = p.x_of_frame(std::clamp<std::int64_t>(d.frame, 0, frames - 1));
    canvas.fill(x, p.y_of_dropped_mark(d.channel), x + 1, p.y_of_dropped_mark(d.channel) + kMarkHeight, kDroppedMark);
  }

  // The seconds axis.
  const int axis = rows_bottom;
  canvas.fill(kLeft, axis, kLeft + plot, axis + 1, kInk);
  const std::int64_t step = axis_step_seconds(frames / 60);
  // Ticks fall every `step` seconds at 60 frames a second; 18,000 frames give 300 s, a step of 15
  // and labels 0 to 285.
  for (std::int64_t s = 0; s * 60 < frames; s += step) {
    const int x = p.x_of_frame(s * 60);
    canvas.fill(x, axis, x + 1, axis + 4, kInk);
    // Each label is centred on its tick.
    canvas.text(x - Canvas::text_width(std::to_string(s)) / 2, axis + 6, std::to_string(s), kInk);
  }
  // The caption is right-aligned to the plot's end, on a line below the tick labels.
  canvas.text(kLeft + plot - Canvas::text_width("SECONDS"), axis + 15, "SECONDS", kInk);
  canvas.text(4, axis + 6, "CH", kInk);

  // The legend.
  int x = kLeft;
  const int y = axis + kAxisHeight;
  // Each swatch is 10 pixels wide and `h` tall, centred on the 7-pixel text line, and the pen
  // moves on 12 pixels past the label.
  auto key = [&](Rgb colour, int h, std::string_view label) {
    canvas.fill(x, y + (7 - h) / 2, x + 10, y + (7 - h) / 2 + h, colour);
    x = canvas.text(x + 14, y, label, kInk) + 12;
  };
  key(kTargetColours[kOnPcm], 7, "PCM");
  key(kTargetColours[kOnFm], 7, "FM");
  key(kTargetColours[kOnPsg], 7, "PSG");
  key(kTargetColours[kOnFmDrum], 7, "FM DRUM");
  key(kTargetColours[kOnPcmDrum], 7, "PCM DRUM");
  key(kDroppedMark, kMarkHeight, "DROPPED");
  key(kCutMark, kMarkHeight, "CUT SHORT");
  return p;
}

namespace {

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// libpng reports a failure by a long jump back here: the bytes live in the caller's frame, so that
// what was appended before the jump stays well defined. False when libpng failed.
bool append_png(const PartsPicture& picture, std::vector<std::uint8_t>& bytes) {
  // The default error handlers are used, so a libpng error long-jumps back to the setjmp below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the first pass; a nonzero return means libpng jumped back after an error,
  // and both structs are freed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // Output is appended to `bytes` through append_png_bytes, so nothing needs flushing.
  png_set_write_fn(png, &bytes, append_png_bytes, flush_nothing);
  // Eight bits a channel, RGB, no interlacing, default compression and filtering.
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    // Rgb is three bytes in a row, as libpng wants them.
    auto* row = reinterpret_cast<png_bytep>(const_cast<Rgb*>(&picture.pixels[static_cast<std::size_t>(y) * picture.width]));
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png(const PartsPicture& picture) {
  std::vector<std::uint8_t> bytes;
  // Any libpng failure is reported as a create error, and the bytes written so far are discarded.
  if (!append_png(picture, bytes)) return Failure{std::string(msg::kCreateError)};
  return bytes;
}

std::string picture_path(const std::string& midi_path) {
  // The path's last four characters are replaced, whatever they are: "song.mid" becomes
  // "song_parts.png", and a path shorter than four characters is dropped whole.
  return midi_path.substr(0, midi_path.size() >= 4 ? midi_path.size() - 4 : 0) + "_parts.png";
}

}  // namespace zn::prepare
