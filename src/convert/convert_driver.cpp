/*
 * Turns a DDD song into the player's files. convert_ddd works in memory: it builds tone and tick
 * tables, gets the drums, checks the times, encodes the stream, finds the song's end, optionally
 * compresses up to that end, then builds the PCM and sequence files and the two MML texts.
 * convert_stages reads the DDD file, calls convert_ddd, writes the four files as one set and
 * renders the optional WAV only after the set is written. run_convert validates the options first
 * and runs the stages under the memory guard.
 */
#include "convert/convert_driver.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "common/file_io.h"
#include "common/hardware.h"
#include "common/memory_guard.h"
#include "common/messages.h"
#include "common/result.h"
#include "common/sjis.h"
#include "convert/compression.h"
#include "convert/drum_set.h"
#include "convert/mml_writer.h"
#include "convert/player_files.h"
#include "convert/stream_encoder.h"
#include "convert/tick_model.h"
#include "convert/tone_tables.h"
#include "render/song_files.h"

namespace zn::convert {
namespace {

// Ticks are frames, so this turns play_time seconds into ticks and end_frame back into whole
// seconds.
constexpr std::int32_t kTicksPerSecond = hw::kFramesPerSecond;

}  // namespace

// A null given_drums means the drum set is read from options.drums_dir; otherwise the given set is
// copied.
Result<ConvertedSong> convert_ddd(std::span<const std::uint8_t> ddd, const ConvertOptions& options,
                                  const DrumSet* given_drums) {
  const ToneTables tones = prepare_tone_tables(options.vol_fluctuation);
  const Result<TickTables> loaded = load_ddd(ddd, tones, options.fluctuation);
  if (!loaded.ok()) return loaded.failure();
  const TickTables& ticks = loaded.value();

  DrumSet drums;
  if (given_drums != nullptr) {
    drums = *given_drums;
  } else {
    Result<DrumSet> read = load_drums(options.drums_dir);
    if (!read.ok()) return read.failure();
    drums = std::move(read).value();
  }

  if (const Completion times = check_song_times(options); !times.ok()) return times.failure();
  // Negative times pass the checks; the product is kept within 32 bits.
  const auto play_ticks = static_cast<std::int32_t>(
      std::max<std::int64_t>(std::int64_t{options.play_time} * kTicksPerSecond, std::numeric_limits<std::int32_t>::min()));

  const Result<EncodedStream> encoded = encode_stream(ticks, play_ticks);
  if (!encoded.ok()) return encoded.failure();
  const EncodedStream& stream = encoded.value();
  // The end's segment_count bounds the compressed stream, and its length bounds the uncompressed
  // one.
  const Result<SongEnd> song_end = find_song_end(stream, options.release_time, options.error_skip);
  if (!song_end.ok()) return song_end.failure();
  const SongEnd& end = song_end.value();

  // Left empty when compression is off, so the sequence file then gets an empty dictionary.
  CompressionPlan compression;
  std::vector<std::uint8_t> stream_bytes;
  // A rewrite that refuses a reference stops the whole conversion rather than falling back to the
  // uncompressed stream.
  if (options.compress) {
    compression = build_dictionary(stream, end.segment_count);
    const Result<std::vector<std::uint8_t>> rewritten =
        rewrite_stream(stream, end.segment_count, compression.dictionary, compression.references);
    if (!rewritten.ok()) return rewritten.failure();
    stream_bytes = closed_stream(rewritten.value(), static_cast<std::uint32_t>(rewritten.value().size()));
  } else {
    stream_bytes = closed_stream(stream.bytes, end.length);
  }

  ConvertedSong song;
  // The drums are moved in here and not used again afterwards.
  const DrumSet slots = pcm_slots(std::move(drums), tones.waveforms);
  song.pcm_file = build_pcm_file(slots);
  SequenceHeader header;
  header.master_volume = options.master_volume;
  header.volume_coefficient = options.volume_coefficient;
  header.pcm_drum_mask = static_cast<std::uint8_t>(ticks.pcm_drum_mask);
  header.title_text = make_title_text(options.title);
  // The player reads the PCM file's name in Shift-JIS.
  header.pcm_set_name = utf8_to_sjis(options.pcm_set_name).value_or(options.pcm_set_name);
  song.sequence_file = build_sequence_file(header, slots, compression.dictionary, stream_bytes);
  const FirstMml first = build_first_mml(ticks, tones, options.title);
  // The second MML is derived from the first, so the first must be built before it.
  const MmlText second = build_second_mml(first, ticks.song_tempo);
  song.first_mml = first.mml.text;
  song.second_mml = second.text;
  // Fit problems do not fail the conversion; convert_stages reports them as warnings, each
  // prefixed with its file name.
  song.first_mml_problems = mml_fit_problems(first.mml);
  song.second_mml_problems = mml_fit_problems(second);
  song.end_frame = end.end_frame;
  return song;
}

namespace {

// Reads the DDD file, converts it and writes the four files as one set.
ConvertResult convert_stages(const ConvertOptions& options) {
  // Every failure before the set is written returns with no warnings.
  auto stopped = [](const Failure& failure) { return ConvertResult{failure, {}}; };
  // The built-in tables are checked before the DDD file is read.
  if (const Completion tables = verify_builtin_tables(); !tables.ok()) return stopped(tables.failure());
  Result<std::vector<std::uint8_t>> ddd = read_whole_file(options.ddd_path);
  if (!ddd.ok()) return stopped(ddd.failure());
  const Result<ConvertedSong> converted = convert_ddd(ddd.value(), options, nullptr);
  if (!converted.ok()) return stopped(converted.failure());
  const ConvertedSong& song = converted.value();
  // Frees the DDD bytes once converted; song refers only to the conversion's result.
  ddd.value() = {};

  // The four files are one song: they replace the old set together or not at all.
  const std::filesystem::path folder(options.output_dir);
  const std::string sequence_path = (folder / (options.music_name + ".ZN")).string();
  auto text_bytes = [](const std::string& text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // text_bytes gives views into the song's strings, so song must stay alive until the set is
  // written.
  const OutputFile outputs[] = {
      {(folder / (options.pcm_set_name + ".ZNP")).string(), song.pcm_file},
      {sequence_path, song.sequence_file},
      {(folder / (options.music_name + "_mgsdrv.txt")).string(), text_bytes(song.first_mml)},
      {(folder / (options.music_name + "_mgsdrv2.txt")).string(), text_bytes(song.second_mml)},
  };
  if (const Completion written = write_file_set(outputs); !written.ok()) return stopped(written.failure());
  // Integer division drops any part second of the end frame.
  ConvertResult result{WrittenSong{song.end_frame / kTicksPerSecond, sequence_path}, {}};
  for (const auto& problem : song.first_mml_problems)
    result.warnings.push_back(options.music_name + "_mgsdrv.txt: " + problem);
  for (const auto& problem : song.second_mml_problems)
    result.warnings.push_back(options.music_name + "_mgsdrv2.txt: " + problem);
  // The sound of the song is no part of the player's set: it follows once the set is in place.
  if (options.write_wav) {
    // A WAV failure replaces the written song with that failure, but the four files stay in place
    // and the warnings are kept.
    if (const Completion written = render::write_song_wav(song.sequence_file, song.pcm_file,
                                                            (folder / (options.music_name + ".wav")).string());
        !written.ok()) {
      result.written = written.failure();
    }
  }
  return result;
}

}  // namespace

std::string ConvertResult::closing_message() const {
  // On failure the message is the failure's own message, with no seconds.
  return success() ? std::to_string(written.value().seconds) + std::string(msg::kSecondsSuffix) : written.message();
}

ConvertResult run_convert(const ConvertOptions& typed) {
  const Result<ConvertOptions> checked = validate_options(typed);
  // Invalid options return their failure directly, without entering the memory guard.
  if (!checked.ok()) return ConvertResult{checked.failure(), {}};
  // The memory-error result is handed to the guard as its fallback, and no warnings come with it.
  return run_guarding_memory([&] { return convert_stages(checked.value()); },
                             ConvertResult{Failure{std::string(msg::kMemoryError)}, {}});
}

}  // namespace zn::convert
