// Takes PNG pictures of both dialogs, filled as a user would have them, for the documentation:
//   dialog_screenshots OUTPUT_FOLDER   (needs an X display; `make screenshots` runs it on a virtual one)
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <png.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/convert_dialog.h"
#include "app/prepare_dialog.h"

namespace {

// Writes an 8-bit RGB PNG from a packed buffer of width*3 bytes per row, top row first; returns
// false when the file cannot be opened, libpng cannot be set up, any libpng call fails, or closing
// fails.
bool write_png(const std::string& path, const unsigned char* rgb, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // setjmp returns 0 here; a libpng error jumps back with non-zero, so `ok` becomes false, the
  // writing is skipped, and cleanup below still runs.
  bool ok = info != nullptr && setjmp(png_jmpbuf(png)) == 0;
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      // The row offset is computed in ptrdiff_t so y*width*3 cannot overflow int on large images;
      // png_write_row takes a non-const pointer, hence the cast.
      png_write_row(png, const_cast<png_bytep>(rgb + static_cast<std::ptrdiff_t>(y) * width * 3));
    }
    png_write_end(png, nullptr);
  }
  // Runs on success and on a libpng error alike; null structs are accepted.
  png_destroy_write_struct(&png, &info);
  // Closed in every path past fopen; true only if both the writing and the close succeeded.
  return std::fclose(file) == 0 && ok;
}

bool capture(Fl_Window& window, const std::string& path) {
  window.show();
  // Pumps events for about a second (20 waits of 0.05 s) so the window is mapped and drawn before
  // its pixels are read.
  for (int i = 0; i < 20; ++i) Fl::wait(0.05);
  window.redraw();
  Fl::flush();
  window.make_current();
  // With a null buffer fl_read_image allocates the RGB array with new[]; unique_ptr<unsigned
  // char[]> releases it with delete[].
  const std::unique_ptr<unsigned char[]> rgb(fl_read_image(nullptr, 0, 0, window.w(), window.h()));
  window.hide();
  if (!rgb || !write_png(path, rgb.get(), window.w(), window.h())) {
    std::cerr << "cannot write " << path << '\n';
    return false;
  }
  std::cout << path << '\n';
  return true;
}

// Carries the output path into the timeout callback and the capture's result back out.
struct BoxShot {
  std::string path;
  bool ok = false;
};

// Captures the message box that is open (the topmost window), then closes it.
void capture_message_box(void* data) {
  auto* shot = static_cast<BoxShot*>(data);
  Fl_Window* box = Fl::first_window();
  // With no window open the capture never happens and `ok` stays false, failing the run.
  if (box == nullptr) return;
  shot->ok = capture(*box, shot->path);
}

}  // namespace

// Exit code 2 for wrong usage, 1 for no display or any failed capture, 0 when all three pictures
// were written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dialog_screenshots OUTPUT_FOLDER\n";
    return 2;
  }
  if (!zn::app::display_available()) {
    std::cerr << "dialog_screenshots: no X display\n";
    return 1;
  }
  const std::string folder = argv[1];
  zn::app::use_japanese_font();

  zn::app::PrepareDialog prepare;
  prepare.files_dropped(
      "file:///home/msx/music/opening.mid\r\nfile:///home/msx/music/stage%201.mid\r\n"
      "file:///home/msx/music/ending.mid\r\n");
  bool ok = capture(prepare.window(), folder + "/prepare_dialog.png");

  zn::app::ConvertDialog convert;
  namespace id = zn::app::convert_control;
  convert.edit(id::kDddFile)->value("/home/msx/music/opening.ddd");
  convert.edit(id::kTitleName)->value("オープニング Opening");
  convert.edit(id::kFileName)->value("OPENING");
  ok = capture(convert.window(), folder + "/convert_dialog.png") && ok;

  BoxShot shot{folder + "/message_box.png"};
  // Armed before the box is shown; 0.3 s later the callback captures whatever window is first.
  Fl::add_timeout(0.3, capture_message_box, &shot);
  zn::app::show_message_box("Zn_Converter", "185秒 (second)");
  return ok && shot.ok ? 0 : 1;
}
