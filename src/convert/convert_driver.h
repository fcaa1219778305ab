#pragma once
// One Convert: validation, tone tables, DDD loading, drums, time checks, stream, compression,
// player files, the two MML texts; the first failure ends it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/convert_options.h"

#include "common/result.h"

namespace zn::convert {

struct DrumSet;

// What a Convert wrote.
struct WrittenSong {
  std::int32_t seconds = 0;   // the song's length with its release, in whole seconds
  std::string sequence_path;  // the ".ZN" file written (what a preview plays)
};

// How one Convert ended.
struct ConvertResult {
  // The song written, or the message of the first failure.
  Result<WrittenSong> written;
  // Why an MML text written cannot fit the MGSDRV driver (usually nothing); kept beside a failure
  // that came after the texts were written.
  std::vector<std::string> warnings;

  bool success() const { return written.ok(); }
  // What the user reads at the end: the song's length ("185秒 (second)") or the failure's message.
  std::string closing_message() const;
};

// What one Convert makes, before anything is written.
struct ConvertedSong {
  std::vector<std::uint8_t> pcm_file;       // NAME.ZNP
  std::vector<std::uint8_t> sequence_file;  // NAME.ZN
  std::string first_mml;                    // NAME_mgsdrv.txt
  std::string second_mml;                   // NAME_mgsdrv2.txt
  // Why each MML text cannot fit the MGSDRV driver or its compiler (usually nothing).
  std::vector<std::string> first_mml_problems;
  std::vector<std::string> second_mml_problems;
  std::int32_t end_frame = 0;               // the song's end with its release
};

// One DDD image through every stage after the input checks and the built-in table check (`options`
// as validate_options gave them), in memory: nothing is read but the drum files and nothing is
// written. The drums are `drums` when given, else loaded from the options' drum folder once the DDD
// has been accepted.
// A failure is the first stage's message.
Result<ConvertedSong> convert_ddd(std::span<const std::uint8_t> ddd, const ConvertOptions& options,
                                  const DrumSet* drums);

ConvertResult run_convert(const ConvertOptions& typed);

}  // namespace zn::convert
