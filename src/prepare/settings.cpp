#include "prepare/settings.h"

namespace zn::prepare {

const std::array<SectionInfo, kSectionCount> kSections = {{
    {"* MIDI tone conversion", 128},
    {"* MIDI tone base volume", 128},
    {"* MIDI tone volume", 26},
    {"* FM sound conversion", 26},
    {"* FM sound conversion priority", 26},
    {"* PSG sound conversion priority", 26},
    {"* FM drums conversion", 128},
    {"* FM drums volume", 128},
    {"* FM sound volume", 16},
    {"* PCM drums conversion", 128},
    {"* PCM drums volume", 128},
    {"* PCM drums pitch", 64},
    {"* PCM drums number", 64},
    {"* MIDI channels priority", 16},
    {"* FM drums register", 6},
    {"* sounds continuity judgment", 16},
}};

std::span<std::uint32_t> Settings::section(int s) {
  switch (s) {
    case kToneConversion: return tone_conversion;
    case kToneBaseVolume: return tone_base_volume;
    case kToneVolume: return tone_volume;
    case kFmSoundConversion: return fm_sound_conversion;
    case kFmPriority: return fm_priority;
    case kPsgPriority: return psg_priority;
    case kFmDrumsConversion: return fm_drums_conversion;
    case kFmDrumsVolume: return fm_drums_volume;
    case kFmSoundVolume: return fm_sound_volume;
    case kPcmDrumsConversion: return pcm_drums_conversion;
    case kPcmDrumsVolume: return pcm_drums_volume;
    case kPcmDrumsPitch: return pcm_drums_pitch;
    case kPcmDrumsNumber: return pcm_drums_number;
    case kChannelPriority: return channel_priority;
    case kFmDrumsRegister: return fm_drums_register;
    case kContinuity: return continuity;
    default: return {};
  }
}

std::span<const std::uint32_t> Settings::section(int s) const {
  return const_cast<Settings*>(this)->section(s);
}

// TODO(settings stage): defaults, parser, overrides.
Settings default_settings() { return {}; }
std::string apply_settings_text(std::string_view, Settings&) { return {}; }
std::string settings_path(const std::string& midi_path) {
  return midi_path.substr(0, midi_path.size() >= 4 ? midi_path.size() - 4 : 0) + ".txt";
}
std::string load_settings(const std::string&, const PrepareOptions&, Settings&) { return {}; }
void apply_dialog_overrides(const PrepareOptions&, Settings&) {}

}  // namespace zn::prepare
