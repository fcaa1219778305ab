#include "prepare/batch.h"

#include <algorithm>
#include <cstdint>

#include "common/ddd_format.h"

#include "common/file_io.h"
#include "common/memory_guard.h"
#include "common/messages.h"
#include "prepare/assignment.h"
#include "prepare/event_conversion.h"
#include "prepare/midi_reader.h"
#include "prepare/parts_picture.h"
#include "prepare/settings.h"
#include "prepare/song_report.h"

namespace zn::prepare {

namespace {

std::string trim_trailing_blanks(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && (path[end - 1] == ' ' || path[end - 1] == '\t')) --end;
  return path.substr(0, end);
}

bool ends_in_mid(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string tail = path.substr(path.size() - 4);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return tail[0] == '.' && lower(tail[1]) == 'm' && lower(tail[2]) == 'i' && lower(tail[3]) == 'd';
}

std::int64_t song_frames(const MidiSong& song) {
  std::int64_t last = -1;
  for (const auto& timeline : song.timelines)
    if (!timeline.empty()) last = std::max<std::int64_t>(last, timeline.back().frame);
  return std::min<std::int64_t>(last + 1, ddd::kLastFrame + 1);
}

std::string settings_used(bool first_song, const PrepareOptions& options, const PreparedSong& song,
                          const std::string& path) {
  std::string used = first_song ? "built-in defaults" : "the tables as the previous song left them";
  if (!options.settings_file.empty()) used += " + " + options.settings_file;
  if (song.song_settings_read) used += " + " + settings_path(path);
  return used;
}

// The report and the picture of a song, as the options ask for them.
Completion write_views(const std::string& path, const PrepareOptions& options, const PreparedSong& song,
                       const std::string& song_message, bool first_song) {
  if (options.report && song.midi_read) {
    const SongReport report{path, settings_used(first_song, options, song, path), song_message,
                            song.ddd.ok() ? std::string() : song.ddd.where(), song.frames, song.facts};
    if (Completion written = write_whole_file(report_path(path), song_report_text(report)); !written.ok())
      return written;
  }
  if (options.picture && song.ddd.ok()) {
    const Result<std::vector<std::uint8_t>> png = encode_png(draw_parts_picture(song.facts, song.frames));
    if (!png.ok()) return png.failure();
    return write_whole_file(picture_path(path), png.value());
  }
  return {};
}

// One file through every stage, its DDD file written. Gives the tables the next file starts from, or
// the failure that ends the batch.
Result<Settings> convert_file(const std::string& dropped_path, const PrepareOptions& options, const Settings& before,
                              std::string_view preset_text, bool first_song) {
  // Trailing blanks are no part of a file name: the name is checked, read and derived without them.
  const std::string path = trim_trailing_blanks(dropped_path);
  if (!ends_in_mid(path)) return Failure{std::string(msg::kSpecifyMidi)};
  if (const Completion checked = check_numbers(options); !checked.ok()) return checked.failure();
  PreparedSong song = prepare_song(path, options, before, preset_text);
  Completion outcome = song.ddd.ok() ? Completion() : Completion(song.ddd.failure());
  if (outcome.ok()) outcome = write_whole_file(ddd_path(path), song.ddd.value().bytes);
  // The overflowing song's file is written all the same; the batch stops after it.
  if (outcome.ok() && song.ddd.value().time_overflow) outcome = Failure{std::string(msg::kTimeOverflow)};
  const Completion views =
      write_views(path, options, song, outcome.ok() ? std::string(msg::kEnded) : outcome.message(), first_song);
  if (!outcome.ok()) return outcome.failure();
  if (!views.ok()) return views.failure();
  return std::move(song.settings);
}

// What a song that ran out of memory reports.
PreparedSong out_of_memory(const Settings& settings) {
  return PreparedSong{Failure{std::string(msg::kMemoryError)}, {}, 0, true, false, settings};
}

}  // namespace

PreparedSong prepare_midi(std::vector<std::uint8_t> image, std::size_t file_size, const PrepareOptions& options,
                          const Settings& settings) {
  return run_guarding_memory(
      [&] {
        // The facts of every stage that ran, also when a later one refuses the song.
        SongFacts facts;
        std::int64_t frames = 0;
        auto finished = [&](Result<DddFile> ddd) {
          return PreparedSong{std::move(ddd), std::move(facts), frames, true, false, settings};
        };
        Result<MidiSong> read = parse_midi(image, file_size, options, settings);
        if (!read.ok()) return finished(read.failure());
        // The timelines hold all the later stages need.
        image = {};
        frames = song_frames(read.value());

        MidiSong song = drop_unchecked_channels(options, std::move(read).value());
        facts.add(std::move(song.facts));
        const Result<PartMap> parts = assign_parts(song, options, settings);
        if (!parts.ok()) return finished(parts.failure());
        facts.add(parts.value().facts);
        ConvertedEvents converted = convert_events(song, parts.value(), options, settings);
        facts.add(std::move(converted.facts));
        return finished(std::move(converted.ddd));
      },
      out_of_memory(settings));
}

PreparedSong prepare_song(const std::string& path, const PrepareOptions& options, const Settings& before,
                          std::string_view preset_text) {
  Result<SongSettings> loaded = load_settings(path, options, before, preset_text);
  if (!loaded.ok()) return PreparedSong{loaded.failure(), {}, 0, false, false, before};
  const SongSettings& song_settings = loaded.value();
  Result<MidiImage> image = read_midi_file(path);
  PreparedSong out = image.ok() ? prepare_midi(std::move(image.value().bytes), image.value().file_size, options,
                                               song_settings.settings)
                                : PreparedSong{image.failure(), {}, 0, false, false, song_settings.settings};
  out.song_settings_read = song_settings.song_file_read;
  return out;
}

std::string BatchResult::closing_message() const {
  return converted() ? std::string(msg::kEnded) : outcome.message();
}

namespace {

// The text of the options' settings file (empty without one), or the message of a failed read.
Result<std::string> read_preset(const PrepareOptions& options) {
  if (options.settings_file.empty()) return std::string();
  const Result<std::vector<std::uint8_t>> file = read_whole_file(options.settings_file);
  if (!file.ok()) return file.failure();
  return std::string(file.value().begin(), file.value().end());
}

}  // namespace

BatchResult run_batch(const std::vector<std::string>& midi_paths, const PrepareOptions& options) {
  if (midi_paths.empty()) return {Failure{std::string(msg::kSpecifyFiles)}, {}};
  const Result<std::string> preset_text = read_preset(options);
  if (!preset_text.ok()) {
    return {Failure{preset_text.message(), "settings file " + options.settings_file}, options.settings_file};
  }
  // Defaults once per batch: a later file without a settings file keeps what the earlier one set.
  Settings settings = default_settings();
  for (std::size_t i = 0; i < midi_paths.size(); ++i) {
    Result<Settings> next = run_guarding_memory(
        [&] { return convert_file(midi_paths[i], options, settings, preset_text.value(), i == 0); },
        Result<Settings>(Failure{std::string(msg::kMemoryError)}));
    if (!next.ok()) return {next.failure(), midi_paths[i]};
    settings = std::move(next).value();
  }
  return {};
}

Completion write_settings_template(const std::string& path, const PrepareOptions& options) {
  const Result<std::string> preset_text = read_preset(options);
  if (!preset_text.ok()) return preset_text.failure();
  const Result<Settings> settings = apply_settings_text(preset_text.value(), default_settings());
  if (!settings.ok()) return settings.failure();
  return write_whole_file(path, settings_template(settings.value()));
}

}  // namespace zn::prepare
