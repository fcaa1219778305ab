#include "convert/mml_writer.h"

#include <algorithm>
#include <cmath>

#include "common/messages.h"
#include "convert/pitch_volume.h"

namespace zn::convert {

namespace {

constexpr int kTrackCount = 16;
constexpr std::string_view kTrackLetters = "1239abcdefgh4567";
constexpr std::string_view kSlotLetters = "0123456789abcdefgh";
constexpr std::string_view kDrumLetters = "hcmsb";
constexpr int kDrumTrackColumn = 9;
constexpr int kDrumRowDelay = 2;  // the tick model stores the hits of tick t in row t + 2
constexpr int kDrumCount = 5;
constexpr int kClosingTicks = 60;  // a column ending on a note start lets it sound this long
constexpr int kChunkTicks = 256;
constexpr std::string_view kCrLf = "\r\n";
constexpr int kMinOctave = 1;  // the compiler accepts "o1" to "o8"
constexpr int kMaxOctave = 8;

constexpr int kMaxDefinitionNumber = 31;  // "@e" and "@s" numbers the compiler takes

constexpr std::array<std::string_view, 12> kNoteNames = {"c", "c+", "d", "d+", "e", "f",
                                                         "f+", "g", "g+", "a", "a+", "b"};

enum class TrackKind { kPsg, kFm, kScc };

TrackKind track_kind(int column) {
  if (column < kFmColumn) return TrackKind::kPsg;
  if (column < kPcmColumn) return TrackKind::kFm;
  return TrackKind::kScc;
}

char track_letter(int column) { return kTrackLetters[static_cast<std::size_t>(column)]; }

int alloc_slot(int column) { return static_cast<int>(kSlotLetters.find(track_letter(column))); }

// Note word (2 or more):  bits 23-17 portamento target (0 none) | 16-10 note | 9-5 tone | 4-1 level | 0 clear.
// The tone is a tone category on PSG and PCM columns and an FM instrument on FM columns.
struct NoteWord {
  int level;
  int tone;
  int note;
  int target;
};

NoteWord decode_note(std::int32_t word) {
  const auto w = static_cast<std::uint32_t>(word);
  return {static_cast<int>((w >> 1) & 15), static_cast<int>((w >> 5) & 31), static_cast<int>((w >> 10) & 127),
          static_cast<int>((w >> 17) & 127)};
}

// Octave and semitone of a MIDI note, the octave counted from note 12 and rounded down so that low
// notes still get a semitone of 0 to 11.
struct Pitch {
  int octave;
  int semitone;
};

Pitch pitch_of(int note) {
  const int d = note - 12;
  const int octave = d >= 0 ? d / 12 : -((11 - d) / 12);
  return {octave, d - 12 * octave};
}

int written_octave(int octave, TrackKind kind) {
  return std::clamp(kind == TrackKind::kFm ? octave + 1 : octave, kMinOctave, kMaxOctave);
}

std::string two_digits(int number) { return std::to_string(number + 100).substr(1); }

// Appends to one track's text, keeping the column of the current line.
class TrackWriter {
 public:
  TrackWriter(std::string& out, int column) : out_(out), letter_(track_letter(column)) {}

  // The break that comes before an event once a line holds 100 characters or more, with "k2"
  // after the first one on PSG and SCC tracks.
  void event_break(bool& k2_pending) {
    if (column_ < 100) return;
    break_line();
    if (k2_pending) {
      append("k2");
      estimate += 2;
      k2_pending = false;
    }
  }

  // A piece of an event that may start a new line when this line would pass the longest one.
  void chunk(std::string_view text) {
    if (column_ + static_cast<std::int64_t>(text.size()) > kMmlMaxLineLength) break_line();
    append(text);
  }

  std::int32_t estimate = 0;

 private:
  void break_line() {
    out_ += kCrLf;
    out_ += letter_;
    out_ += ' ';
    column_ = 2;
  }
  void append(std::string_view text) {
    out_ += text;
    column_ += static_cast<std::int64_t>(text.size());
  }

