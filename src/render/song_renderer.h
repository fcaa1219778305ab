// Plays a read sequence file as the MSX player does: at the start of each 1/60 s frame the frame's
// register writes go to the OPLL and the PSG and its PCM voice commands and drum hits to the PCM
// mixer; then the frame's 735 samples at 44,100 Hz are rendered. The parts can be chosen, so a song
// can be heard with a part soloed or muted.
//
// How the header's two volume values are read (the stream itself does not say): the master volume
// factor (2048 for Master Volume 1000) scales the PCM part and the drums, the parts the player mixes
// in software, with the converter's default Master Volume 375 (factor 768) as the balance the
// preparation program's part volumes were set for; a non-zero volume coefficient c lowers them by
// 256 / (256 + c), leaving room for many voices at once. The OPLL and PSG parts play as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "render/opll.h"
#include "render/pcm_mixer.h"
#include "render/psg.h"
#include "render/sequence_reader.h"

namespace zn::render {

// The parts of a song, as --parts names them: fm (the OPLL, its rhythm instruments included), psg,
// pcm (the eight voices) and drums (the PCM drum hits).
struct Parts {
  bool fm = true;
  bool psg = true;
  bool pcm = true;
  bool drums = true;
  bool operator==(const Parts&) const = default;
};

// The parts a comma-separated list of part names ("fm,psg") names, or what is wrong with the list (an
// unknown name, or no name at all).
Result<Parts> parse_parts(std::string_view list);

inline constexpr int kFrameRate = 60;
inline constexpr std::size_t kSamplesPerFrame = kOutputRate / kFrameRate;  // 735

// The parts a song sounds: a key-on or rhythm key on the OPLL, a PSG level above 0, a PCM voice level
// above 0, a drum hit.
[[nodiscard]] Parts parts_in(const Sequence& sequence);

// The gain of the PCM part and the drums for a sequence header (see above).
[[nodiscard]] float pcm_gain(const SequenceHeaderFields& header);

class SongRenderer {
 public:
  // The sequence and the PCM set must outlive the renderer.
  SongRenderer(const Sequence& sequence, const PcmSet& pcm, Parts parts);

  std::size_t frame_count() const { return sequence_.frame_count(); }
  std::size_t next_frame() const { return next_frame_; }
  bool finished() const { return next_frame_ >= frame_count(); }
  // Plays the next frame and writes its kSamplesPerFrame mono samples (about -1..1) to out.
  void render_frame(float* out);

 private:
  const Sequence& sequence_;
  Parts parts_;
  std::unique_ptr<Opll> opll_;
  std::unique_ptr<Psg> psg_;
  std::unique_ptr<PcmMixer> pcm_;
  std::size_t next_frame_ = 0;
};

// The whole song, kSamplesPerFrame samples per frame.
[[nodiscard]] std::vector<float> render_song(const Sequence& sequence, const PcmSet& pcm, Parts parts);

// The same as 16-bit samples (see to_pcm16), rendered frame by frame straight into them: a third of
// the memory, for songs of up to the player's 30 minutes.
[[nodiscard]] std::vector<std::int16_t> render_song_pcm16(const Sequence& sequence, const PcmSet& pcm, Parts parts);

// The same as the bytes of a 16-bit mono 44,100 Hz WAV file.
[[nodiscard]] std::vector<std::uint8_t> render_song_wav(const Sequence& sequence, const PcmSet& pcm, Parts parts);

}  // namespace zn::render
