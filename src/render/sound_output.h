// The desktop's sound device (through SDL2): plays rendered samples in the background while the
// caller goes on, and says clearly when there is no device to play them on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace zn::render {

class SoundOutput {
 public:
  SoundOutput() = default;
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Starts playing mono 44,100 Hz samples from their start, after stopping whatever played. A failure
  // is the no-sound-device message with the sound system's reason.
  Completion play(std::vector<std::int16_t> samples);
  // Stops at once and lets the device go.
  void stop();
  // True until every sample has gone to the device (and false after stop()).
  bool playing() const;
  double position_seconds() const;
  double length_seconds() const;

 private:
  static void fill(void* self, std::uint8_t* stream, int bytes);

  std::vector<std::int16_t> samples_;
  std::atomic<std::size_t> next_{0};  // the next sample the device takes
  std::uint32_t device_ = 0;          // 0 = none open
};

}  // namespace zn::render
