#pragma once
// What both dialog windows share: their controls' look and the table that finds a control by its
// identifier, the message box, the display check, the Japanese font, the window icon, and the
// reading of what a file drop delivers.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Fl_Button;
class Fl_Check_Button;
class Fl_Input;
class Fl_Widget;
class Fl_Window;

namespace zn::app {

// The size of every label and text in both dialogs.
inline constexpr int kTextSize = 13;

// The controls of both dialogs, in their common look: an edit holding `initial`, a check box, a button.
Fl_Input* make_edit(int x, int y, int w, const char* label, const char* initial);
Fl_Check_Button* make_check_box(int x, int y, int w, const char* label, bool initial);
Fl_Button* make_button(int x, int y, int w, const char* label);

// The widget when it is an edit (a check box), else nullptr.
Fl_Input* as_edit(Fl_Widget* widget);
Fl_Check_Button* as_check_box(Fl_Widget* widget);

// A dialog's controls by identifier, First..Last. Both dialogs are built on it, so that their callers
// and tests find any control the same way.
template <int First, int Last>
class DialogControls {
 public:
  // The control `id`, or nullptr when `id` is not one of the dialog's.
  Fl_Widget* control(int id) const {
    return id < First || id > Last ? nullptr : widgets_[static_cast<std::size_t>(id - First)];
  }
  Fl_Input* edit(int id) const { return as_edit(control(id)); }                   // nullptr: not an edit
  Fl_Check_Button* check_box(int id) const { return as_check_box(control(id)); }  // nullptr: not a check box

 protected:
  // Records `widget` as control `id` and returns it.
  template <class Widget>
  Widget* add(int id, Widget* widget) {
    widgets_[static_cast<std::size_t>(id - First)] = widget;
    return widget;
  }

 private:
  std::array<Fl_Widget*, Last - First + 1> widgets_{};
};

// Shows `text` in one message box with an OK button and `caption` as its title. The dialogs take
// this as a parameter so that a test can read what would have been shown.
using MessageBox = std::function<void(const std::string& caption, const std::string& text)>;

// The desktop message box: modal, OK button, returns when it is closed.
void show_message_box(const std::string& caption, const std::string& text);

// True when an X display can be opened (the dialogs need one; without it the programs print how to
// use their command line instead).
bool display_available();

// Makes the toolkit's sans font a Japanese-capable one when the system has one (IPA Gothic, Noto
// Sans CJK JP, ...), so that the Japanese labels and messages render; otherwise leaves the
// toolkit's default. Safe to call more than once.
void use_japanese_font();

// Gives the window the programs' small icon (drawn in code).
void set_dialog_icon(Fl_Window& window);

// The paths a file drop delivers, in drop order. The text holds one entry per line (LF or CR LF):
// either a plain path or a file URI ("file:///dir/a%20b.mid", "file://localhost/...", "file:/..."),
// whose percent-escapes are decoded. Empty lines and URI-list comment lines ("#...") are skipped.
std::vector<std::string> parse_dropped_paths(std::string_view text);

// "%41" -> "A"; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace zn::app
