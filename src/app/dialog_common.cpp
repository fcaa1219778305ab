#include "app/dialog_common.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdint>

namespace zn::app {

namespace {

constexpr int kEditHeight = 22;
constexpr int kCheckHeight = 20;
constexpr int kButtonHeight = 28;

}  // namespace

Fl_Input* make_edit(int x, int y, int w, const char* label, const char* initial) {
  auto* edit = new Fl_Input(x, y, w, kEditHeight, label);
  edit->value(initial);
  edit->textsize(kTextSize);
  edit->labelsize(kTextSize);
  return edit;
}

Fl_Check_Button* make_check_box(int x, int y, int w, const char* label, bool initial) {
  auto* box = new Fl_Check_Button(x, y, w, kCheckHeight, label);
  box->value(initial ? 1 : 0);
  box->labelsize(kTextSize);
  return box;
}

Fl_Button* make_button(int x, int y, int w, const char* label) {
  auto* button = new Fl_Button(x, y, w, kButtonHeight, label);
  button->labelsize(kTextSize);
  return button;
}

Fl_Input* as_edit(Fl_Widget* widget) { return dynamic_cast<Fl_Input*>(widget); }

Fl_Check_Button* as_check_box(Fl_Widget* widget) { return dynamic_cast<Fl_Check_Button*>(widget); }

void show_message_box(const std::string& caption, const std::string& text) {
  fl_message_title(caption.c_str());
  fl_close = "OK";  // fl_message's only button
  fl_message_font(FL_HELVETICA, 14);
  fl_message("%s", text.c_str());
}

bool display_available() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

namespace {

bool font_family_installed(const char* family) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

void use_japanese_font() {
  static bool done = false;
  if (done) return;
  done = true;
  // Proportional Gothic faces first: they keep the English labels as narrow as the layout needs.
  static constexpr std::array<const char*, 7> kFamilies{"IPAPGothic",   "Noto Sans CJK JP", "Noto Sans JP",
                                                        "VL PGothic",   "TakaoPGothic",     "IPAGothic",
                                                        "VL Gothic"};
  if (FcInit() == FcFalse) return;
  for (const char* family : kFamilies) {
    if (!font_family_installed(family)) continue;
    // The toolkit reads the first character of a font name as its style: ' ' plain, 'B' bold.
    static std::array<std::string, 2> names;
    names[0] = std::string(" ") + family;
    names[1] = std::string("B") + family;
    Fl::set_font(FL_HELVETICA, names[0].c_str());
    Fl::set_font(FL_HELVETICA_BOLD, names[1].c_str());
    return;
  }
}

void set_dialog_icon(Fl_Window& window) {
  // 32 x 32: a white eighth note on the MSX blue.
  constexpr int kSize = 32;
  static std::array<unsigned char, kSize * kSize * 3> pixels{};
  static bool drawn = false;
  if (!drawn) {
    drawn = true;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const int dx = x - 12;
        const int dy = y - 23;
        const bool head = dx * dx * 4 + dy * dy * 9 <= 180;  // tilted oval note head
        const bool stem = x >= 17 && x <= 18 && y >= 5 && y <= 23;
        const bool flag = y >= 5 && y <= 14 && x >= 19 + (y - 5) / 2 && x <= 21 + (y - 5) / 2;
        const bool on = head || stem || flag;
        unsigned char* p = &pixels[static_cast<std::size_t>((y * kSize + x) * 3)];
        p[0] = on ? 255 : 40;
        p[1] = on ? 255 : 60;
        p[2] = on ? 255 : 200;
      }
    }
  }
  const Fl_RGB_Image icon(pixels.data(), kSize, kSize, 3);
  window.icon(&icon);  // the window keeps its own copy
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The local path of a file URI, or the line unchanged when it names another host.
std::string path_of_file_uri(std::string_view uri) {
  std::string_view rest = uri.substr(5);  // after "file:"
  if (starts_with(rest, "//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (slash == std::string_view::npos || !(host.empty() || host == "localhost")) {
      return std::string(uri);
    }
    rest.remove_prefix(slash);
  }
  return percent_decode(rest);
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
        hex_digit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string> parse_dropped_paths(std::string_view text) {
  std::vector<std::string> paths;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    paths.push_back(starts_with(line, "file:") ? path_of_file_uri(line) : std::string(line));
  }
  return paths;
}

}  // namespace zn::app