  std::string& out_;
  char letter_;
  std::int64_t column_ = 100;
};

// Calls `piece(length, first)` for the pieces of at most 256 ticks of `ticks`.
template <typename Piece>
void for_each_chunk(std::int32_t ticks, Piece piece) {
  bool first = true;
  while (ticks > 0) {
    const std::int32_t length = std::min(ticks, kChunkTicks);
    piece(length, first);
    first = false;
    ticks -= length;
  }
}

void write_rest(TrackWriter& writer, std::vector<MmlToken>& tokens, std::int32_t ticks) {
  tokens.push_back({kMmlRest, {}, ticks});
  for_each_chunk(ticks, [&](std::int32_t length, bool) {
    writer.chunk("r%" + std::to_string(length));
    writer.estimate += 2;
  });
}

// The compiler takes no empty envelope; one silent step says the same.
std::string envelope_text(const std::string& text) { return text.empty() ? std::string("0") : text; }

// A definition number the compiler takes: "@e" and "@s" go up to 31. Tone categories numbered
// beyond it (a song with more than 32 chip-and-tone pairs) get no definition of their own and
// borrow the last one.
int selectable(int number) { return std::min(number, kMaxDefinitionNumber); }

void build_definitions(const TickTables& ticks, const ToneTables& tones, MmlWork& work,
                       std::array<int, kToneCategoryCount>& psg_number,
                       std::array<int, kToneCategoryCount>& scc_number) {
  std::array<bool, kToneCategoryCount> psg_used{};
  std::array<bool, kToneCategoryCount> scc_used{};
  const auto& grid = ticks.note_grid;
  for (std::int32_t row = 0; row < grid.rows(); ++row) {
    for (int column = 0; column < kTrackCount; ++column) {
      const std::int32_t word = grid.get(row, column);
      if (word < 2) continue;
      const int tone = std::min(decode_note(word).tone, kToneCategoryCount - 1);
      if (track_kind(column) == TrackKind::kPsg) psg_used[tone] = true;
      if (track_kind(column) == TrackKind::kScc) scc_used[tone] = true;
    }
  }
  int counter = 0;
  psg_number.fill(-1);
  scc_number.fill(-1);
  for (int c = 0; c < kToneCategoryCount; ++c) {
    if (psg_used[c]) psg_number[c] = counter++;
  }
  for (int c = 0; c < kToneCategoryCount; ++c) {
    if (scc_used[c]) scc_number[c] = counter++;
  }
  for (int c = 0; c < kToneCategoryCount; ++c) {
    if (!psg_used[c] || psg_number[c] > kMaxDefinitionNumber) continue;
    const std::string envelope = envelope_text(tones.psg_envelope_text[c]);
    work.psg_definitions += ";PSG " + std::string(kToneCategoryNames[c]) + std::string(kCrLf) + "@e" +
                            two_digits(psg_number[c]) + " = {,," + envelope + "}" + std::string(kCrLf);
    work.alloc_sizes[0] += 4 + static_cast<std::int32_t>(envelope.size());
  }
  for (int c = 0; c < kToneCategoryCount; ++c) {
    if (!scc_used[c] || scc_number[c] > kMaxDefinitionNumber) continue;
    const std::string envelope = envelope_text(tones.scc_envelope_text[c]);
    const std::string number = two_digits(scc_number[c]);
    work.scc_definitions += ";SCC " + std::string(kToneCategoryNames[c]) + std::string(kCrLf) + "@e" + number +
                            " = {,," + envelope + "}" + std::string(kCrLf) + "@s" + number + " = { " +
                            tones.scc_wave_text[c] + "}" + std::string(kCrLf);
    work.alloc_sizes[0] += 4 + static_cast<std::int32_t>(envelope.size());
    work.alloc_sizes[0] += 34;
  }
}

void build_column_track(TickTables& ticks, int column, const std::array<int, kToneCategoryCount>& psg_number,
                        const std::array<int, kToneCategoryCount>& scc_number, MmlWork& work) {
  auto& grid = ticks.note_grid;
  std::int32_t last = -1;
  for (std::int32_t row = grid.rows() - 1; row >= 0; --row) {
    if (grid.get(row, column) != 0) {
      last = row;
      break;
    }
  }
  if (last <= 0) return;
  if (grid.get(last, column) != 1) {
    last += kClosingTicks;
    // The tick model leaves room for this key-off; a grid without it still ends the note here.
    if (last < grid.rows()) grid.at(last, column) = 1;
  }

  const TrackKind kind = track_kind(column);
  std::string& text = work.track_text[column];
  std::vector<MmlToken>& tokens = work.tokens[column];
  TrackWriter writer(text, column);
  bool k2_pending = kind != TrackKind::kFm;
  int last_tone = -1;
  int last_level = -1;
  int last_octave = -1;
  std::int32_t current = 0;

  while (current < last) {
    writer.event_break(k2_pending);
    std::int32_t start = current;
    while (start < last && grid.get(start, column) < 2) ++start;
    if (start >= last) break;
    if (start > current) write_rest(writer, tokens, start - current);

    std::int32_t end = start + 1;
    while (end < last && grid.get(end, column) == 0) ++end;
    const NoteWord note = decode_note(grid.get(start, column));

    std::string commands;
    if (note.tone != last_tone) {
      last_tone = note.tone;
      const int category = std::min(note.tone, kToneCategoryCount - 1);
      switch (kind) {
        case TrackKind::kFm: {
          const int voice = (note.tone + 15) % 16;
          commands += "@" + std::to_string(voice);
          writer.estimate += 1;
          break;
        }
        case TrackKind::kPsg:
        case TrackKind::kScc: {
          const std::string number =
              std::to_string(selectable(kind == TrackKind::kPsg ? psg_number[category] : scc_number[category]));
          commands += "@" + number + "@e" + number;
          writer.estimate += kind == TrackKind::kPsg ? 2 : 3;
          break;
        }
      }
    }
    if (note.level != last_level) {
      last_level = note.level;
      commands += "v" + std::to_string(note.level);
      writer.estimate += 1;
    }
    Pitch pitch = pitch_of(note.note);
    int octave = written_octave(pitch.octave, kind);
    if (octave != last_octave) {
      last_octave = octave;
      commands += "o" + std::to_string(octave);
      writer.estimate += 1;
    }
    if (note.target != 0) {
      commands += std::string(kNoteNames[pitch.semitone]) + "_";
      writer.estimate += 2;
      pitch = pitch_of(note.target);
      octave = written_octave(pitch.octave, kind);
      if (octave != last_octave) {
        last_octave = octave;
        commands += "o" + std::to_string(octave);
        writer.estimate += 1;
      }
    }
    const std::string_view name = kNoteNames[pitch.semitone];
    commands += name;
    tokens.push_back({kMmlNote, commands, end - start});

    for_each_chunk(end - start, [&](std::int32_t length, bool first) {
      if (first) {
        writer.chunk(commands + "%" + std::to_string(length));
      } else {
        writer.chunk("&" + std::string(name) + "%" + std::to_string(length));
        writer.estimate += 1;
      }
      writer.estimate += 2;
    });
    current = end;
  }
  writer.chunk("r%" + std::to_string(kClosingTicks));
  writer.estimate += 2;
  work.alloc_sizes[alloc_slot(column)] = writer.estimate;
}

bool any_drum_hit(const TickTables& ticks, std::int32_t row) {
  for (int d = 0; d < kDrumCount; ++d) {
    if (ticks.fm_drum_hits.get(row, d) != 0) return true;
  }
  return false;
}

void build_drum_track(const TickTables& ticks, MmlWork& work) {
  const int column = kDrumTrackColumn;
  std::string& text = work.track_text[column];
  std::vector<MmlToken>& tokens = work.tokens[column];
  text.clear();
  tokens.clear();
  TrackWriter writer(text, column);
  bool no_k2 = false;
  std::array<int, kDrumCount> last_level;
  last_level.fill(-1);
  const std::int32_t rows = ticks.fm_drum_hits.rows();
  std::int32_t row = kDrumRowDelay;

  while (row < rows) {
    std::int32_t hit = row;
    while (hit < rows && !any_drum_hit(ticks, hit)) ++hit;
    if (hit >= rows) break;
    writer.event_break(no_k2);
    if (hit > row) write_rest(writer, tokens, hit - row);
    row = hit;

    std::string commands;
    for (int d = 0; d < kDrumCount; ++d) {
      const std::int32_t volume = ticks.fm_drum_hits.get(hit, d);
      if (volume == 0) continue;
      // Drum volumes are 1..255; anything else still writes a level the compiler takes.
      const int level = std::clamp<int>(loglevel(volume), 0, 15);
      if (level != last_level[d]) {
        last_level[d] = level;
        commands += "v" + std::string(1, kDrumLetters[d]) + std::to_string(level);
        writer.estimate += 2;
      }
    }
    for (int d = 0; d < kDrumCount; ++d) {
      if (ticks.fm_drum_hits.get(hit, d) != 0) commands += kDrumLetters[d];
    }

    std::int32_t next = hit + 1;
    while (next < rows && !any_drum_hit(ticks, next)) ++next;
    const bool last_hit = next >= rows;
    const std::int32_t length = last_hit ? kClosingTicks : next - hit;
    tokens.push_back({kMmlNote, commands, last_hit ? -1 : length});
    for_each_chunk(length, [&](std::int32_t piece, bool first) {
      if (first) {
        writer.chunk(commands + "%" + std::to_string(piece));
      } else {
        writer.chunk("r%" + std::to_string(piece));
        writer.estimate += 2;
      }
    });
    writer.estimate += 2;
    row += length;
  }
  work.alloc_sizes[alloc_slot(column)] = writer.estimate;
}

// Writes the default-length line of a track from the most frequent length (ties: the smallest) and
// returns how often it occurs (0 when there is none).
std::int32_t set_default_length(MmlWork& work, int column, const std::array<std::int32_t, 257>& counts) {
  int best = 0;
  for (int length = 1; length <= 256; ++length) {
    if (counts[length] > 0 && (best == 0 || counts[length] > counts[best])) best = length;
  }
  if (best == 0) {
    work.default_length_line[column].clear();
    return 0;
  }
  work.default_length_line[column] =
      std::string(kCrLf) + track_letter(column) + " l%" + std::to_string(best);
  return counts[best];
}

std::string alloc_line(const MmlWork& work) {
  std::string line = "#alloc {";
  for (std::size_t slot = 0; slot < work.alloc_sizes.size(); ++slot) {
    if (work.alloc_sizes[slot] == 0) continue;
    line += ' ';
    line += kSlotLetters[slot];
    line += '=';
    line += std::to_string(static_cast<std::int64_t>(work.alloc_sizes[slot]) + 1);
    line += " ,";
  }
  line.back() = '}';
  line += kCrLf;
  return line;
}

// Header lines, "#alloc" line, definitions and the written tracks, each track after an empty line
// and its default-length line; no line end after the last track.
std::string assemble(const MmlWork& work) {
  std::string out;
  for (int i = 0; i < 3; ++i) out += work.header_lines[i] + std::string(kCrLf);
  out += alloc_line(work);
  for (std::size_t i = 3; i < work.header_lines.size(); ++i) out += work.header_lines[i] + std::string(kCrLf);
  out += work.psg_definitions;
  out += work.scc_definitions;
  for (int column = 0; column < kTrackCount; ++column) {
    if (work.track_text[column].empty()) continue;
    out += kCrLf;
    out += work.default_length_line[column];
    out += work.track_text[column];
  }
  return out;
}

// Bytes the compiler refuses inside a text: 0 to 7 ("not a text"), the line ends and the
// end-of-file mark 0x1A, which cut the header line. Other control characters pass as typed.
bool refused_in_text(unsigned char byte) { return byte <= 0x07 || byte == '\n' || byte == '\r' || byte == 0x1A; }

// The title line is '#title {"', the title and '"}'; the compiler cuts long lines.
constexpr std::size_t kMaxTitleBytes = kMmlMaxLineLength - 11;

bool sjis_lead_byte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

std::string quoted_title(std::string_view title_sjis) {
  // A long title is cut, never between the two bytes of a Shift-JIS character.
  std::size_t size = 0;
  while (size < title_sjis.size()) {
    const std::size_t width =
        sjis_lead_byte(static_cast<unsigned char>(title_sjis[size])) && size + 1 < title_sjis.size() ? 2 : 1;
    if (size + width > kMaxTitleBytes) break;
    size += width;
  }
  // A double quote would end the string early; it and the refused bytes are never the second byte
  // of a Shift-JIS pair.
  std::string title(title_sjis.substr(0, size));
  for (char& c : title) {
    if (c == '"') c = '\'';
    if (refused_in_text(static_cast<unsigned char>(c))) c = ' ';
  }
  return title;
}

// ---- Second text ----

constexpr std::int32_t kWholeNote = 192;

struct Piece {
  std::int32_t units;
  std::string text;
};

// A piece of `remaining` units: a note value where the piece is close to one, else "%" and a count.
Piece choose_piece(std::int32_t remaining, bool first) {
  std::int32_t standard = 0;
  if (first) {
    if (remaining >= 11 && remaining <= 13) standard = 12;
    if (remaining >= 22 && remaining <= 26) standard = 24;
    if (remaining >= 46 && remaining <= 50) standard = 48;
    if (remaining >= 94 && remaining <= 98) standard = 96;
  }
  if (remaining >= 190) standard = kWholeNote;
  if (standard != 0) return {standard, std::to_string(kWholeNote / standard)};
  return {remaining, "%" + std::to_string(remaining)};
}

// The player counts a length down by tempo / 75 units a frame and carries what it overshoots into the
// next length; a note shorter than that step can so be left with nothing to count, and then it never
// ends. Every rest and later piece is longer than 2 units, so a note's first piece takes at least 2
// units, and 3 above 150 BPM (the "#tempo" line's value; the second text's tempo is at most 221).
std::int32_t shortest_playable_piece(double tempo) {
  const auto written = static_cast<std::int64_t>(tempo + 0.5);
  return written > 150 ? 3 : 2;
}

class SecondTrack {
 public:
  SecondTrack(MmlWork& work, int column, double tempo, bool drums)
      : work_(work),
        column_(column),
        tempo_(tempo),
        drums_(drums),
        writer_(work.track_text[column], column),
        k2_pending_(!drums && track_kind(column) != TrackKind::kFm),
        shortest_note_(shortest_playable_piece(tempo)) {}

