#pragma once
// Decides, frame by frame, which part of the target hardware each melodic MIDI channel plays on:
// the PCM part by default, whole segments moved to the FM or PSG part where the PCM part is over
// its "SCC Priority".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/midi_reader.h"
#include "prepare/prepare_options.h"
#include "prepare/settings.h"

namespace zn::prepare {

struct PartMap {
  std::int32_t frame_count = 0;  // F: frames 0..F-1, F-1 = frame of the song's last channel event
  // part[c][f]: 0 PCM part, 1 FM part, 2 PSG part (ddd::kPart*). Channel 10 stays 0.
  std::array<std::vector<std::uint8_t>, 16> part;
};

// Empties the timelines of the channels whose box is off: they take no part in the conversion.
void drop_unchecked_channels(const PrepareOptions& options, MidiSong& song);

// Returns an empty text or the pronunciation-error message.
std::string assign_parts(const MidiSong& song, const PrepareOptions& options, const Settings& settings,
                         PartMap& parts);

}  // namespace zn::prepare
