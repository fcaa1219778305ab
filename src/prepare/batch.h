#pragma once
// One preparation batch: every MIDI file in order, each through settings, MIDI reader, assignment,
// event conversion and the DDD writer; the first failure ends the batch. With "Report" each song also
// gets its report, with "Picture" its parts picture.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "prepare/event_conversion.h"
#include "prepare/prepare_options.h"
#include "prepare/settings.h"
#include "prepare/song_facts.h"

namespace zn::prepare {

// One song through every stage, without writing anything.
struct PreparedSong {
  // The DDD file (also when the song overflowed: the batch writes it and then stops with "time
  // overflow"), or the message that refused the song, with where its fault lies when the refusing
  // stage knows.
  Result<DddFile> ddd;
  // Where every note went, as far as the song got (also for a refused song).
  SongFacts facts;
  std::int64_t frames = 0;       // the song's length in frames (its last event's frame + 1)
  bool midi_read = false;        // the MIDI file was read: the facts and the report mean something
  bool song_settings_read = false;
  // The tables the song was prepared with: the next song of a batch starts from them.
  Settings settings;
};

// One MIDI image (the file's bytes and the tail read_midi_file puts after them) through the MIDI
// reader, the assignment and the event conversion with `settings` as loaded; nothing is read or
// written. Running out of memory ends it with the memory message.
[[nodiscard]] PreparedSong prepare_midi(std::vector<std::uint8_t> image, std::size_t file_size,
                                        const PrepareOptions& options, const Settings& settings);

// Prepares the MIDI file at `path` (trailing blanks already removed) with the tables `before` and the
// settings files and the options' overrides read over them; `preset_text` is read before the song's
// own settings file.
[[nodiscard]] PreparedSong prepare_song(const std::string& path, const PrepareOptions& options, const Settings& before,
                                        std::string_view preset_text);

// How a batch ended: every file converted, or the message that ended it, with where the failing
// file's data is wrong when known.
struct BatchResult {
  Completion outcome;
  std::string path;  // the failing file

  bool converted() const { return outcome.ok(); }
  // What the user reads at the end: "終了しました : Ended" when every file was converted.
  std::string closing_message() const;
};

// Writes the settings template (see settings_template) of the built-in defaults with the options'
// settings file read over them.
[[nodiscard]] Completion write_settings_template(const std::string& path, const PrepareOptions& options);

[[nodiscard]] BatchResult run_batch(const std::vector<std::string>& midi_paths, const PrepareOptions& options);

}  // namespace zn::prepare
