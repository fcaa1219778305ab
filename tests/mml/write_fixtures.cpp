// Writes the MML texts of a few songs built in code into a folder, for the MML compiler check:
// every kind of track, clamped octaves, portamento, long notes and rests, FM drums, slow and fast
// tempos, more tone categories than the driver has definition numbers, a title with double quotes.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>

#include "common/file_io.h"
#include "support/ddd_fixture.h"
#include "convert/mml_writer.h"
#include "convert/note_word.h"
#include "convert/tick_model.h"
#include "convert/tone_tables.h"

namespace {

using zn::convert::TickTables;

std::int32_t note_word(int level, int tone, int note, int target = 0) {
  return zn::convert::NoteWord{level, tone, note, target}.pack();
}

TickTables empty_song(std::int32_t rows, double tempo, bool fm_drums) {
  TickTables ticks;
  ticks.note_grid.resize(rows);
  ticks.fm_drum_hits.resize(rows);
  ticks.song_tempo = tempo;
  ticks.fm_drum_flag = fm_drums ? 1 : 0;
  return ticks;
}

void play(TickTables& ticks, int column, std::int32_t start, std::int32_t length, std::int32_t word) {
  ticks.note_grid.at(start, column) = word;
  ticks.note_grid.at(start + length, column) = 1;
}

// A small deterministic generator, so the dense songs are the same on every run.
struct Lcg {
  std::uint32_t state;
  int next(int bound) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(bound));
  }
};

TickTables mixed_song() {
  TickTables ticks = empty_song(40000, 120.0, false);
  play(ticks, 0, 10, 300, note_word(12, 0, 60));
  play(ticks, 0, 320, 10, note_word(8, 0, 5));           // below the lowest octave
  play(ticks, 0, 400, 60, note_word(8, 0, 71, 72));      // portamento across an octave
  play(ticks, 0, 470, 40, note_word(8, 0, 20, 100));
  ticks.note_grid.at(30000, 0) = note_word(10, 0, 64);   // after a long rest, ending on a note start
  for (int i = 0; i < 300; ++i) {
    play(ticks, 1, 20 + 7 * i, 1 + i % 6, note_word(i % 16, i % 2 == 0 ? 3 : 22, 40 + i % 50));
  }
  ticks.note_grid.at(50, 2) = 1;  // key-offs and nothing else
  ticks.note_grid.at(100, 2) = 1;
  play(ticks, 3, 0, 90, note_word(15, 0, 48));
  play(ticks, 3, 100, 90, note_word(13, 3, 120));        // above the highest FM octave
  play(ticks, 3, 200, 600, note_word(13, 15, 30));
  play(ticks, 12, 5, 600, note_word(11, 0, 72));
  play(ticks, 12, 700, 257, note_word(11, 19, 84, 60));
  for (int i = 0; i < 120; ++i) play(ticks, 15, 3 * i, 2, note_word(9, 19, 60 + i % 12));
  return ticks;
}

TickTables drum_song() {
  TickTables ticks = empty_song(4000, 60.0, true);  // slow: the second text doubles the tempo
  const int volumes[] = {1, 2, 4, 255, 90, 180};
  for (int i = 0; i < 96; ++i) {
    const int row = 2 + 15 * i + (i >= 48 ? 700 : 0);  // a gap of several chunks in the middle
    ticks.fm_drum_hits.at(row, i % 5) = volumes[i % 6];
    if (i % 4 == 0) ticks.fm_drum_hits.at(row, 4) = 200;
  }
  for (int i = 0; i < 40; ++i) play(ticks, 0, 60 * i, 45, note_word(12, 12, 36 + i % 5));
  for (int i = 0; i < 20; ++i) play(ticks, 4, 120 * i, 100, note_word(12, 5, 60 + i % 7));
  return ticks;
}

TickTables fast_song() {
  TickTables ticks = empty_song(3000, 300.0, false);  // fast: the second text halves the tempo
  Lcg random{7};
  for (int column = 0; column < 16; ++column) {
    std::int32_t tick = random.next(20);
    while (tick < 2400) {
      const int length = 1 + random.next(40);
      const int note = column < 3 || column >= 12 ? 24 + random.next(90) : random.next(128);
      const int target = random.next(6) == 0 ? 30 + random.next(80) : 0;
      const int tone = column >= 3 && column < 12 ? random.next(16) : random.next(26);
      play(ticks, column, tick, length, note_word(1 + random.next(15), tone, note == 0 ? 1 : note, target));
      tick += length + random.next(12);
    }
  }
  return ticks;
}

