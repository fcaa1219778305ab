#pragma once
// One preparation batch: every MIDI file in order, each through settings, MIDI reader, assignment,
// event conversion and the DDD writer; the first failure ends the batch.
#include <string>
#include <vector>

#include "prepare/prepare_options.h"

namespace zn::prepare {

// Returns the closing message: "終了しました : Ended" when every file was converted.
std::string run_batch(const std::vector<std::string>& midi_paths, const PrepareOptions& options);

}  // namespace zn::prepare
