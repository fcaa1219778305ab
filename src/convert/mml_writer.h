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

inline constexpr std::uint8_t kMmlRest = 1;
inline constexpr std::uint8_t kMmlNote = 2;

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

// The longest track line either text writes, counted from the track letter: the compiler cuts
// lines of 255 characters and more.
inline constexpr int kMmlMaxLineLength = 250;
// What the MGSDRV driver and its compiler can hold.
inline constexpr std::int64_t kMmlMaxTrackData = 16330;  // sum of the "#alloc" sizes
inline constexpr std::size_t kMmlMaxTextBytes = 49152;

// Returns the whole first text (lengths in ticks). Adds the closing key-offs to `ticks.note_grid`.
std::string build_first_mml(TickTables& ticks, const ToneTables& tones, std::string_view title_sjis,
                            MmlWork& work);

// Returns the whole second text (note values at the song tempo), built from the first's work.
std::string build_second_mml(const TickTables& ticks, MmlWork& work);

// Reasons a text cannot fit the MGSDRV driver or its compiler (empty when it fits). The sizes are
// read from the text's own "#alloc" line, so `work` may already hold the other text's estimates.
std::vector<std::string> mml_fit_problems(const std::string& text, const MmlWork& work);

// The tempo the second text states and counts in: the song tempo doubled or halved the fewest
// times that bring it into 75..221 (the compiler's lengths fail outside), unchanged inside.
double mml_second_tempo(double song_tempo);

// `MmlTickToUnits`: ticks to units of 192 per whole note at `tempo`.
std::int32_t mml_tick_to_units(std::int64_t ticks, double tempo);

}  // namespace zn::convert
