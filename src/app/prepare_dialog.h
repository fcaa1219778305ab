#pragma once
// The preparation dialog: MIDI files are dropped on the window, the controls fill a PrepareOptions
// record, and "Convert" runs one batch and shows its closing message.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_common.h"
#include "app/option_controls.h"
#include "prepare/batch.h"
#include "prepare/prepare_options.h"

class Fl_Browser;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Double_Window;
class Fl_Input;
class Fl_Widget;

namespace zn::app {

// Control identifiers of the preparation dialog.
namespace prepare_control {
enum : int {
  kFileList = 1000,  // "ここに FILE を DROP"
  kConvert,
  kEnd,
  kMelodyVolume,     // "MIDI melody part"
  kPcmDrumVolume,    // "PCM drum" (disabled)
  kFmVolume,         // "FM part"
  kFmDrumVolume,     // "FM drum" edit
  kConcertSd,        // (disabled)
  kErrorSkip,
  kFmPriority,
  kPcmDrums,         // PCM drum channels (disabled)
  kSccPriority,
  kFmDrum,           // "FM drum" check box
  kSynthBass,
  kVolPriority,
  kChannel1,         // "1" .. "16": kChannel1 .. kChannel1 + 15
  kFmStrict = kChannel1 + 16,
  kPlayTime,
  kPsgVolume,        // "PSG part"
  kPsgPriority,
  kPsgUse,
  kAllChOn,
  kAllChOff,
  kReport,           // "Report": song_report.txt beside each DDD file
  kPreset,           // "Preset": a settings file of the presets folder, or none
};
inline constexpr int kFirst = kFileList;
inline constexpr int kLast = kPreset;
}  // namespace prepare_control

inline constexpr const char* kPrepareCaption = "Zn_Converter_preparation";
// A drop of this many files or more is refused.
inline constexpr std::size_t kTooManyDroppedFiles = 100000;

using BatchRunner =
    std::function<prepare::BatchResult(const std::vector<std::string>&, const prepare::PrepareOptions&)>;

class DropWindow;

// The folder of ready settings files: "presets" beside the program, else beside its folder (a build
// folder inside the source tree), else the installed share/zn-converter/presets.
std::string default_presets_folder();

// The "Preset" choice's first entry: no settings file for the batch.
inline constexpr const char* kNoPreset = "none";

class PrepareDialog : public DialogControls<prepare_control::kFirst, prepare_control::kLast> {
 public:
  // The "Preset" choice offers the settings files (*.txt) of `presets_folder`, by name.
  explicit PrepareDialog(const std::string& presets_folder = default_presets_folder());
  ~PrepareDialog();
  PrepareDialog(const PrepareDialog&) = delete;
  PrepareDialog& operator=(const PrepareDialog&) = delete;

  Fl_Double_Window& window();
  Fl_Browser& file_list_box() const;
  Fl_Choice& preset_choice() const;

  // The dropped paths, in drop order.
  const std::vector<std::string>& files() const { return files_; }
  bool busy() const { return busy_; }

  // What the window does with the text of a file drop (see parse_dropped_paths).
  void files_dropped(std::string_view drop_text);
  // What a drop does with its paths: they replace the list (too many: a message and an empty list).
  // Also the files the program was started with ("--dialog FILES...").
  void set_files(std::vector<std::string> paths);
  // The options record as the controls hold it now.
  prepare::PrepareOptions read_options() const;

  // Defaults: show_message_box and prepare::run_batch.
  void set_message_box(MessageBox message_box) { message_box_ = std::move(message_box); }
  void set_batch_runner(BatchRunner runner) { runner_ = std::move(runner); }

 private:
  void convert();
  void set_all_channels(bool on);

  std::unique_ptr<DropWindow> window_;
  OptionControls<prepare::PrepareOptions> option_controls_{prepare::prepare_numbers(), prepare::prepare_switches()};
  std::vector<std::string> files_;
  std::string presets_folder_;
  bool busy_ = false;
  MessageBox message_box_;
  BatchRunner runner_;
};

// Opens the preparation dialog, with `files` in its list as if dropped there, and returns when it is
// closed (exit status 0).
int run_preparation_dialog(const std::vector<std::string>& files = {});

}  // namespace zn::app
