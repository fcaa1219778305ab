#include "app/convert_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Native_File_Chooser.H>

#include <filesystem>
#include <system_error>

#include "common/decimal_text.h"
#include "common/messages.h"
#include "render/song_files.h"
#include "render/song_renderer.h"

namespace zn::app {

namespace id = convert_control;

std::optional<std::string> choose_ddd_file() {
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title("開く");
  const std::string filter = std::string(kDddFilterText) + "\t" + kDddFilterPattern;
  chooser.filter(filter.c_str());
  // The output files go into the current folder, so the chooser starts there.
  std::error_code error;
  const std::string here = std::filesystem::current_path(error).string();
  if (!error) chooser.directory(here.c_str());
  if (chooser.show() != 0 || chooser.filename() == nullptr || chooser.filename()[0] == '\0') {
    return std::nullopt;
  }
  return std::string(chooser.filename());
}

ConvertDialog::ConvertDialog()
    : message_box_(show_message_box), chooser_(choose_ddd_file), runner_(convert::run_convert),
      sound_(std::make_unique<render::SoundOutput>()) {
  player_ = [this](const std::string& sequence_path) {
    const Result<render::LoadedSong> song = render::load_song(sequence_path, "");
    if (!song.ok()) return Completion(song.failure());
    return sound_->play(render::render_song_pcm16(song.value().sequence, song.value().pcm, render::Parts{}));
  };
  stopper_ = [this] { sound_->stop(); };
  window_ = std::make_unique<Fl_Double_Window>(490, 318, kConvertCaption);

  auto add_edit = [this](int control_id, int x, int y, int w, const char* label, const char* initial) {
    return add(control_id, make_edit(x, y, w, label, initial));
  };
  using Options = convert::ConvertOptions;
  // The options' labels and defaults come from the option table; only the places are the window's.
  auto add_number = [this](int control_id, int x, int y, int w, std::int32_t Options::*field) {
    return add(control_id, option_controls_.number(x, y, w, field));
  };
  auto add_switch = [this](int control_id, int x, int y, int w, bool Options::*field) {
    return add(control_id, option_controls_.check_box(x, y, w, field));
  };
  auto add_button = [this](int control_id, int x, int y, int w, const char* label) {
    return add(control_id, make_button(x, y, w, label));
  };

  add_edit(id::kDddFile, 140, 12, 260, "DDD File", "");
  add_button(id::kBrowse, 406, 9, 72, "参照")->callback([](Fl_Widget*, void* self) {
    static_cast<ConvertDialog*>(self)->browse();
  }, this);
  add_edit(id::kTitleName, 140, 44, 338, "Title Name", "");
  add_edit(id::kFileName, 140, 76, 120, "File Name", "");
  add_edit(id::kPcmDrums, 140, 108, 120, "PCM Drums", Options{}.pcm_set_name.c_str());

  add_number(id::kMasterVolume, 140, 148, 70, &Options::master_volume);
  add_number(id::kVolumeCoefficient, 140, 180, 70, &Options::volume_coefficient);
  add_number(id::kMusicPlayTime, 140, 212, 70, &Options::play_time);
  add_number(id::kReleaseTime, 140, 244, 70, &Options::release_time);

  auto* options = new Fl_Group(280, 140, 198, 130, "Options");
  options->box(FL_ENGRAVED_FRAME);
  options->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  options->labelsize(kTextSize);
  options->labelfont(FL_HELVETICA_BOLD);
  add_switch(id::kErrorSkip, 292, 162, 180, &Options::error_skip);
  add_switch(id::kFluctuation, 292, 187, 180, &Options::fluctuation);
  add_switch(id::kVolFluctuation, 292, 212, 180, &Options::vol_fluctuation);
  add_switch(id::kDataCompression, 292, 237, 180, &Options::compress);
  options->end();

  add_button(id::kConvert, 280, 280, 95, "Convert")->callback([](Fl_Widget*, void* self) {
    static_cast<ConvertDialog*>(self)->convert();
  }, this);
  add_button(id::kEnd, 383, 280, 95, "End")->callback([](Fl_Widget*, void* self) {
    static_cast<ConvertDialog*>(self)->window_->hide();
  }, this);
  // The preview, in the free corner left of Convert: it plays the song the last Convert made.
  add_button(id::kPlay, 60, 280, 100, "試聴 : Play")->callback([](Fl_Widget*, void* self) {
    static_cast<ConvertDialog*>(self)->play();
  }, this);
  add_button(id::kStop, 166, 280, 100, "停止 : Stop")->callback([](Fl_Widget*, void* self) {
    static_cast<ConvertDialog*>(self)->stop();
  }, this);
  enable_preview(false);

  window_->end();
  set_dialog_icon(*window_);
}

ConvertDialog::~ConvertDialog() { stopper_(); }

Fl_Double_Window& ConvertDialog::window() { return *window_; }

Result<convert::ConvertOptions> ConvertDialog::read_options() const {
  auto text = [this](int control_id) { return std::string(edit(control_id)->value()); };
  convert::ConvertOptions typed;
  typed.ddd_path = text(id::kDddFile);
  typed.music_name = text(id::kFileName);
  typed.pcm_set_name = text(id::kPcmDrums);
  Result<convert::ConvertOptions> titled = convert::with_utf8_title(std::move(typed), text(id::kTitleName));
  if (!titled.ok()) return titled.failure();
  convert::ConvertOptions options = std::move(titled).value();
  option_controls_.read(options);
  options.drums_dir = convert::default_drums_dir();
  return options;
}

void ConvertDialog::browse() {
  const std::optional<std::string> path = chooser_();
  if (path) set_ddd_file(*path);
}

void ConvertDialog::set_ddd_file(const std::string& path) {
  edit(id::kDddFile)->value(path.c_str());
  edit(id::kFileName)->value(music_name_from_path(path).c_str());
}

void ConvertDialog::convert() {
  // The files being played are about to be written again.
  stopper_();
  enable_preview(false);
  const Result<convert::ConvertOptions> options = read_options();
  std::string message = options.ok() ? std::string() : options.message();
  if (options.ok()) {
    window_->cursor(FL_CURSOR_WAIT);
    Fl::flush();
    const convert::ConvertResult result = runner_(options.value());
    window_->cursor(FL_CURSOR_DEFAULT);
    message = result.closing_message();
    for (const std::string& warning : result.warnings) message += "\n" + warning;
    if (result.success()) {
      made_song_ = result.written.value().sequence_path;
      enable_preview(true);
    }
  }
  message_box_(kConvertCaption, message);
}

void ConvertDialog::enable_preview(bool enabled) {
  for (const int button : {id::kPlay, id::kStop}) {
    if (enabled) {
      control(button)->activate();
    } else {
      control(button)->deactivate();
    }
  }
}

void ConvertDialog::play() {
  window_->cursor(FL_CURSOR_WAIT);
  Fl::flush();
  const Completion played = player_(made_song_);
  window_->cursor(FL_CURSOR_DEFAULT);
  if (!played.ok()) message_box_(kConvertCaption, played.message());
}

void ConvertDialog::stop() { stopper_(); }

int run_converter_dialog(const std::string& ddd_path) {
  use_japanese_font();
  ConvertDialog dialog;
  if (!ddd_path.empty()) {
    // "参照" gives a full path; a file named on the command line may be relative.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(ddd_path, error);
    dialog.set_ddd_file(error ? ddd_path : full.string());
  }
  dialog.window().show();
  return Fl::run();
}

}  // namespace zn::app
