#include "support/player_songs.h"

#include <stdexcept>
#include <string>

#include "common/file_io.h"
#include "common/messages.h"
#include "convert/compression.h"
#include "convert/drum_set.h"
#include "convert/player_files.h"
#include "convert/stream_encoder.h"
#include "convert/tone_tables.h"
#include "prepare/batch.h"
#include "support/midi_fixture.h"
#include "support/results.h"

namespace zn::test {

namespace c = zn::convert;

PlayerFileSet make_player_files(const c::TickTables& ticks, std::int32_t play_ticks, bool compress) {
  constexpr std::int32_t kReleaseTicks = 60;
  PlayerFileSet files;
  const c::EncodedStream stream = value_or_throw(c::encode_stream(ticks, play_ticks));
  const c::SongEnd end = value_or_throw(c::find_song_end(stream, kReleaseTicks, true));
  files.end_frame = end.end_frame;
  files.plain_stream = c::closed_stream(stream.bytes, end.length);

  c::CompressionPlan compression;
  std::vector<std::uint8_t> kept = files.plain_stream;
  if (compress) {
    compression = c::build_dictionary(stream, end.segment_count);
    const std::vector<std::uint8_t> rewritten = value_or_throw(
        c::rewrite_stream(stream, end.segment_count, compression.dictionary, compression.references));
    kept = c::closed_stream(rewritten, static_cast<std::uint32_t>(rewritten.size()));
  }

  const c::DrumSet slots = c::pcm_slots(value_or_throw(c::load_drums("")), c::prepare_tone_tables(false).waveforms);
  files.pcm = c::build_pcm_file(slots);
  c::SequenceHeader header;
  header.pcm_set_name = "TEST";
  header.pcm_drum_mask = static_cast<std::uint8_t>(ticks.pcm_drum_mask);
  files.sequence = c::build_sequence_file(header, slots, compression.dictionary, kept);
  return files;
}

convert::TickTables example_song_ticks() {
  const Result<std::vector<std::uint8_t>> midi = read_whole_file(ZN_SOURCE_DIR "/examples/example.mid");
  const Result<std::vector<std::uint8_t>> settings = read_whole_file(ZN_SOURCE_DIR "/examples/example.txt");
  if (!midi.ok() || !settings.ok()) throw std::runtime_error("the example song is missing");
  return midi_song_ticks(midi.value(), std::string_view(reinterpret_cast<const char*>(settings.value().data()),
                                                        settings.value().size()));
}

convert::TickTables midi_song_ticks(std::span<const std::uint8_t> midi, std::string_view settings,
                                   const prepare::PrepareOptions& options) {
  const TempDir dir;
  const std::string path = dir.write("song.mid", midi);
  if (!settings.empty()) dir.write("song.txt", settings);
  if (const prepare::BatchResult batch = prepare::run_batch({path}, options); !batch.converted())
    throw std::runtime_error(batch.closing_message());
  const std::vector<std::uint8_t> ddd = value_or_throw(read_whole_file((dir.path() / "song.ddd").string()));
  return value_or_throw(c::load_ddd(ddd, c::prepare_tone_tables(false), true));
}

}  // namespace zn::test
