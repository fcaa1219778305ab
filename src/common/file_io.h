#pragma once
// Whole-file reading into one buffer and whole-file writing through a temporary file and a rename,
// so that a failed write never leaves half a file and never destroys an earlier one.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zn {

// The whole file at `path` (its capacity is the length plus `spare_capacity`, so that a caller that
// appends that much never makes the buffer grow). Anything that is not a regular file (a folder, a
// FIFO, a device) is refused without waiting for it. A failure is one of the shared file messages: not
// found, cannot open (any other open failure, and anything that is not a regular file), memory error,
// read error (fewer bytes read than the file holds).
Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path, std::size_t spare_capacity = 0);

// Writes `bytes` as the whole content of `path`: into a temporary file beside it, then renamed over
// it. A failure is the file-creation message (the old file stays as it was).
Completion write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes);
Completion write_whole_file(const std::string& path, std::string_view text);

// One file of a set written together.
struct OutputFile {
  std::string path;
  std::span<const std::uint8_t> bytes;
};

// Writes every file of `files` or none of them: each goes to a temporary file first; the targets are
// checked (a folder, or a file this user may not write, in the way refuses the set) before the first
// rename; a rename that still fails puts back the files the set had already replaced. A failure is
// the file-creation message, with every target as it was.
Completion write_file_set(std::span<const OutputFile> files);

}  // namespace zn
