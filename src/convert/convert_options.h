#pragma once
// The inputs of one Convert: one field per control of the converter dialog, with its defaults.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/option_table.h"
#include "common/result.h"

namespace zn::convert {

struct ConvertOptions {
  std::string ddd_path;                  // "DDD File"
  std::string title;                     // "Title Name", Shift-JIS bytes as typed
  // Names as typed (UTF-8); their length limits count Shift-JIS bytes.
  std::string music_name;                // "File Name" (upper-cased by validation)
  std::string pcm_set_name = "MIDI_ZN3"; // "PCM Drums" (empty: the File Name; upper-cased)
  std::int32_t master_volume = 375;      // "Master Volume"
  std::int32_t volume_coefficient = 0;   // "Volume Coefficient"
  std::int32_t play_time = 600;          // "Music Play Time", seconds
  std::int32_t release_time = 60;        // "Release Time", ticks of 1/60 s
  bool error_skip = false;               // "Error Skip"
  bool fluctuation = true;               // "Fluctuation"
  bool vol_fluctuation = false;          // "Vol Fluctuation"
  bool compress = false;                 // "Data Compression"
  std::string drums_dir;                 // folder of the 14 drum files; empty = the built-in kit
  std::string output_dir = ".";          // where the output files go
  bool write_wav = false;                // also the song as sound, NAME.wav
};

// The dialog's numbers and check boxes, in the command line's order.
std::span<const NumberOption<ConvertOptions>> convert_numbers();
std::span<const SwitchOption<ConvertOptions>> convert_switches();

// The title in full-width Shift-JIS characters (at most 32) followed by 21 full-width spaces.
std::string make_title_text(std::string_view title_sjis);

// What choosing a DDD file puts into "File Name": trailing blanks trimmed, the path's last component,
// minus its last four characters (".ddd"; a multi-byte UTF-8 character counts as one), upper-cased
// ("/music/song.ddd" -> "SONG").
std::string music_name_from_path(std::string_view path);

// The front ends take their texts in UTF-8. The options with the title in Shift-JIS (the player
// header and the MML texts hold it so), once both names are found to be storable there too (the
// sequence file names its PCM file). A failure is the message of the text Shift-JIS cannot hold.
Result<ConvertOptions> with_utf8_title(ConvertOptions options, std::string_view title_utf8);

// The drum folder a front end uses: "drums" in the current folder when it exists, else empty (the
// built-in kit).
std::string default_drums_dir();

// Checks File Name, PCM Drums, Master Volume and Volume Coefficient, in that order, and gives the
// options with both names upper-cased (an empty PCM Drums takes the File Name). A name holding '/',
// '\\' or ".." is refused: the names are bare file names. A failure is the first check's message.
Result<ConvertOptions> validate_options(ConvertOptions options);

// Checks Music Play Time, then Release Time. They are checked once the song has been read: a DDD or
// drum file that cannot be read is reported before a time out of range.
Completion check_song_times(const ConvertOptions& options);

}  // namespace zn::convert
