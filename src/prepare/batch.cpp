#include "prepare/batch.h"

#include <algorithm>
#include <cstdint>

#include "common/ddd_format.h"
#include "common/hardware.h"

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

// The option checks, in the order the dialog reports them.
std::string check_options(const PrepareOptions& o) {
  auto volume_ok = [](std::int32_t v) { return v >= 0 && v <= 300; };
  if (!volume_ok(o.melody_volume)) return std::string(msg::kMelodyVolumeOverflow);
  if (!volume_ok(o.pcm_drum_volume)) return std::string(msg::kPcmDrumVolumeOverflow);
  if (!volume_ok(o.fm_volume)) return std::string(msg::kFmVolumeOverflow);
  if (!volume_ok(o.fm_drum_volume)) return std::string(msg::kFmDrumVolumeOverflow);
  if (!volume_ok(o.psg_volume)) return std::string(msg::kPsgVolumeOverflow);
  // Checked after "FM drum" has forced the count to 0.
  if (o.pcm_drum_channels() < 0 || o.pcm_drum_channels() > 8) return std::string(msg::kDrumChannelsOverflow);
  if (o.scc_priority < 0 || o.scc_priority > 99) return std::string(msg::kPcmPriorityOverflow);
  // Only the upper bound: a negative play time cuts every channel off once its notes stop.
  if (o.play_time >= hw::kPlayTimeLimitSeconds) return std::string(msg::kPlayTime60);
  return {};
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
std::string write_views(const std::string& path, const PrepareOptions& options, const PreparedSong& song,
                        const std::string& song_message, bool first_song) {
  if (options.report && song.midi_read) {
    const SongReport report{path, settings_used(first_song, options, song, path), song_message, song.where,
                            song.frames, song.facts};
    if (const Completion written = write_whole_file(report_path(path), song_report_text(report)); !written.ok())
      return written.message();
  }
  if (options.picture && song.message.empty()) {
    const Result<std::vector<std::uint8_t>> png = encode_png(draw_parts_picture(song.facts, song.frames));
    if (!png.ok()) return png.message();
    if (const Completion written = write_whole_file(picture_path(path), png.value()); !written.ok())
      return written.message();
  }
  return {};
}

// One file through every stage. Returns the message that ends the batch, or an empty text; `where`
// receives the place of a refusal when the refusing stage knows it.
std::string convert_file(const std::string& dropped_path, const PrepareOptions& options, Settings& settings,
                         std::string_view preset_text, bool first_song, std::string& where) {
  // Trailing blanks are no part of a file name: the name is checked, read and derived without them.
  const std::string path = trim_trailing_blanks(dropped_path);
  if (!ends_in_mid(path)) return std::string(msg::kSpecifyMidi);
  if (std::string message = check_options(options); !message.empty()) return message;
  const PreparedSong song = prepare_song(path, options, settings, preset_text);
  where = song.where;
  std::string message = song.message;
  if (message.empty()) {
    if (const Completion written = write_whole_file(ddd_path(path), song.ddd); !written.ok()) message = written.message();
  }
  if (message.empty() && song.time_overflow) message = std::string(msg::kTimeOverflow);
  const std::string views = write_views(path, options, song, message.empty() ? std::string(msg::kEnded) : message,
                                        first_song);
  return message.empty() ? views : message;
}

// What a song that ran out of memory reports.
PreparedSong out_of_memory() {
  PreparedSong out;
  out.message = std::string(msg::kMemoryError);
  out.midi_read = true;
  return out;
}

}  // namespace

PreparedSong prepare_midi(std::vector<std::uint8_t> image, std::size_t file_size, const PrepareOptions& options,
                          const Settings& settings) {
  return run_guarding_memory(
      [&] {
        PreparedSong out;
        out.midi_read = true;
        MidiSong song;
        out.message = parse_midi(image, file_size, options, settings, song);
        out.where = song.refusal_where;
        if (!out.message.empty()) {
          out.facts.add(std::move(song.facts));
          return out;
        }
        // The timelines hold all the later stages need.
        image = {};
        out.frames = song_frames(song);

        drop_unchecked_channels(options, song);
        out.facts.add(std::move(song.facts));
        const Result<PartMap> parts = assign_parts(song, options, settings);
        if (!parts.ok()) {
          out.message = parts.message();
          out.where = parts.where();
          return out;
        }
        out.facts.add(parts.value().facts);
        ConvertedEvents converted = convert_events(song, parts.value(), options, settings);
        out.facts.add(std::move(converted.facts));
        if (!converted.ddd.ok()) {
          out.message = converted.ddd.message();
          out.where = converted.ddd.where();
          return out;
        }
        out.where.clear();
        DddFile ddd = std::move(converted.ddd).value();
        out.ddd = std::move(ddd.bytes);
        out.time_overflow = ddd.time_overflow;
        return out;
      },
      out_of_memory());
}

PreparedSong prepare_song(const std::string& path, const PrepareOptions& options, Settings& settings,
                          std::string_view preset_text) {
  Result<SongSettings> loaded = load_settings(path, options, settings, preset_text);
  if (!loaded.ok()) {
    PreparedSong out;
    out.message = loaded.message();
    return out;
  }
  settings = std::move(loaded.value().settings);
  PreparedSong out;
  std::vector<std::uint8_t> image;
  std::size_t file_size = 0;
  if (std::string message = read_midi_file(path, image, file_size); !message.empty()) {
    out.message = std::move(message);
  } else {
    out = prepare_midi(std::move(image), file_size, options, settings);
  }
  out.song_settings_read = loaded.value().song_file_read;
  return out;
}

namespace {

// The text of the options' settings file (empty without one), or the message of a failed read.
std::string read_preset(const PrepareOptions& options, std::string& text) {
  text.clear();
  if (options.settings_file.empty()) return {};
  const Result<std::vector<std::uint8_t>> file = read_whole_file(options.settings_file);
  if (!file.ok()) return file.message();
  text.assign(file.value().begin(), file.value().end());
  return {};
}

}  // namespace

BatchResult run_batch_located(const std::vector<std::string>& midi_paths, const PrepareOptions& options) {
  if (midi_paths.empty()) return {false, std::string(msg::kSpecifyFiles), {}, {}};
  std::string preset_text;
  if (std::string message = read_preset(options, preset_text); !message.empty())
    return {false, message, "settings file " + options.settings_file, options.settings_file};
  // Defaults once per batch: a later file without a settings file keeps what the earlier one set.
  Settings settings = default_settings();
  for (std::size_t i = 0; i < midi_paths.size(); ++i) {
    std::string where;
    if (std::string message = run_guarding_memory(
            [&] { return convert_file(midi_paths[i], options, settings, preset_text, i == 0, where); },
            std::string(msg::kMemoryError));
        !message.empty())
      return {false, message, where, midi_paths[i]};
  }
  return {true, std::string(msg::kEnded), {}, {}};
}

std::string write_settings_template(const std::string& path, const PrepareOptions& options) {
  std::string preset_text;
  if (std::string message = read_preset(options, preset_text); !message.empty()) return message;
  const Result<Settings> settings = apply_settings_text(preset_text, default_settings());
  if (!settings.ok()) return settings.message();
  const Completion written = write_whole_file(path, settings_template(settings.value()));
  return written.ok() ? std::string() : written.message();
}

std::string run_batch(const std::vector<std::string>& midi_paths, const PrepareOptions& options) {
  return run_batch_located(midi_paths, options).message;
}

}  // namespace zn::prepare
