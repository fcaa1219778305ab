#pragma once
// Whole-file reading into one buffer and whole-file writing through a temporary file and a rename,
// so that a failed write never leaves half a file and never destroys an earlier one.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zn {

// Reads the whole file at `path` into `data` (resized to the file's length). Returns an empty text on
// success, else one of the shared file messages: not found, cannot open (any other open failure,
// including a folder), memory error, read error (fewer bytes read than the file holds).
std::string read_whole_file(const std::string& path, std::vector<std::uint8_t>& data);

// Writes `bytes` as the whole content of `path`: into a temporary file beside it, then renamed over
// it. Returns an empty text on success, else the file-creation message (the old file stays as it was).
std::string write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes);
std::string write_whole_file(const std::string& path, std::string_view text);

}  // namespace zn
