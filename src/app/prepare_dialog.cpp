#include "app/prepare_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <filesystem>
#include <system_error>

#include "common/decimal_text.h"
#include "common/messages.h"
#include "prepare/batch.h"

namespace zn::app {

namespace id = prepare_control;

// The window accepts file drops anywhere on it: the drag is accepted on entry, and the dropped text
// (paths or file URIs) arrives as a paste addressed to the window.
class DropWindow : public Fl_Double_Window {
 public:
  DropWindow(int w, int h, const char* caption) : Fl_Double_Window(w, h, caption) {}
  std::function<void(std::string_view)> on_drop;

  int handle(int event) override {
    switch (event) {
      case FL_DND_ENTER:
      case FL_DND_DRAG:
      case FL_DND_RELEASE:
        Fl::belowmouse(this);  // the paste that follows the release comes here
        return 1;
      case FL_DND_LEAVE:
        return 1;
      case FL_PASTE:
        if (on_drop) on_drop(std::string_view(Fl::event_text(), static_cast<std::size_t>(Fl::event_length())));
        return 1;
      default:
        return Fl_Double_Window::handle(event);
    }
  }
};

namespace {

Fl_Group* frame(int x, int y, int w, int h, const char* label) {
  auto* group = new Fl_Group(x, y, w, h, label);
  group->box(FL_ENGRAVED_FRAME);
  group->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  group->labelsize(kTextSize);
  group->labelfont(FL_HELVETICA_BOLD);
  return group;
}

}  // namespace

std::string default_presets_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "presets";
  const std::filesystem::path bin = program.parent_path();
  for (const auto& folder : {bin / "presets", bin.parent_path() / "presets", bin.parent_path() / "share/zn-converter/presets"})
    if (std::filesystem::is_directory(folder, error)) return folder.string();
  return "presets";
}

