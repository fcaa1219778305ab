#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/memory_guard.h"
#include "common/messages.h"

namespace zn {

namespace {

// Closes a descriptor when the reading ends, whichever way it ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string temporary_path(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }
std::string backup_path(const std::string& path) { return path + ".old" + std::to_string(::getpid()); }

// Writes `bytes` into a new file at `path`; removes it again when the write fails.
bool write_new_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  return false;
}

// A target that a rename would fail on, or that its owner has kept from being written.
bool target_in_the_way(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno != ENOENT;
  if (S_ISDIR(info.st_mode)) return true;
  return S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) != 0;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_whole_file(const std::string& path, std::size_t spare_capacity) {
  std::vector<std::uint8_t> data;
  // Without O_NONBLOCK opening a FIFO waits for a writer; a regular file reads the same either way.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    return Failure{std::string(errno == ENOENT || errno == ENOTDIR ? msg::kFileNotFound : msg::kCannotOpen)};
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Failure{std::string(msg::kCannotOpen)};
  const auto length = static_cast<std::size_t>(info.st_size);
  // Reserved exactly: a buffer grown step by step would take up to twice the file.
  const bool allocated = run_guarding_memory(
      [&] {
        data.reserve(length + spare_capacity);
        data.resize(length);
        return true;
      },
      false);
  if (!allocated) return Failure{std::string(msg::kMemoryError)};
  std::size_t got = 0;
  while (got < length) {
    const ssize_t step = ::read(file.get(), data.data() + got, length - got);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) break;
    got += static_cast<std::size_t>(step);
  }
  if (got != length) return Failure{std::string(msg::kReadError)};
  return data;
}

Completion write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = temporary_path(path);
  if (!write_new_file(temporary, bytes)) return Failure{std::string(msg::kCreateError)};
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return Failure{std::string(msg::kCreateError)};
  }
  return {};
}

Completion write_whole_file(const std::string& path, std::string_view text) {
  return write_whole_file(path, std::span<const std::uint8_t>(
                                    reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Completion write_file_set(std::span<const OutputFile> files) {
  std::vector<std::string> temporaries;
  auto remove_temporaries = [&] {
    for (const auto& t : temporaries) std::remove(t.c_str());
  };
  for (const auto& f : files) {
    temporaries.push_back(temporary_path(f.path));
    if (!write_new_file(temporaries.back(), f.bytes)) {
      temporaries.pop_back();
      remove_temporaries();
      return Failure{std::string(msg::kCreateError)};
    }
  }
  for (const auto& f : files) {
    if (target_in_the_way(f.path)) {
      remove_temporaries();
      return Failure{std::string(msg::kCreateError)};
    }
  }
  // Each replaced file stays reachable under a backup name (a second link to it, so that the target
  // never goes missing) until the whole set is in place.
  struct Replaced {
    std::string target;
    std::string backup;  // empty: the target did not exist before
  };
  std::vector<Replaced> replaced;
  // A backup that is a second link to the target itself is only removed (a rename between two
  // links to one file does nothing).
  auto put_back = [](const Replaced& r) {
    if (r.backup.empty()) {
      std::remove(r.target.c_str());
      return;
    }
    std::rename(r.backup.c_str(), r.target.c_str());
    std::remove(r.backup.c_str());
  };
  auto roll_back = [&] {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) put_back(*it);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& target = files[i].path;
    std::string backup;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
      backup = backup_path(target);
      std::remove(backup.c_str());
      if (::link(target.c_str(), backup.c_str()) != 0 && std::rename(target.c_str(), backup.c_str()) != 0) {
        roll_back();
        remove_temporaries();
        return Failure{std::string(msg::kCreateError)};
      }
    }
    if (std::rename(temporaries[i].c_str(), target.c_str()) != 0) {
      if (!backup.empty()) put_back({target, backup});
      roll_back();
      remove_temporaries();
      return Failure{std::string(msg::kCreateError)};
    }
    replaced.push_back({target, backup});
  }
  for (const auto& r : replaced)
    if (!r.backup.empty()) std::remove(r.backup.c_str());
  return {};
}

}  // namespace zn
