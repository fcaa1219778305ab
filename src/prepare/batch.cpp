#include "prepare/batch.h"

#include <cstdint>

#include "common/file_io.h"
#include "common/messages.h"
#include "prepare/assignment.h"
#include "prepare/event_conversion.h"
#include "prepare/midi_reader.h"
#include "prepare/settings.h"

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
  if (o.play_time >= 3600) return std::string(msg::kPlayTime60);
  return {};
}

// One file through every stage. Returns the message that ends the batch, or an empty text.
std::string convert_file(const std::string& dropped_path, const PrepareOptions& options, Settings& settings) {
  // Trailing blanks are no part of a file name: the name is checked, read and derived without them.
  const std::string path = trim_trailing_blanks(dropped_path);
  if (!ends_in_mid(path)) return std::string(msg::kSpecifyMidi);
  if (std::string message = check_options(options); !message.empty()) return message;
  if (std::string message = load_settings(path, options, settings); !message.empty()) return message;

  std::vector<std::uint8_t> image;
  std::size_t file_size = 0;
  if (std::string message = read_midi_file(path, image, file_size); !message.empty()) return message;
  MidiSong song;
  if (std::string message = parse_midi(image, file_size, options, settings, song); !message.empty())
    return message;
  image = {};

  drop_unchecked_channels(options, song);
  PartMap parts;
  if (std::string message = assign_parts(song, options, settings, parts); !message.empty()) return message;
  DddFile ddd;
  if (std::string message = convert_events(song, parts, options, settings, ddd); !message.empty())
    return message;
  if (std::string message = write_whole_file(ddd_path(path), ddd.bytes); !message.empty()) return message;
  if (ddd.time_overflow) return std::string(msg::kTimeOverflow);
  return {};
}

}  // namespace

std::string run_batch(const std::vector<std::string>& midi_paths, const PrepareOptions& options) {
  if (midi_paths.empty()) return std::string(msg::kSpecifyFiles);
  // Defaults once per batch: a later file without a settings file keeps what the earlier one set.
  Settings settings = default_settings();
  for (const std::string& path : midi_paths) {
    if (std::string message = convert_file(path, options, settings); !message.empty()) return message;
  }
  return std::string(msg::kEnded);
}

}  // namespace zn::prepare
