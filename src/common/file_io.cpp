#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "common/messages.h"

namespace zn {

std::string read_whole_file(const std::string& path, std::vector<std::uint8_t>& data) {
  data.clear();
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return std::string(errno == ENOENT || errno == ENOTDIR ? msg::kFileNotFound : msg::kCannotOpen);
  }
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return std::string(msg::kCannotOpen);
  }
  const auto length = static_cast<std::size_t>(info.st_size);
  try {
    data.resize(length);
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    return std::string(msg::kMemoryError);
  } catch (const std::length_error&) {
    std::fclose(file);
    return std::string(msg::kMemoryError);
  }
  const std::size_t got = length == 0 ? 0 : std::fread(data.data(), 1, length, file);
  std::fclose(file);
  if (got != length) return std::string(msg::kReadError);
  return {};
}

std::string write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return std::string(msg::kCreateError);
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return std::string(msg::kCreateError);
  }
  return {};
}

std::string write_whole_file(const std::string& path, std::string_view text) {
  return write_whole_file(path, std::span<const std::uint8_t>(
                                    reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace zn
