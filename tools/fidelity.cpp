// Measures what the preparation keeps of real songs: every MIDI file given (or found in a folder
// given) is prepared alone, as a batch of one, with the default options and the built-in settings,
// then again with each settings file given by --settings. Nothing is written. Prints one Markdown
// table row per settings choice (refused songs, counted apart on standard error, add no notes):
//   fidelity [--settings FILE]... FILE.mid|FOLDER...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "prepare/batch.h"

namespace {

namespace fs = std::filesystem;
using zn::prepare::ChannelFacts;

struct Tally {
  int songs = 0;
  int converted = 0;
  // Refused songs are counted under their exact refusal message, so songs refused for the same
  // reason share one entry, listed in message order.
  std::map<std::string, int> refusals;
  std::int64_t melodic = 0, melodic_reached = 0, melodic_before_play_time = 0;
  std::int64_t drums = 0, drums_reached = 0, drums_before_play_time = 0;
  // note_frames sums the lengths of non-drum spans; frames_lost and cut_short come straight from
  // the per-channel facts.
  std::int64_t note_frames = 0, frames_lost = 0, cut_short = 0;
};

// Only the extension is checked, lowercased first, so "SONG.MID" also matches; files named
// directly on the command line skip this check.
bool is_midi_name(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".mid";
}

// A refused song adds only to songs and its refusal entry, so its notes never enter the note
// totals; a converted song adds the facts of all 16 channels.
void add_song(Tally& t, const zn::prepare::PreparedSong& song) {
  ++t.songs;
  if (!song.ddd.ok()) {
    ++t.refusals[song.ddd.message()];
    return;
  }
  ++t.converted;
  for (int c = 0; c < 16; ++c) {
    const ChannelFacts& f = song.facts.channels[c];
    // The drum channel keeps its own totals and never adds to frames_lost or cut_short, which
    // therefore describe melodic channels only.
    if (c == zn::prepare::kDrumChannel) {
      t.drums += f.notes_in_file;
      t.drums_reached += f.written[zn::prepare::kOnFmDrum] + f.written[zn::prepare::kOnPcmDrum];
      // Notes in the file minus those dropped for coming after the play time; e.g. 120 notes with
      // 20 dropped that way adds 100.
      t.drums_before_play_time += f.notes_in_file - f.dropped[zn::prepare::kAfterPlayTime];
    } else {
      t.melodic += f.notes_in_file;
      t.melodic_before_play_time += f.notes_in_file - f.dropped[zn::prepare::kAfterPlayTime];
      // A melodic note-on counts as reached when written to any of these four targets, glides
      // included.
      t.melodic_reached += f.written[zn::prepare::kOnPcm] + f.written[zn::prepare::kOnFm] +
                           f.written[zn::prepare::kOnPsg] + f.written[zn::prepare::kAsGlide];
      t.frames_lost += f.frames_lost;
      t.cut_short += f.cut_short;
    }
  }
  // Drum spans are skipped so the kept note time matches the melodic-only frames_lost.
  for (const auto& span : song.facts.spans)
    if (span.channel != zn::prepare::kDrumChannel) t.note_frames += span.end - span.start;
}

// Prints "0.0 %" when whole is zero, so an empty total never divides by zero; e.g. part 1 of whole
// 3 prints "33.3 %".
std::string percent(std::int64_t part, std::int64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / whole);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // The empty entry stands for the built-in settings, so that row always comes first, followed by
  // each --settings file in the order given.
  std::vector<std::string> presets{""};
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A trailing --settings with nothing after it falls through and is treated as a file or folder
    // name.
    if (arg == "--settings" && i + 1 < argc) {
      presets.push_back(argv[++i]);
    } else if (fs::is_directory(arg)) {
      for (const auto& entry : fs::recursive_directory_iterator(arg))
        if (entry.is_regular_file() && is_midi_name(entry.path())) files.push_back(entry.path().string());
    } else {
      files.push_back(arg);
    }
  }
  // Sorting fixes the song order whatever the argument or directory order; duplicates are kept and
  // counted twice.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::cerr << "usage: fidelity [--settings FILE]... FILE.mid|FOLDER...\n";
    return 2;
  }
  std::cout << "| Settings | Songs converted | Melodic note-ons reaching the DDD | of those before the play time | "
               "Drum hits reaching the DDD | of those before the play time | PCM notes cut short | "
               "Melodic note time lost to voice stealing |\n"
               "|---|---|---|---|---|---|---|---|\n";
  for (const std::string& preset : presets) {
    Tally t;
    zn::prepare::PrepareOptions options;
    options.settings_file = preset;
    std::string preset_text;
    if (!preset.empty()) {
      // An unreadable settings file ends the run with exit code 1, after any rows already printed.
      const zn::Result<std::vector<std::uint8_t>> file = zn::read_whole_file(preset);
      if (!file.ok()) {
        std::cerr << preset << ": " << file.message() << '\n';
        return 1;
      }
      preset_text.assign(file.value().begin(), file.value().end());
    }
    for (const std::string& file : files) {
      add_song(t, zn::prepare::prepare_song(file, options, zn::prepare::default_settings(), preset_text));
    }
    // Lost time is weighed against kept plus lost time; e.g. 900 kept frames and 100 lost gives
    // "10.0 %".
    const std::int64_t melodic_time = t.note_frames + t.frames_lost;
    std::cout << "| " << (preset.empty() ? std::string("built-in defaults") : "`--settings " + preset + "`") << " | "
              << t.converted << " of " << t.songs << " | " << percent(t.melodic_reached, t.melodic) << " of "
              << t.melodic << " | " << percent(t.melodic_reached, t.melodic_before_play_time) << " of "
              << t.melodic_before_play_time << " | " << percent(t.drums_reached, t.drums) << " of " << t.drums << " | "
              << percent(t.drums_reached, t.drums_before_play_time) << " of " << t.drums_before_play_time << " | "
              << t.cut_short << " | " << percent(t.frames_lost, melodic_time) << " |\n";
    // Refusals go to standard error after the row, so standard output holds only the table.
    for (const auto& [message, count] : t.refusals) std::cerr << "  refused " << count << " x " << message << '\n';
  }
  return 0;
}
