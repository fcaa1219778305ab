// The shared cases of typed number values through both dialogs: each value typed into its edit, then
// Convert pressed, shows the value's message, or the conversion goes on past the checks.
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/convert_dialog.h"
#include "app/prepare_dialog.h"
#include "common/messages.h"
#include "dialogs/dialog_events.h"
#include "support/ddd_fixture.h"
#include "support/option_cases.h"

namespace zn::app {
namespace {

// The control of kind `Widget` labelled `label` (the option table's label), anywhere in `group`.
template <class Widget>
Widget* labelled(const Fl_Group& group, std::string_view label) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    auto* found = dynamic_cast<Widget*>(child);
    if (found != nullptr && child->label() != nullptr && label == child->label()) return found;
    if (const Fl_Group* inner = child->as_group(); inner != nullptr)
      if (Widget* deeper = labelled<Widget>(*inner, label); deeper != nullptr) return deeper;
  }
  return nullptr;
}

// Types each case into its edit (and sets the check box it comes with), presses Convert and hands the
// message shown to `expect`; puts the controls back to their defaults after each case. Cases of an
// edit the dialog keeps disabled cannot be typed and are left out.
template <class Options, class Dialog, class Expect>
void run_cases(Dialog& dialog, MessageBoxes& boxes, std::span<const NumberOption<Options>> numbers,
               std::span<const SwitchOption<Options>> switches, std::span<const test::OptionCase> cases,
               Expect expect) {
  for (const test::OptionCase& c : cases) {
    const auto* row = test::row_of_flag(numbers, c.flag);
    ASSERT_NE(row, nullptr) << c.flag;
    Fl_Input* edit = labelled<Fl_Input>(dialog.window(), row->label);
    ASSERT_NE(edit, nullptr) << row->label;
    if (!edit->active()) continue;
    Fl_Check_Button* box = nullptr;
    if (const auto* with = test::row_of_flag(switches, c.with); with != nullptr) {
      box = labelled<Fl_Check_Button>(dialog.window(), with->label);
      ASSERT_NE(box, nullptr) << with->label;
      click(box);
    }
    edit->value(std::string(c.typed).c_str());
    boxes.shown.clear();
    click(labelled<Fl_Button>(dialog.window(), "Convert"));
    ASSERT_EQ(boxes.shown.size(), 1u) << c.flag << ' ' << c.typed;
    expect(c, boxes.shown[0].text);
    edit->value(default_text(*row).c_str());
    if (box != nullptr) click(box);
  }
}

TEST(DialogNumberCases, Preparation) {
  use_japanese_font();
  MessageBoxes boxes;
  PrepareDialog dialog;
  dialog.set_message_box(boxes.box());
  show(dialog.window());
  // The options are checked before the file is read: a value that passes meets the missing file.
  dialog.set_files({"/nonexistent-folder/song.mid"});
  run_cases(dialog, boxes, prepare::prepare_numbers(), prepare::prepare_switches(), test::prepare_option_cases(),
            [](const test::OptionCase& c, const std::string& shown) {
              EXPECT_EQ(shown, c.message.empty() ? msg::kFileNotFound : c.message) << c.flag << ' ' << c.typed;
            });
}

TEST(DialogNumberCases, Converter) {
  InTempFolder folder;
  test::DddBuilder ddd;
  ddd.pcm_note_on(0, 22, 69, 200).end_frame(120).pcm_note_off(0).end_frame(1);
  const std::string song = folder.dir().write("song.ddd", ddd.finish());
  use_japanese_font();
  MessageBoxes boxes;
  ConvertDialog dialog;
  dialog.set_message_box(boxes.box());
  show(dialog.window());
  dialog.set_ddd_file(song);
  run_cases(dialog, boxes, convert::convert_numbers(), convert::convert_switches(), test::convert_option_cases(),
            [](const test::OptionCase& c, const std::string& shown) {
              if (c.message.empty()) {
                EXPECT_TRUE(shown.ends_with(msg::kSecondsSuffix)) << c.flag << ' ' << c.typed << ": " << shown;
              } else {
                EXPECT_EQ(shown, c.message) << c.flag << ' ' << c.typed;
              }
            });
}

}  // namespace
}  // namespace zn::app
