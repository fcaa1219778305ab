#pragma once
// Driving a dialog window in a test: clicks dispatched through the toolkit as the display would send
// them, the message boxes recorded instead of shown, and a fresh current folder for the converter.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dialog_common.h"
#include "support/midi_fixture.h"

namespace zn::app {

struct Shown {
  std::string caption;
  std::string text;
};

// Records the message boxes a dialog would have shown.
struct MessageBoxes {
  std::vector<Shown> shown;
  MessageBox box() {
    return [this](const std::string& caption, const std::string& text) { shown.push_back({caption, text}); };
  }
};

inline void show(Fl_Double_Window& window) {
  window.show();
  while (!window.visible()) Fl::wait(0.05);
  Fl::check();
}

inline void point_at(const Fl_Widget& widget) {
  Fl::e_x = widget.x() + widget.w() / 2;
  Fl::e_y = widget.y() + widget.h() / 2;
  Fl::e_x_root = widget.window()->x() + Fl::e_x;
  Fl::e_y_root = widget.window()->y() + Fl::e_y;
}

// A left click on the middle of `widget`, dispatched to its window as the display would.
inline void click(Fl_Widget* widget) {
  ASSERT_NE(widget, nullptr);
  point_at(*widget);
  Fl::e_state = FL_BUTTON1;
  Fl::handle(FL_PUSH, widget->window());
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, widget->window());
}

// Runs a test inside a fresh folder: the converter writes its files into the current folder.
class InTempFolder {
 public:
  InTempFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~InTempFolder() { std::filesystem::current_path(previous_); }
  const test::TempDir& dir() const { return dir_; }

 private:
  test::TempDir dir_;
  std::filesystem::path previous_;
};

}  // namespace zn::app