TickTables many_tones_song() {
  TickTables ticks = empty_song(2000, 96.0, false);
  for (int tone = 0; tone < zn::convert::kToneCategoryCount; ++tone) {
    play(ticks, tone % 3, 40 * tone + 1, 30, note_word(12, tone, 60 + tone));
    play(ticks, 12 + tone % 4, 40 * tone + 3, 30, note_word(12, tone, 50 + tone));
  }
  return ticks;
}

TickTables long_rest_song() {
  TickTables ticks = empty_song(16000, 200.0, false);
  play(ticks, 0, 1, 30, note_word(12, 7, 60));
  play(ticks, 0, 14431, 30, note_word(12, 7, 64));  // four minutes later
  play(ticks, 3, 2, 14000, note_word(12, 2, 60));   // one very long FM note
  return ticks;
}

// A brisk song above 150 BPM: runs of one-tick notes and drum hits, and one-tick notes after rests of
// every length up to two seconds (after some of them a 2-unit note would never end in the player).
TickTables brisk_song() {
  TickTables ticks = empty_song(14000, 173.0, true);
  for (int i = 0; i < 400; ++i) {
    play(ticks, 0, i, 1, note_word(12, 7, 60 + i % 12));  // back to back
    play(ticks, 3, 5 * i + 1, 2, note_word(12, 2, 48 + i % 24));
    ticks.fm_drum_hits.at(2 + 2 * i, i % 5) = 200;
  }
  std::int32_t tick = 0;
  for (int rest = 1; rest <= 120; ++rest) {
    tick += rest;
    play(ticks, 12, tick, 1, note_word(12, 19, 72 + rest % 5));
    tick += 1;
  }
  return ticks;
}

// A song through the tick model from DDD records: every part, a portamento, FM drums and a tempo
// that is not a whole number.
TickTables ddd_song(const zn::convert::ToneTables& tones) {
  zn::ddd::Header header;
  header.tempo_x4096 = static_cast<std::uint32_t>(96.3 * 4096);
  zn::test::DddBuilder ddd(header);
  for (int bar = 0; bar < 16; ++bar) {
    ddd.psg_note_on(0, 3, 60 + bar % 5, 200).fm_note_on(0, 2, 48 + bar % 3, 220).pcm_note_on(0, 22, 72, 255);
    ddd.fm_drum(4, 255).fm_drum(0, 100).end_frame(15);
    ddd.psg_note_off(0).fm_drum(0, 60).end_frame(15);
    ddd.psg_note_on(1, 19, 67, 150).portamento(zn::ddd::kPartPsg, 1, 67, 72, 10).fm_drum(3, 200).end_frame(30);
    ddd.psg_note_off(1).fm_note_off(0).pcm_note_off(0).end_frame(15);
  }
  auto ticks = zn::convert::load_ddd(ddd.finish(), tones, true);
  if (!ticks.ok()) {
    std::cerr << "DDD fixture: " << ticks.message() << '\n';
    return {};
  }
  return std::move(ticks).value();
}

bool write_song(const std::filesystem::path& folder, const std::string& name, TickTables ticks,
                const zn::convert::ToneTables& tones, const std::string& title) {
  const zn::convert::FirstMml first_mml = zn::convert::build_first_mml(ticks, tones, title);
  const std::string& first = first_mml.mml.text;
  const std::string second = zn::convert::build_second_mml(first_mml, ticks.song_tempo).text;
  for (const auto& [suffix, text] : {std::pair{"_mgsdrv.txt", &first}, std::pair{"_mgsdrv2.txt", &second}}) {
    const zn::Completion written = zn::write_whole_file((folder / (name + suffix)).string(), *text);
    if (!written.ok()) {
      std::cerr << name << suffix << ": " << written.message() << '\n';
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mml_fixture_writer FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const zn::convert::ToneTables tones = zn::convert::prepare_tone_tables(false);
  bool ok = write_song(folder, "MIXED", mixed_song(), tones, "Say \"hi\" {x}");
  ok = write_song(folder, "DRUMS", drum_song(), tones, "") && ok;
  ok = write_song(folder, "FAST", fast_song(), tones, "fast") && ok;
  ok = write_song(folder, "TONES", many_tones_song(), tones, "tones") && ok;
  ok = write_song(folder, "RESTS", long_rest_song(), tones, "rests") && ok;
  ok = write_song(folder, "DDD", ddd_song(tones), tones, "ddd") && ok;
  ok = write_song(folder, "BRISK", brisk_song(), tones, "brisk") && ok;
  return ok ? 0 : 1;
}
