#pragma once
// The converter dialog: "参照" picks a DDD file, the controls fill a ConvertOptions record, and
// "Convert" runs one conversion and shows its closing message.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dialog_common.h"
#include "app/option_controls.h"
#include "common/result.h"
#include "convert/convert_driver.h"
#include "render/sound_output.h"

class Fl_Check_Button;
class Fl_Double_Window;
class Fl_Input;
class Fl_Widget;

namespace zn::app {

// Control identifiers of the converter dialog.
namespace convert_control {
enum : int {
  kDddFile = 1000,
  kTitleName,
  kBrowse,             // "参照"
  kFileName,
  kPcmDrums,
  kConvert,
  kEnd,
  kMasterVolume,
  kVolumeCoefficient,
  kErrorSkip,
  kMusicPlayTime,
  kFluctuation,
  kVolFluctuation,
  kReleaseTime,
  kDataCompression,
  kPlay,               // "試聴 : Play": the song the last Convert made
  kStop,               // "停止 : Stop"
};
inline constexpr int kFirst = kDddFile;
inline constexpr int kLast = kStop;
}  // namespace convert_control

inline constexpr const char* kConvertCaption = "Zn_Converter";
// The file chooser's filter: its text, then the pattern.
inline constexpr const char* kDddFilterText = "DDD File  （ *.ddd ）";
inline constexpr const char* kDddFilterPattern = "*.ddd";

// Asks the user for a DDD file; nothing when the chooser was cancelled.
using FileChooser = std::function<std::optional<std::string>()>;
using ConvertRunner = std::function<convert::ConvertResult(convert::ConvertOptions)>;
// Starts playing the song of a sequence file (and the PCM file it names); a failure is why it cannot
// be heard. The stopper stops it.
using SongPlayer = std::function<Completion(const std::string& sequence_path)>;
using SongStopper = std::function<void()>;

// The desktop's own "open file" chooser, filtered to DDD files.
std::optional<std::string> choose_ddd_file();

using convert::music_name_from_path;

class ConvertDialog : public DialogControls<convert_control::kFirst, convert_control::kLast> {
 public:
  ConvertDialog();
  ~ConvertDialog();
  ConvertDialog(const ConvertDialog&) = delete;
  ConvertDialog& operator=(const ConvertDialog&) = delete;

  Fl_Double_Window& window();

  // The options record as the controls hold it now, or the message that stops it (a title or a
  // name that Shift-JIS cannot hold).
  Result<convert::ConvertOptions> read_options() const;

  // What choosing a DDD file with "参照" does: its path into "DDD File", its name into "File Name".
  void set_ddd_file(const std::string& path);

  // Defaults: show_message_box, choose_ddd_file and convert::run_convert.
  void set_message_box(MessageBox message_box) { message_box_ = std::move(message_box); }
  void set_file_chooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  void set_convert_runner(ConvertRunner runner) { runner_ = std::move(runner); }
  // Defaults: the player's renderer and the desktop's sound device.
  void set_song_player(SongPlayer player, SongStopper stopper) {
    player_ = std::move(player);
    stopper_ = std::move(stopper);
  }

 private:
  void browse();
  void convert();
  void play();
  void stop();
  void enable_preview(bool enabled);

  std::unique_ptr<Fl_Double_Window> window_;
  OptionControls<convert::ConvertOptions> option_controls_{convert::convert_numbers(), convert::convert_switches()};
  MessageBox message_box_;
  FileChooser chooser_;
  ConvertRunner runner_;
  std::unique_ptr<render::SoundOutput> sound_;
  SongPlayer player_;
  SongStopper stopper_;
  std::string made_song_;  // the ".ZN" file of the last successful Convert
};

// Opens the converter dialog, with `ddd_path` chosen as by "参照" when it is not empty, and returns
// when it is closed (exit status 0).
int run_converter_dialog(const std::string& ddd_path = {});

}  // namespace zn::app
