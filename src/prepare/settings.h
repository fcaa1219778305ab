#pragma once
// The sixteen settings tables of the preparation program, their defaults, the settings text beside
// each MIDI file and the dialog options that override them.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "prepare/prepare_options.h"

namespace zn::prepare {

enum Section {
  kToneConversion,       // "* MIDI tone conversion": program -> tone category 0..25
  kToneBaseVolume,       // "* MIDI tone base volume": program -> per cent
  kToneVolume,           // "* MIDI tone volume": tone category -> per cent
  kFmSoundConversion,    // "* FM sound conversion": tone category -> FM instrument 0..15
  kFmPriority,           // "* FM sound conversion priority": tone category -> priority
  kPsgPriority,          // "* PSG sound conversion priority": tone category -> priority
  kFmDrumsConversion,    // "* FM drums conversion": drum note -> FM drum 0..8, 9+ = none
  kFmDrumsVolume,        // "* FM drums volume": drum note -> per cent
  kFmSoundVolume,        // "* FM sound volume": FM instrument -> per cent
  kPcmDrumsConversion,   // "* PCM drums conversion": drum note -> PCM drum value 0..63, 99+ = none
  kPcmDrumsVolume,       // "* PCM drums volume": drum note -> per cent
  kPcmDrumsPitch,        // "* PCM drums pitch": PCM drum value -> pitch byte
  kPcmDrumsNumber,       // "* PCM drums number": PCM drum value -> sample number
  kChannelPriority,      // "* MIDI channels priority": channel -> priority (100 normal)
  kFmDrumsRegister,      // "* FM drums register": 6 values for the DDD header
  kContinuity,           // "* sounds continuity judgment": channel -> frames of silence
  kSectionCount
};

struct SectionInfo {
  std::string_view name;
  int count;
};

// Section names and value counts, in the order the settings text is read.
extern const std::array<SectionInfo, kSectionCount> kSections;

struct Settings {
  std::array<std::uint32_t, 128> tone_conversion{};
  std::array<std::uint32_t, 128> tone_base_volume{};
  std::array<std::uint32_t, 26> tone_volume{};
  std::array<std::uint32_t, 26> fm_sound_conversion{};
  std::array<std::uint32_t, 26> fm_priority{};
  std::array<std::uint32_t, 26> psg_priority{};
  std::array<std::uint32_t, 128> fm_drums_conversion{};
  std::array<std::uint32_t, 128> fm_drums_volume{};
  std::array<std::uint32_t, 16> fm_sound_volume{};
  std::array<std::uint32_t, 128> pcm_drums_conversion{};
  std::array<std::uint32_t, 128> pcm_drums_volume{};
  std::array<std::uint32_t, 64> pcm_drums_pitch{};
  std::array<std::uint32_t, 64> pcm_drums_number{};
  std::array<std::uint32_t, 16> channel_priority{};
  std::array<std::uint32_t, 6> fm_drums_register{};
  std::array<std::uint32_t, 16> continuity{};

  // The table of a section, in the order of `Section`.
  std::span<std::uint32_t> section(int s);
  std::span<const std::uint32_t> section(int s) const;
};

// A settings value, or 0 where the index lies past the table (a value of another table may index
// this one).
template <std::size_t N>
std::uint32_t table_value(const std::array<std::uint32_t, N>& table, std::uint64_t index) {
  return index < N ? table[index] : 0;
}

// The built-in defaults (set once per batch).
Settings default_settings();

// `settings` with a settings text read over them: every section found takes its values, in section
// order. From a "#" to the end of its line is a comment (names, digits and "*" in it mean nothing).
// Refuses with the "not enough settings" message naming the section that ran short.
Result<Settings> apply_settings_text(std::string_view text, Settings settings);

// A settings text holding all sixteen sections with the values of `settings`, one value per line,
// each named in a comment (GM program or drum, tone category, channel, ...). Read back over any
// tables it gives `settings` again.
std::string settings_template(const Settings& settings);

// Refuses with the "setting out of range" message naming the first section (in section order) holding
// a value that would index past a table: a tone category above 25, an FM instrument above 15, a PCM
// drum value from 64 to 98.
Completion check_setting_ranges(const Settings& settings);

// The settings file of a MIDI path: the path without its last four characters, plus ".txt".
std::string settings_path(const std::string& midi_path);

struct SongSettings {
  Settings settings;
  bool song_file_read = false;  // the song's own settings file was there and was read
};

// Reads `preset_text` and then `song_text` (when the song has a settings text) over the settings
// `before`, applies the dialog overrides, then checks that no value would index past a table. A
// failure ends the batch.
Result<Settings> apply_settings_texts(std::string_view preset_text, const std::string_view* song_text,
                                      const PrepareOptions& options, const Settings& before);

// Reads `preset_text` (the batch's settings file, if any) and then the settings file beside
// `midi_path` over the settings `before` (a file that cannot be read is silently ignored), applies the
// dialog overrides, then checks that no value would index past a table. A failure ends the batch.
Result<SongSettings> load_settings(const std::string& midi_path, const PrepareOptions& options,
                                   const Settings& before, std::string_view preset_text = {});

// "Synth Bass", "FM Priority", "PSG Priority" and "PSG Use" over `settings`, in that order.
Settings with_dialog_overrides(const PrepareOptions& options, Settings settings);

}  // namespace zn::prepare
