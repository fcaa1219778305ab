#include "render/song_renderer.h"

#include <algorithm>
#include <array>

#include "render/wav_file.h"

namespace zn::render {
namespace {

// Master Volume 375, the converter's default: the PCM part's level at which its voices and drums
// sit beside the chips as the preparation program's part volumes intend.
constexpr float kBalancedMasterFactor = 768.0f;
constexpr float kCoefficientUnit = 256.0f;

}  // namespace

Result<Parts> parse_parts(std::string_view list) {
  Parts parts{false, false, false, false};
  bool any = false;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name == "fm") {
      parts.fm = true;
    } else if (name == "psg") {
      parts.psg = true;
    } else if (name == "pcm") {
      parts.pcm = true;
    } else if (name == "drums") {
      parts.drums = true;
    } else {
      return Failure{"unknown part \"" + std::string(name) + "\" (the parts are fm, psg, pcm and drums)"};
    }
    any = true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (!any) return Failure{"no part given"};
  return parts;
}

Parts parts_in(const Sequence& sequence) {
  // OPLL register 0x0E: --RBSTCH, the five rhythm keys in bits 0-4; 0x20-0x28: --SKBBBF, K the key.
  constexpr std::uint8_t kRhythmRegister = 0x0E;
  constexpr std::uint8_t kRhythmKeys = 0x1F;
  constexpr std::uint8_t kFirstKeyRegister = 0x20;
  constexpr std::uint8_t kLastKeyRegister = 0x28;
  constexpr std::uint8_t kKeyOn = 0x10;
  constexpr std::uint8_t kPsgFirstLevel = 8;
  constexpr std::uint8_t kPsgLastLevel = 10;
  Parts used{false, false, false, false};
  for (const StreamEvent& e : sequence.events) {
    switch (e.kind) {
      case EventKind::kOpllWrite:
        if ((e.target == kRhythmRegister && (e.value & kRhythmKeys)) ||
            (e.target >= kFirstKeyRegister && e.target <= kLastKeyRegister && (e.value & kKeyOn))) {
          used.fm = true;
        }
        break;
      case EventKind::kPsgWrite:
        if (e.target >= kPsgFirstLevel && e.target <= kPsgLastLevel && e.value != 0) used.psg = true;
        break;
      case EventKind::kPcmVoice:
        if ((e.fields & kSetsLevel) && (e.value & seq::kPcmLevelMask)) used.pcm = true;
        break;
      case EventKind::kPcmKeyOn:
        break;
      case EventKind::kDrumHit:
        used.drums = true;
        break;
    }
  }
  return used;
}

float pcm_gain(const SequenceHeaderFields& header) {
  const float master = std::max(0, header.master_volume_factor) / kBalancedMasterFactor;
  return master * kCoefficientUnit / (kCoefficientUnit + std::max(0, header.volume_coefficient));
}

SongRenderer::SongRenderer(const Sequence& sequence, const PcmSet& pcm, Parts parts)
    : sequence_(sequence), parts_(parts) {
  // A part left out is neither emulated nor mixed, so a solo renders faster.
  if (parts.fm) opll_ = std::make_unique<Opll>(kOutputRate);
  if (parts.psg) psg_ = std::make_unique<Psg>(kOutputRate);
  if (parts.pcm || parts.drums) pcm_ = std::make_unique<PcmMixer>(pcm, pcm_gain(sequence.header));
}

void SongRenderer::render_frame(float* out) {
  std::fill(out, out + kSamplesPerFrame, 0.0f);
  if (finished()) return;
  for (const StreamEvent& event : sequence_.frame(next_frame_)) {
    switch (event.kind) {
      case EventKind::kOpllWrite:
        if (opll_) opll_->write(event.target, event.value);
        break;
      case EventKind::kPsgWrite:
        if (psg_) psg_->write(event.target, event.value);
        break;
      case EventKind::kPcmVoice:
        if (pcm_) pcm_->set_voice(event);
        break;
      case EventKind::kPcmKeyOn:
        if (pcm_) pcm_->key_on(event.value);
        break;
      case EventKind::kDrumHit:
        if (pcm_) pcm_->hit_drum(event);
        break;
    }
  }
  if (opll_) opll_->render(out, kSamplesPerFrame);
  if (psg_) psg_->render(out, kSamplesPerFrame);
  if (pcm_) pcm_->render(out, kSamplesPerFrame, parts_.pcm, parts_.drums);
  ++next_frame_;
}

std::vector<float> render_song(const Sequence& sequence, const PcmSet& pcm, Parts parts) {
  SongRenderer renderer(sequence, pcm, parts);
  std::vector<float> samples(renderer.frame_count() * kSamplesPerFrame);
  for (std::size_t f = 0; f < renderer.frame_count(); ++f) renderer.render_frame(&samples[f * kSamplesPerFrame]);
  return samples;
}

std::vector<std::int16_t> render_song_pcm16(const Sequence& sequence, const PcmSet& pcm, Parts parts) {
  SongRenderer renderer(sequence, pcm, parts);
  std::vector<std::int16_t> samples(renderer.frame_count() * kSamplesPerFrame);
  std::array<float, kSamplesPerFrame> frame;
  for (std::size_t f = 0; f < renderer.frame_count(); ++f) {
    renderer.render_frame(frame.data());
    std::transform(frame.begin(), frame.end(), samples.begin() + static_cast<std::ptrdiff_t>(f * kSamplesPerFrame),
                   to_pcm16);
  }
  return samples;
}

std::vector<std::uint8_t> render_song_wav(const Sequence& sequence, const PcmSet& pcm, Parts parts) {
  SongRenderer renderer(sequence, pcm, parts);
  std::vector<std::uint8_t> bytes = wav_header(renderer.frame_count() * kSamplesPerFrame, 1, kOutputRate);
  bytes.reserve(bytes.size() + 2 * renderer.frame_count() * kSamplesPerFrame);
  std::array<float, kSamplesPerFrame> frame;
  for (std::size_t f = 0; f < renderer.frame_count(); ++f) {
    renderer.render_frame(frame.data());
    append_pcm16(bytes, frame);
  }
  return bytes;
}

}  // namespace zn::render
