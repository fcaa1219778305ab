#include "prepare/prepare_options.h"

#include "common/hardware.h"
#include "common/messages.h"

namespace zn::prepare {
namespace {

using Number = NumberOption<PrepareOptions>;
using Switch = SwitchOption<PrepareOptions>;

// The checks run in the table's order; the first failure is the one reported.
const Number kNumbers[] = {
    {"MIDI melody part", "--melody-volume", &PrepareOptions::melody_volume,
     "\"MIDI melody part\": volume in per cent, {range}", {0, 300, msg::kMelodyVolumeOverflow}},
    {"PCM drum", "--pcm-drum-volume", &PrepareOptions::pcm_drum_volume, "\"PCM drum\": volume in per cent, {range}",
     {0, 300, msg::kPcmDrumVolumeOverflow}},
    {"FM part", "--fm-volume", &PrepareOptions::fm_volume, "\"FM part\": volume in per cent, {range}",
     {0, 300, msg::kFmVolumeOverflow}},
    {"FM drum", "--fm-drum-volume", &PrepareOptions::fm_drum_volume,
     "\"FM drum\" (edit): volume in per cent, {range}", {0, 300, msg::kFmDrumVolumeOverflow}},
    {"PSG part", "--psg-volume", &PrepareOptions::psg_volume, "\"PSG part\": volume in per cent, {range}",
     {0, 300, msg::kPsgVolumeOverflow}},
    // Checked after "FM drum" has forced the count to 0.
    {"PCM drums", "--pcm-drums", &PrepareOptions::pcm_drums,
     "\"PCM drums\": PCM drum channels, {range} (taken as 0 while \"FM drum\" is on)",
     {0, 8, msg::kDrumChannelsOverflow}, [](const PrepareOptions& o) { return o.pcm_drum_channels(); }},
    {"SCC Priority", "--scc-priority", &PrepareOptions::scc_priority,
     "\"SCC Priority\": voices the PCM part keeps, {range}", {0, 99, msg::kPcmPriorityOverflow}},
    // Only the upper bound: a negative play time cuts every channel off once its notes stop.
    {"Play time", "--play-time", &PrepareOptions::play_time,
     "\"Play time\": seconds after which channels stop once silent, {range}",
     {.highest = hw::kPlayTimeLimitSeconds - 1, .message = msg::kPlayTime60}},
};

const Switch kSwitches[] = {
    {"Concert SD", "--concert-sd", &PrepareOptions::concert_sd, "\"Concert SD\" on (default off)"},
    {"Error Skip", "--error-skip", &PrepareOptions::error_skip,
     "\"Error Skip\" on (default off): let track and file length mismatches, note errors and the FM/PSG "
     "bookkeeping check pass"},
    {"FM Priority", "--fm-priority", &PrepareOptions::fm_priority, "\"FM Priority\" on (default off)"},
    {"Vol Priority", "--vol-priority", &PrepareOptions::vol_priority, "\"Vol Priority\" on (default off)"},
    {"PSG Priority", "--psg-priority", &PrepareOptions::psg_priority, "\"PSG Priority\" on (default off)"},
    {"PSG Use", "--psg-use", &PrepareOptions::psg_use, "\"PSG Use\" on (default off: the PSG part is never used)"},
    {"FM drum", "--no-fm-drum", &PrepareOptions::fm_drum, "\"FM drum\" (check box) off (default on)"},
    {"Synth Bass", "--no-synth-bass", &PrepareOptions::synth_bass, "\"Synth Bass\" off (default on)"},
    {"FM strict", "--no-fm-strict", &PrepareOptions::fm_strict, "\"FM strict\" off (default on)"},
};

}  // namespace

std::span<const NumberOption<PrepareOptions>> prepare_numbers() { return kNumbers; }
std::span<const SwitchOption<PrepareOptions>> prepare_switches() { return kSwitches; }

Completion check_numbers(const PrepareOptions& options) {
  return check_ranges(prepare_numbers(), options);
}

}  // namespace zn::prepare
