#pragma once
// What both dialog windows share: the message box, the display check, the Japanese font, the window
// icon, and the reading of what a file drop delivers.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class Fl_Window;

namespace zn::app {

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