  void write() {
    for (const MmlToken& token : work_.tokens[column_]) {
      writer_.event_break(k2_pending_);
      if (token.kind == kMmlRest) {
        write_rest(token);
      } else {
        write_note(token);
      }
    }
    const std::int32_t count = set_default_length(work_, column_, histogram_);
    const std::int32_t before_close = writer_.estimate;
    writer_.chunk("r1");
    work_.alloc_sizes[alloc_slot(column_)] = before_close + 4 - count;
  }

 private:
  std::int32_t units_owed(std::int64_t ticks_end) const { return mml_tick_to_units(ticks_end, tempo_) - written_; }

  void write_rest(const MmlToken& token) {
    ticks_ += token.length;
    std::int32_t remaining = units_owed(ticks_);
    bool first = true;
    while (remaining > 2) {
      const Piece piece = take(remaining, first);
      writer_.chunk("r" + piece.text);
      first = false;
    }
  }

  void write_note(const MmlToken& token) {
    std::int32_t remaining = token.length < 0 ? kWholeNote : units_owed(ticks_ + token.length);
    remaining = std::max(remaining, shortest_note_);
    std::string_view name;
    if (drums_) {
      writer_.estimate += 2 * static_cast<std::int32_t>(std::count(token.text.begin(), token.text.end(), 'v'));
    } else {
      add_command_estimate(token.text);
      const std::size_t size = token.text.size();
      name = std::string_view(token.text).substr(size >= 2 && token.text.back() == '+' ? size - 2 : size - 1);
    }
    const Piece first = take(remaining, true);
    writer_.chunk(token.text + first.text);
    while (remaining > 2) {
      const Piece piece = take(remaining, false);
      if (drums_) {
        writer_.chunk("r" + piece.text);
      } else {
        writer_.chunk("&" + std::string(name) + piece.text);
        writer_.estimate += 1;
      }
    }
    if (token.length > 0) ticks_ += token.length;
  }

