// The files the player reads and writes: a sequence file (".ZN") and the PCM file it names (".ZNP"),
// read and checked together, and where the rendered song goes by default.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/result.h"
#include "render/sequence_reader.h"

namespace zn::render {

struct LoadedSong {
  Sequence sequence;
  PcmSet pcm;
  std::string pcm_path;  // the PCM file read
};

// The PCM file a sequence file names: the PCM set name of its header followed by ".ZNP", in the
// sequence file's folder (where the converter writes both). Empty when the header's name is not a
// bare file name (empty, or holding a folder separator, or "." or "..").
[[nodiscard]] std::string named_pcm_path(const std::string& sequence_path, const SequenceHeaderFields& header);

// The sequence file's path with ".wav" in place of its extension.
[[nodiscard]] std::string default_wav_path(const std::string& sequence_path);

// Reads the sequence file and its PCM file (`pcm_path`, or the one the header names when empty).
// A failure is the first fault, after the name of the file it is in.
Result<LoadedSong> load_song(const std::string& sequence_path, const std::string& pcm_path);

// Renders player files held in memory (as the converter has just made them), all parts, into a WAV
// file. A failure is the fault of a file or the file-creation message.
Completion write_song_wav(std::span<const std::uint8_t> sequence_file, std::span<const std::uint8_t> pcm_file,
                          const std::string& wav_path);

}  // namespace zn::render
