#include "support/option_cases.h"

#include "common/messages.h"

namespace zn::test {
namespace {

const OptionCase kPrepareCases[] = {
    {"--melody-volume", "0", ""},
    {"--melody-volume", "300", ""},
    {"--melody-volume", "-1", msg::kMelodyVolumeOverflow},
    {"--melody-volume", "301", msg::kMelodyVolumeOverflow},
    {"--melody-volume", "99999999999", msg::kMelodyVolumeOverflow},  // saturates to 32 bits
    {"--pcm-drum-volume", "300", ""},
    {"--pcm-drum-volume", "301", msg::kPcmDrumVolumeOverflow},
    {"--fm-volume", "0", ""},
    {"--fm-volume", "300", ""},
    {"--fm-volume", "301", msg::kFmVolumeOverflow},
    {"--fm-drum-volume", "300", ""},
    {"--fm-drum-volume", "301", msg::kFmDrumVolumeOverflow},
    {"--psg-volume", "300", ""},
    {"--psg-volume", "-1", msg::kPsgVolumeOverflow},
    // The PCM drum channels are taken as 0 while "FM drum" is on, whatever was typed.
    {"--pcm-drums", "9", ""},
    {"--pcm-drums", "-1", ""},
    {"--pcm-drums", "8", "", "--no-fm-drum"},
    {"--pcm-drums", "9", msg::kDrumChannelsOverflow, "--no-fm-drum"},
    {"--pcm-drums", "010", msg::kDrumChannelsOverflow, "--no-fm-drum"},  // decimal, never octal
    {"--pcm-drums", "-1", msg::kDrumChannelsOverflow, "--no-fm-drum"},
    {"--scc-priority", "0", ""},
    {"--scc-priority", "99", ""},
    {"--scc-priority", "100", msg::kPcmPriorityOverflow},
    {"--scc-priority", "-1", msg::kPcmPriorityOverflow},
    // Only the upper bound.
    {"--play-time", "3599", ""},
    {"--play-time", "03599", ""},
    {"--play-time", "-5", ""},
    {"--play-time", "3600", msg::kPlayTime60},
};

const OptionCase kConvertCases[] = {
    // Only the upper limits of the levels.
    {"--master-volume", "1000", ""},
    {"--master-volume", "-5000", ""},
    {"--master-volume", "1001", msg::kMasterVolumeRange},
    {"--master-volume", "01001", msg::kMasterVolumeRange},  // decimal, as an edit reads it
    {"--volume-coefficient", "255", ""},
    {"--volume-coefficient", "-300", ""},
    {"--volume-coefficient", "256", msg::kVolumeCoefficientRange},
    // The times refuse 0 and their upper limit; negative times pass.
    {"--play-time", "1", ""},
    {"--play-time", "3599", ""},
    {"--play-time", "-5", ""},
    {"--play-time", "-99999999999", ""},  // saturates to 32 bits
    {"--play-time", "0", msg::kPlayTimeZero},
    {"--play-time", "3600", msg::kPlayTime60},
    {"--release-time", "1", ""},
    {"--release-time", "599", ""},
    {"--release-time", "-5", ""},
    {"--release-time", "0", msg::kReleaseTimeZero},
    {"--release-time", "600", msg::kReleaseTime10},
    {"--release-time", "99999999999", msg::kReleaseTime10},
};

}  // namespace

std::span<const OptionCase> prepare_option_cases() { return kPrepareCases; }
std::span<const OptionCase> convert_option_cases() { return kConvertCases; }

}  // namespace zn::test
