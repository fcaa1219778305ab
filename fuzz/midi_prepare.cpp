#include <algorithm>
#include <vector>

#include "convert/tick_model.h"
#include "convert/tone_tables.h"
#include "harnesses.h"
#include "prepare/batch.h"
#include "prepare/settings.h"

namespace zn::fuzz {
namespace {

// The dialog's defaults, and every switch turned the other way with the volumes at their top.
std::vector<prepare::PrepareOptions> option_sets() {
  prepare::PrepareOptions turned;
  turned.melody_volume = turned.pcm_drum_volume = turned.fm_volume = turned.fm_drum_volume = turned.psg_volume = 300;
  turned.fm_drum = false;
  turned.pcm_drums = 3;
  turned.scc_priority = 0;
  turned.play_time = 20;
  turned.concert_sd = turned.error_skip = turned.fm_priority = turned.vol_priority = true;
  turned.psg_priority = turned.psg_use = true;
  turned.synth_bass = turned.fm_strict = false;
  turned.channels[1] = false;
  return {prepare::PrepareOptions{}, turned};
}

}  // namespace

std::string midi_prepare(Input data) {
  static const std::vector<prepare::PrepareOptions> kOptionSets = option_sets();
  static const convert::ToneTables kTones = convert::prepare_tone_tables(false);

  static constexpr std::string_view kHeader = "MThd";
  const auto header = std::search(data.begin(), data.end(), kHeader.begin(), kHeader.end());
  const std::string_view settings_text(reinterpret_cast<const char*>(data.data()),
                                       static_cast<std::size_t>(header - data.begin()));
  const std::vector<std::uint8_t> image(header == data.end() ? data.begin() : header, data.end());

  for (const auto& options : kOptionSets) {
    const Result<prepare::Settings> settings =
        prepare::apply_settings_texts({}, &settings_text, options, prepare::default_settings());
    if (!settings.ok()) continue;
    const prepare::PreparedSong song = prepare::prepare_midi(image, image.size(), options, settings.value());
    if (!song.ddd.ok()) continue;
    // A prepared song is never refused by the converter as broken.
    if (const auto loaded = convert::load_ddd(song.ddd.value().bytes, kTones, true); !loaded.ok())
      return "the converter refuses a prepared DDD file: " + loaded.message();
  }
  return {};
}

}  // namespace zn::fuzz
