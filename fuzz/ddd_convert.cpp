#include "convert/convert_driver.h"
#include "common/result.h"
#include "convert/drum_set.h"
#include "harnesses.h"
#include "render/sequence_reader.h"

namespace zn::fuzz {
namespace {

// Drums of one to three pages (a few of none), so that a run costs little beside the 64 KiB of
// waveforms every PCM file starts with.
convert::DrumSet small_kit() {
  convert::DrumSet drums;
  for (int d = 1; d < convert::kDrumSlotCount; ++d) {
    drums.samples[d].assign(static_cast<std::size_t>(d % 4) * 256 + 17, static_cast<std::uint8_t>(0x80 + d));
    drums.pages[d] = static_cast<std::int32_t>(drums.samples[d].size() / 256);
  }
  return drums;
}

convert::ConvertOptions options(bool compress) {
  convert::ConvertOptions o;
  o.music_name = "FUZZ";
  o.title = "fuzz";
  o.compress = compress;
  // The stream is encoded frame by frame up to the play time, whatever the song's length: a short
  // play time keeps a run fast, and a longer song is cut there as any song is.
  o.play_time = 40;
  return convert::validate_options(o).value();
}

// Reads a converted song back as the player does; a failure is what the player refuses.
Result<render::Sequence> play_back(const convert::ConvertedSong& song) {
  Result<render::Sequence> sequence = render::read_sequence(song.sequence_file);
  if (!sequence.ok()) return Failure{"the player refuses the sequence file: " + sequence.message()};
  if (const auto pcm = render::read_pcm_set(song.pcm_file, sequence.value().header.slot_pages); !pcm.ok())
    return Failure{"the player refuses the PCM file: " + pcm.message()};
  return sequence;
}

}  // namespace

std::string ddd_convert(Input data) {
  static const convert::DrumSet kKit = small_kit();
  static const convert::ConvertOptions kPlain = options(false);
  static const convert::ConvertOptions kCompressed = options(true);

  const Result<convert::ConvertedSong> plain = convert::convert_ddd(data, kPlain, &kKit);
  const Result<convert::ConvertedSong> compressed = convert::convert_ddd(data, kCompressed, &kKit);
  if (plain.ok() != compressed.ok() || (!plain.ok() && plain.message() != compressed.message()))
    return "compression changes the outcome: \"" + (plain.ok() ? std::string() : plain.message()) + "\" / \"" +
           (compressed.ok() ? std::string() : compressed.message()) + "\"";
  if (!plain.ok()) return {};

  const Result<render::Sequence> plain_read = play_back(plain.value());
  if (!plain_read.ok()) return plain_read.message();
  const Result<render::Sequence> compressed_read = play_back(compressed.value());
  if (!compressed_read.ok()) return "compressed: " + compressed_read.message();
  const render::Sequence& plain_sequence = plain_read.value();
  const render::Sequence& compressed_sequence = compressed_read.value();
  if (plain_sequence.events != compressed_sequence.events ||
      plain_sequence.frame_starts != compressed_sequence.frame_starts)
    return "the compressed sequence plays otherwise than the plain one";
  if (plain.value().first_mml != compressed.value().first_mml ||
      plain.value().second_mml != compressed.value().second_mml)
    return "compression changes the MML texts";
  return {};
}

}  // namespace zn::fuzz
