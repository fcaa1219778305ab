#pragma once
// The options of one preparation batch: one field per control of the preparation dialog, with the
// dialog's defaults.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "common/option_table.h"
#include "common/result.h"

namespace zn::prepare {

struct PrepareOptions {
  std::int32_t melody_volume = 100;    // "MIDI melody part", per cent
  std::int32_t pcm_drum_volume = 80;   // "PCM drum", per cent
  std::int32_t fm_volume = 80;         // "FM part", per cent
  std::int32_t fm_drum_volume = 50;    // "FM drum" edit, per cent
  std::int32_t psg_volume = 50;        // "PSG part", per cent
  std::int32_t pcm_drums = 0;          // "PCM drums": PCM drum channels as typed (0..8)
  std::int32_t scc_priority = 3;       // "SCC Priority": voices the PCM part keeps (0..99)
  std::int32_t play_time = 600;        // "Play time", seconds (below 3600)
  bool concert_sd = false;             // "Concert SD"
  bool error_skip = false;             // "Error Skip"
  bool fm_priority = false;            // "FM Priority"
  bool fm_drum = true;                 // "FM drum" check box
  bool synth_bass = true;              // "Synth Bass"
  bool vol_priority = false;           // "Vol Priority"
  bool fm_strict = true;               // "FM strict"
  bool psg_priority = false;           // "PSG Priority"
  bool psg_use = false;                // "PSG Use"
  std::array<bool, 16> channels{true, true, true, true, true, true, true, true,
                                true, true, true, true, true, true, true, true};  // "1".."16"
  // Beside the conversion: views of what it decided, and a settings file for every song.
  bool report = false;        // "Report": song_report.txt beside each DDD file
  bool picture = false;       // song_parts.png beside each DDD file
  std::string settings_file;  // "Preset": read before each song's own settings file; empty = none

  // With FM drums on the PCM part has no drum channels, whatever was typed.
  std::int32_t pcm_drum_channels() const { return fm_drum ? 0 : pcm_drums; }
  std::int32_t pcm_melody_channels() const { return 4 - pcm_drum_channels(); }
  std::int32_t fm_channels() const { return fm_drum ? 6 : 9; }
};

// The dialog's numbers and check boxes (the channel boxes aside), in the command line's order.
std::span<const NumberOption<PrepareOptions>> prepare_numbers();
std::span<const SwitchOption<PrepareOptions>> prepare_switches();

// Checks the numbers in the table's order: the first one outside its range gives its message.
Completion check_numbers(const PrepareOptions& options);

}  // namespace zn::prepare
