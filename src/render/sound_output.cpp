#include "render/sound_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "common/messages.h"
#include "render/opll.h"

namespace zn::render {
namespace {

// About 23 ms a buffer: short enough that Stop is heard at once.
constexpr Uint16 kBufferSamples = 1024;

// Lets the sound system go; when nothing else of SDL is in use, all of it, so that the libraries it
// started on the way free what they hold.
void release_sound_system() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace

SoundOutput::~SoundOutput() { stop(); }

Completion SoundOutput::play(std::vector<std::int16_t> samples) {
  stop();
  samples_ = std::move(samples);
  next_ = 0;
  // The sound system is started for each song, so it picks up a device plugged in meanwhile.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Failure no_device{std::string(msg::kNoSoundDevice) + " (" + SDL_GetError() + ")"};
    release_sound_system();
    return no_device;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kOutputRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = fill;
  wanted.userdata = this;
  // The sound system converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) {
    Failure no_device{std::string(msg::kNoSoundDevice) + " (" + SDL_GetError() + ")"};
    release_sound_system();
    return no_device;
  }
  SDL_PauseAudioDevice(device_, 0);
  return {};
}

void SoundOutput::fill(void* self, std::uint8_t* stream, int bytes) {
  auto& output = *static_cast<SoundOutput*>(self);
  const std::size_t wanted = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
  const std::size_t from = std::min(output.next_.load(), output.samples_.size());
  const std::size_t count = std::min(wanted, output.samples_.size() - from);
  std::memcpy(stream, output.samples_.data() + from, count * sizeof(std::int16_t));
  std::memset(stream + count * sizeof(std::int16_t), 0, (wanted - count) * sizeof(std::int16_t));
  output.next_ = from + count;
}

void SoundOutput::stop() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  release_sound_system();
  next_ = samples_.size();
}

bool SoundOutput::playing() const { return device_ != 0 && next_.load() < samples_.size(); }

double SoundOutput::position_seconds() const { return static_cast<double>(next_.load()) / kOutputRate; }

double SoundOutput::length_seconds() const { return static_cast<double>(samples_.size()) / kOutputRate; }

}  // namespace zn::render