namespace {

// The settings files of a folder, by name.
std::vector<std::string> preset_names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".txt" && entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

PrepareDialog::PrepareDialog(const std::string& presets_folder)
    : presets_folder_(presets_folder), message_box_(show_message_box), runner_(prepare::run_batch) {
  window_ = std::make_unique<DropWindow>(640, 432, kPrepareCaption);
  window_->on_drop = [this](std::string_view text) { files_dropped(text); };

  using Options = prepare::PrepareOptions;
  // The options' labels and defaults come from the option table; only the places are the window's.
  auto add_number = [this](int control_id, int x, int y, int w, std::int32_t Options::*field) {
    return add(control_id, option_controls_.number(x, y, w, field));
  };
  auto add_switch = [this](int control_id, int x, int y, int w, bool Options::*field) {
    return add(control_id, option_controls_.check_box(x, y, w, field));
  };
  auto add_check = [this](int control_id, int x, int y, int w, const char* label, bool initial) {
    return add(control_id, make_check_box(x, y, w, label, initial));
  };
  auto add_button = [this](int control_id, int x, int y, const char* label) {
    return add(control_id, make_button(x, y, 95, label));
  };

  auto* list = new Fl_Browser(10, 28, 620, 134, "ここに FILE を DROP");
  list->align(FL_ALIGN_TOP_LEFT);
  list->labelsize(kTextSize);
  list->textsize(kTextSize);
  list->format_char(0);  // a path starting with '@' is shown as it is
  list->has_scrollbar(Fl_Browser_::BOTH);
  add(id::kFileList, list);

  Fl_Group* volumes = frame(10, 172, 215, 152, "Volume ( % )");
  add_number(id::kMelodyVolume, 156, 196, 60, &Options::melody_volume);
  add_number(id::kPcmDrumVolume, 156, 221, 60, &Options::pcm_drum_volume)->deactivate();
  add_number(id::kFmVolume, 156, 246, 60, &Options::fm_volume);
  add_number(id::kFmDrumVolume, 156, 271, 60, &Options::fm_drum_volume);
  add_number(id::kPsgVolume, 156, 296, 60, &Options::psg_volume);
  volumes->end();

  Fl_Group* parts = frame(233, 172, 182, 152, "Parts");
  add_number(id::kPcmDrums, 350, 196, 55, &Options::pcm_drums)->deactivate();
  add_number(id::kSccPriority, 350, 221, 55, &Options::scc_priority);
  add_number(id::kPlayTime, 350, 246, 55, &Options::play_time);
  add_switch(id::kFmDrum, 243, 274, 160, &Options::fm_drum);
  add_switch(id::kSynthBass, 243, 297, 160, &Options::synth_bass);
  parts->end();

  Fl_Group* options = frame(423, 172, 207, 152, "Options");
  add_switch(id::kConcertSd, 433, 192, 92, &Options::concert_sd)->deactivate();
  add_switch(id::kErrorSkip, 433, 214, 92, &Options::error_skip);
  add_switch(id::kFmStrict, 433, 236, 92, &Options::fm_strict);
  add_switch(id::kVolPriority, 433, 258, 190, &Options::vol_priority);
  add_switch(id::kFmPriority, 530, 192, 96, &Options::fm_priority);
  add_switch(id::kPsgPriority, 530, 214, 96, &Options::psg_priority);
  add_switch(id::kPsgUse, 530, 236, 96, &Options::psg_use);
  add_check(id::kReport, 433, 280, 92, "Report", prepare::PrepareOptions{}.report);
  options->end();

  Fl_Group* channels = frame(10, 332, 405, 90, "MIDI channels");
  static constexpr std::array<const char*, 16> kChannelLabels{
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};
  for (int channel = 0; channel < 16; ++channel) {
    add_check(id::kChannel1 + channel, 18 + (channel % 8) * 49, 354 + (channel / 8) * 22, 47,
              kChannelLabels[static_cast<std::size_t>(channel)], true);
  }
  add_check(id::kAllChOn, 18, 399, 100, "All Ch On", true)->callback([](Fl_Widget*, void* self) {
    static_cast<PrepareDialog*>(self)->set_all_channels(true);
  }, this);
  add_check(id::kAllChOff, 130, 399, 100, "All Ch Off", false)->callback([](Fl_Widget*, void* self) {
    static_cast<PrepareDialog*>(self)->set_all_channels(false);
  }, this);
  channels->end();

  add_button(id::kConvert, 430, 352, "Convert")->callback([](Fl_Widget*, void* self) {
    static_cast<PrepareDialog*>(self)->convert();
  }, this);
  add_button(id::kEnd, 535, 352, "End")->callback([](Fl_Widget*, void* self) {
    static_cast<PrepareDialog*>(self)->window_->hide();
  }, this);

  auto* preset = new Fl_Choice(485, 396, 145, 22, "Preset");
  preset->labelsize(kTextSize);
  preset->textsize(kTextSize);
  preset->add(kNoPreset);
  // Each name replaces a placeholder: replace() takes the text as it is, where add() would read a "/"
  // in a file name as a submenu.
  for (const std::string& name : preset_names(presets_folder_)) preset->replace(preset->add("preset"), name.c_str());
  preset->value(0);
  add(id::kPreset, preset);

  window_->end();
  set_dialog_icon(*window_);
}

PrepareDialog::~PrepareDialog() = default;

Fl_Double_Window& PrepareDialog::window() { return *window_; }

Fl_Browser& PrepareDialog::file_list_box() const {
  return *static_cast<Fl_Browser*>(control(id::kFileList));
}

Fl_Choice& PrepareDialog::preset_choice() const { return *static_cast<Fl_Choice*>(control(id::kPreset)); }

void PrepareDialog::files_dropped(std::string_view drop_text) { set_files(parse_dropped_paths(drop_text)); }

void PrepareDialog::set_files(std::vector<std::string> paths) {
  if (busy_) return;  // a batch is running: its list stays as it is
  Fl_Browser& list = file_list_box();
  list.clear();
  files_.clear();
  if (paths.size() >= kTooManyDroppedFiles) {
    message_box_(kPrepareCaption, std::string(msg::kTooManyFiles));
    return;
  }
  files_ = std::move(paths);
  for (const std::string& path : files_) list.add(path.c_str());
}

prepare::PrepareOptions PrepareDialog::read_options() const {
  auto checked = [this](int control_id) { return check_box(control_id)->value() != 0; };
  prepare::PrepareOptions options;
  option_controls_.read(options);
  for (int channel = 0; channel < 16; ++channel) {
    options.channels[static_cast<std::size_t>(channel)] = checked(id::kChannel1 + channel);
  }
  options.report = checked(id::kReport);
  const Fl_Choice& preset = preset_choice();
  if (preset.value() > 0 && preset.text() != nullptr) options.settings_file = presets_folder_ + "/" + preset.text();
  return options;
}

void PrepareDialog::set_all_channels(bool on) {
  for (int channel = 0; channel < 16; ++channel) check_box(id::kChannel1 + channel)->value(on ? 1 : 0);
  // Whichever of the two was clicked ends checked, the other unchecked.
  check_box(id::kAllChOn)->value(on ? 1 : 0);
  check_box(id::kAllChOff)->value(on ? 0 : 1);
}

void PrepareDialog::convert() {
  busy_ = true;
  window_->cursor(FL_CURSOR_WAIT);
  Fl::flush();
  const prepare::BatchResult result = runner_(files_, read_options());
  window_->cursor(FL_CURSOR_DEFAULT);
  busy_ = false;
  message_box_(kPrepareCaption, result.closing_message());
}

int run_preparation_dialog(const std::vector<std::string>& files) {
  use_japanese_font();
  PrepareDialog dialog;
  dialog.window().show();
  // The list shows full paths, as a drop delivers them; a file named on the command line may be
  // relative to the folder the program was started from.
  std::vector<std::string> paths;
  for (const std::string& file : files) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(file, error);
    paths.push_back(error ? file : full.string());
  }
  if (!paths.empty()) dialog.set_files(std::move(paths));
  return Fl::run();
}

}  // namespace zn::app