  void add_command_estimate(const std::string& text) {
    const bool scc = track_kind(column_) == TrackKind::kScc;
    for (std::size_t i = 0; i < text.size(); ++i) {
      switch (text[i]) {
        case '@':
          writer_.estimate += scc && i + 1 < text.size() && text[i + 1] == 'e' ? 2 : 1;
          break;
        case 'v':
        case 'o':
          writer_.estimate += 1;
          break;
        case '_':
          writer_.estimate += 2;
          break;
        default:
          break;
      }
    }
  }

  Piece take(std::int32_t& remaining, bool first) {
    Piece piece = choose_piece(remaining, first);
    if (piece.units <= 256) ++histogram_[static_cast<std::size_t>(piece.units)];
    written_ += piece.units;
    writer_.estimate += 2;
    remaining -= piece.units;
    return piece;
  }

  MmlWork& work_;
  int column_;
  double tempo_;
  bool drums_;
  TrackWriter writer_;
  bool k2_pending_;
  // The shortest note the player can always play at this tempo (see shortest_playable_piece).
  std::int32_t shortest_note_;
  std::int64_t ticks_ = 0;
  std::int32_t written_ = 0;
  std::array<std::int32_t, 257> histogram_{};
};

std::int64_t parse_alloc_total(const std::string& text) {
  const std::size_t start = text.find("#alloc {");
  if (start == std::string::npos) return 0;
  const std::size_t end = text.find('}', start);
  std::int64_t total = 0;
  std::int64_t value = 0;
  bool in_number = false;
  for (std::size_t i = start; i < end && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      in_number = true;
      value = 0;
    } else if (in_number && c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
    } else if (in_number) {
      total += value;
      in_number = false;
    }
  }
  if (in_number) total += value;
  return total;
}

}  // namespace

