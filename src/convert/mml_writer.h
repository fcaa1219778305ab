#pragma once
// The two MGSDRV MML texts of a song: the first counts lengths in ticks under "#tempo 75", the
// second converts them to note values at the song's tempo.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/tick_model.h"
#include "convert/tone_tables.h"

namespace zn::convert {

struct MmlToken {
  std::uint8_t kind = 0;  // 1 rest, 2 note (a drum hit on the drum track)
  std::string text;       // command text (at most 31 characters)
  std::int32_t length = 0;  // ticks; -1 for the drum track's last hit
};

// What the first text leaves for the second.
struct MmlWork {
  std::array<std::vector<MmlToken>, 16> tokens;     // `MmlTokenList` per track
  std::string psg_definitions;                      // `PsgDefinitionText`
  std::string scc_definitions;                      // `SccDefinitionText`
  std::array<std::int32_t, 18> alloc_sizes{};       // `AllocSizes`
  std::array<std::string, 16> default_length_line;  // `DefaultLengthLine`
  std::array<std::string, 11> header_lines;         // `HeaderLines`
  std::array<std::string, 16> track_text;           // `MmlTrackText`
};

// Returns the whole first text (lengths in ticks). Adds the closing key-offs to `ticks.note_grid`.
std::string build_first_mml(TickTables& ticks, const ToneTables& tones, std::string_view title_sjis,
                            MmlWork& work);

// Returns the whole second text (note values at the song tempo), built from the first's work.
std::string build_second_mml(const TickTables& ticks, MmlWork& work);

// Reasons a text cannot fit the MGSDRV driver or its compiler (empty when it fits).
std::vector<std::string> mml_fit_problems(const std::string& text, const MmlWork& work);

}  // namespace zn::convert