std::string build_first_mml(TickTables& ticks, const ToneTables& tones, std::string_view title_sjis,
                            MmlWork& work) {
  work = MmlWork{};
  work.alloc_sizes[0] = 10;  // the FM voice the header defines
  std::array<int, kToneCategoryCount> psg_number{};
  std::array<int, kToneCategoryCount> scc_number{};
  build_definitions(ticks, tones, work, psg_number, scc_number);

  for (int column = 0; column < kTrackCount; ++column) {
    build_column_track(ticks, column, psg_number, scc_number, work);
  }
  if (ticks.fm_drum_flag != 0) build_drum_track(ticks, work);

  for (int column = 0; column < kTrackCount; ++column) {
    const std::string& text = work.track_text[column];
    if (text.empty()) continue;
    std::array<std::int32_t, 257> counts{};
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') continue;
      int value = 0;
      std::size_t j = i + 1;
      for (; j < text.size() && j <= i + 3 && text[j] >= '0' && text[j] <= '9'; ++j) value = value * 10 + (text[j] - '0');
      if (value >= 1 && value <= 256) ++counts[static_cast<std::size_t>(value)];
    }
    const std::int32_t count = set_default_length(work, column, counts);
    if (count > 0) work.alloc_sizes[alloc_slot(column)] -= count - 2;
  }

  work.header_lines = {"#opll_mode " + std::string(ticks.fm_drum_flag != 0 ? "1" : "0"),
                       "#tempo 75",
                       "#title {\"" + quoted_title(title_sjis) + "\"}",
                       "",
                       "@v15 = { ; ocarina",
                       ";       TL FB",
                       "        63, 0,",
                       "; AR DR SL RR KL MT AM VB EG KR DT",
                       "   0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0,",
                       "  15, 0, 0, 5, 0, 1, 0, 0, 1, 0, 0 }",
                       ""};
  return assemble(work);
}

double mml_second_tempo(double song_tempo) {
  // A tempo the tick model cannot have (none, or not a number) counts ticks as units.
  if (!(song_tempo > 0) || !std::isfinite(song_tempo)) return 75.0;
  double tempo = song_tempo;
  while (tempo < 75.0) tempo *= 2.0;
  while (tempo > 221.0) tempo /= 2.0;
  return tempo;
}

std::int32_t mml_tick_to_units(std::int64_t ticks, double tempo) {
  return static_cast<std::int32_t>(static_cast<double>(ticks) * tempo * 192 / 120 / 120 + 0.5);
}

std::string build_second_mml(const TickTables& ticks, MmlWork& work) {
  const double tempo = mml_second_tempo(ticks.song_tempo);
  for (int column = 0; column < kTrackCount; ++column) {
    work.track_text[column].clear();
    work.default_length_line[column].clear();
  }
  for (int column = 0; column < kTrackCount; ++column) {
    if (work.tokens[column].empty()) continue;
    const bool drums = column == kDrumTrackColumn && ticks.fm_drum_flag != 0;
    SecondTrack(work, column, tempo, drums).write();
  }
  work.header_lines[1] = "#tempo " + std::to_string(static_cast<std::int64_t>(tempo + 0.5));
  return assemble(work);
}

std::vector<std::string> mml_fit_problems(const std::string& text, const MmlWork&) {
  std::vector<std::string> problems;
  const std::int64_t track_data = parse_alloc_total(text);
  if (track_data > kMmlMaxTrackData) problems.push_back(std::string(msg::kMmlTrackDataTooLarge) + std::to_string(track_data));
  if (text.size() > kMmlMaxTextBytes) problems.push_back(std::string(msg::kMmlTextTooLarge) + std::to_string(text.size()));
  return problems;
}

}  // namespace zn::convert
