#include <gtest/gtest.h>

#include <functional>

#include "support/results.h"
#include "common/ddd_format.h"
#include "common/file_io.h"
#include "common/messages.h"
#include "convert/note_word.h"
#include "convert/pitch_volume.h"
#include "convert/tick_model.h"
#include "prepare/batch.h"
#include "support/ddd_fixture.h"
#include "support/midi_fixture.h"

namespace {

using namespace zn::convert;
using zn::test::DddBuilder;
namespace ddd = zn::ddd;

// Tone categories of the hand-made envelopes.
constexpr int kCountingTone = 0;  // waveform = index & 0xFF, volume = 100 + (index >> 8): names its entry
constexpr int kFlatTone = 1;      // volume 255, waveform 7, exact pitch throughout
constexpr int kLowPitchTone = 2;  // as kFlatTone but pitch factor 2100

ToneTables make_tones() {
  ToneTables tones;
  tones.envelopes.assign(static_cast<std::size_t>(kToneCategoryCount) * kEnvelopeLength * 4, 0);
  auto set = [&](int tone, int i, int waveform, int pitch, int volume) {
    const std::size_t at = (static_cast<std::size_t>(tone) * kEnvelopeLength + i) * 4;
    tones.envelopes[at] = static_cast<std::uint8_t>(waveform);
    tones.envelopes[at + 1] = static_cast<std::uint8_t>(pitch & 0xFF);
    tones.envelopes[at + 2] = static_cast<std::uint8_t>(pitch >> 8);
    tones.envelopes[at + 3] = static_cast<std::uint8_t>(volume);
  };
  for (int i = 0; i < kEnvelopeLength; ++i) {
    set(kCountingTone, i, i & 0xFF, 2200, 100 + (i >> 8));
    set(kFlatTone, i, 7, 2200, 255);
    set(kLowPitchTone, i, 7, 2100, 255);
  }
  return tones;
}

TickTables load(const std::vector<std::uint8_t>& bytes, bool fluctuation = false) {
  return zn::test::value_of(load_ddd(bytes, make_tones(), fluctuation));
}

// Calls `f(table name, row, column, value)` for every non-zero entry of every table.
void for_each_entry(const TickTables& t, const std::function<void(const char*, int, int, int)>& f) {
  auto walk = [&](const char* name, const auto& grid) {
    for (int r = 0; r < grid.rows(); ++r)
      for (int c = 0; c < grid.kWidth; ++c)
        if (grid.get(r, c) != 0) f(name, r, c, grid.get(r, c));
  };
  walk("note_grid", t.note_grid);
  walk("fm_key_on_regs", t.fm_key_on_regs);
  walk("fm_key_off_flags", t.fm_key_off_flags);
  walk("fm_tick_regs", t.fm_tick_regs);
  walk("pcm_tick_frames", t.pcm_tick_frames);
  walk("psg_tick_frames", t.psg_tick_frames);
  walk("fm_drum_hits", t.fm_drum_hits);
  walk("pcm_drum_hits", t.pcm_drum_hits);
}

int count_entries(const TickTables& t) {
  int n = 0;
  for_each_entry(t, [&](const char*, int, int, int) { ++n; });
  return n;
}

int pcm_tenths(const TickTables& t, int row, int slot) {
  return t.pcm_tick_frames.get(row, 4 * slot) | (t.pcm_tick_frames.get(row, 4 * slot + 1) << 8);
}

TEST(NoteWordLayout, PacksAndUnpacksEveryField) {
  //   bits 23-17 target | 16-10 note | 9-5 tone | 4-1 level | 0 clear
  const NoteWord word{13, 22, 69, 72};
  EXPECT_EQ(word.pack(), (72 << 17) | (69 << 10) | (22 << 5) | (13 << 1));
  EXPECT_EQ(NoteWord::unpack(word.pack()), word);
  EXPECT_EQ(NoteWord::with_level(word.pack() | 1, 4), (NoteWord{4, 22, 69, 72}.pack()));
  EXPECT_EQ(NoteWord::target_bits(word.pack()), 72 << 17);
}

TEST(TickModel, HeaderOnlyFileLeavesEveryTableZero) {
  ddd::Header header;
  header.tempo_x4096 = 150 * 4096 + 2048;
  header.fm_drum_registers = {1, 2, 3, 4, 5, 6};
  header.fm_drum_flag = 0;
  header.pcm_drum_mask = 0xC0;
  DddBuilder bare(header);
  bare.raw({ddd::kEndOfData});
  const TickTables ticks = load(bare.bytes());
  EXPECT_EQ(count_entries(ticks), 0);
  EXPECT_EQ(ticks.note_grid.rows(), kTickExtraRows);
  EXPECT_EQ(ticks.fm_tick_regs.rows(), kTickExtraRows);
  EXPECT_EQ(ticks.song_tempo, 150.5);
  EXPECT_EQ(ticks.fm_drum_register_values, (std::array<std::int32_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ticks.fm_drum_flag, 0);
  EXPECT_EQ(ticks.pcm_drum_mask, 0xC0);

  // With the trailer: one row per frame end, still all zero. A header record later in the stream
  // takes effect where it stands.
  DddBuilder song(header);
  song.end_frame(3).tempo(90 * 4096).raw({ddd::kDrumModeMark, 1, 0});
  const TickTables closed = load(song.finish());
  EXPECT_EQ(count_entries(closed), 0);
  EXPECT_EQ(closed.note_grid.rows(), 3 + ddd::kTrailerFrameEnds + kTickExtraRows);
  EXPECT_EQ(closed.song_tempo, 90.0);
  EXPECT_EQ(closed.fm_drum_flag, 1);
  EXPECT_EQ(closed.pcm_drum_mask, 0);
}

TEST(TickModel, HeldPcmNoteWalksTheEnvelopeAndLoops) {
  DddBuilder song;
  song.pcm_note_on(0, kCountingTone, 69, 255).end_frame(700).pcm_note_off(0);
  const TickTables t = load(song.finish());

  EXPECT_EQ(t.note_grid.get(0, kPcmColumn), (NoteWord{15, kCountingTone, 69, 0}.pack()));
  EXPECT_EQ(t.note_grid.get(700, kPcmColumn), 1);
  for (int r = 0; r < 700; ++r) {
    const int expected = r < 600 ? r : 419 + (r - 600);  // entries 0..599, then 419..518
    const int volume_word = t.pcm_tick_frames.get(r, 2);
    const int entry = ((volume_word & 0xFF) - 100) * 256 + t.pcm_tick_frames.get(r, 3);
    ASSERT_EQ(entry, expected) << "row " << r;
    ASSERT_EQ(volume_word & 256, r == 0 ? 0 : 256) << "row " << r;
    ASSERT_EQ(pcm_tenths(t, r, 0), 4400) << "row " << r;
  }
  // The note-off's tick and 29 more, then silence.
  for (int r = 700; r < 730; ++r) EXPECT_EQ(pcm_tenths(t, r, 0), 4400) << "row " << r;
  for (int r = 730; r < t.pcm_tick_frames.rows(); ++r)
    for (int c = 0; c < 4; ++c) ASSERT_EQ(t.pcm_tick_frames.get(r, c), 0) << "row " << r;
}

// The release of the PCM and PSG parts, and the note-offs that find nothing to release.
TEST(TickModel, ReleaseLastsThirtyTicks) {
  struct Part {
    const char* name;
    int column;
    int width;  // entries per voice in its frame table
    std::function<void(DddBuilder&, int)> note_on;
    std::function<void(DddBuilder&, int)> note_off;
    std::function<int(const TickTables&, int, int)> frame;  // (row, column)
    std::function<int(int)> level;  // what the level entry holds for a note volume
  };
  const Part parts[] = {
      {"PCM", kPcmColumn, 4, [](DddBuilder& b, int s) { b.pcm_note_on(s, kFlatTone, 69, 255); },
       [](DddBuilder& b, int s) { b.pcm_note_off(s); },
       [](const TickTables& t, int r, int c) { return t.pcm_tick_frames.get(r, c); },
       [](int v) { return v + 256; }},
      {"PSG", kPsgColumn, 3, [](DddBuilder& b, int s) { b.psg_note_on(s, kFlatTone, 69, 255); },
       [](DddBuilder& b, int s) { b.psg_note_off(s); },
       [](const TickTables& t, int r, int c) { return t.psg_tick_frames.get(r, c); },
       [](int v) { return loglevel(v); }},
  };
  for (const Part& part : parts) {
    SCOPED_TRACE(part.name);
    // Slot 0: off at 10, off again at 15 (changes nothing). Slot 1: off while silent (ignored).
    // Slot 2: off at 10, on again at 15.
    DddBuilder song;
    part.note_on(song, 0);
    part.note_on(song, 2);
    song.end_frame(10);
    part.note_off(song, 0);
    part.note_off(song, 2);
    song.end_frame(5);
    part.note_off(song, 0);
    part.note_off(song, 1);
    part.note_on(song, 2);
    song.end_frame(50);
    const TickTables t = load(song.finish());
    const int level_column = 2;  // volume word of a PCM voice, level of a PSG channel
    auto level_at = [&](int row, int slot) { return part.frame(t, row, part.width * slot + level_column); };

    EXPECT_EQ(t.note_grid.get(10, part.column), 1);
    EXPECT_EQ(t.note_grid.get(15, part.column), 0);
    // The note volume falls as 29/30, 28/30, ... 0/30 of 255 over the 30 ticks from the note-off.
    for (int r = 10; r < 40; ++r) {
      const int rho = r - 10 + 2;
      EXPECT_EQ(level_at(r, 0), part.level((31 - rho) * 255 / 30)) << "row " << r;
    }
    EXPECT_NE(part.frame(t, 39, 0), 0);
    for (int r = 40; r < t.note_grid.rows(); ++r)
      for (int c = 0; c < part.width; ++c) ASSERT_EQ(part.frame(t, r, c), 0) << "row " << r;
    for (int r = 0; r < t.note_grid.rows(); ++r) {
      ASSERT_EQ(t.note_grid.get(r, part.column + 1), 0) << "row " << r;
      for (int c = 0; c < part.width; ++c) ASSERT_EQ(part.frame(t, r, part.width + c), 0) << "row " << r;
    }
    // The note-on during the release starts over: first tick at full volume, and it keeps sounding.
    EXPECT_EQ(t.note_grid.get(15, part.column + 2), (NoteWord{15, kFlatTone, 69, 0}.pack()));
    EXPECT_EQ(level_at(15, 2), part.column == kPcmColumn ? 255 : 15);
    EXPECT_EQ(level_at(64, 2), part.level(255));
  }
}

TEST(TickModel, FluctuationPlaysTheEnvelopePitch) {
  DddBuilder song;
  song.pcm_note_on(0, kLowPitchTone, 69, 255).psg_note_on(0, kLowPitchTone, 69, 255).end_frame();
  const std::vector<std::uint8_t> bytes = song.finish();
  const TickTables exact = load(bytes, false);
  const TickTables played = load(bytes, true);
  EXPECT_EQ(pcm_tenths(exact, 0, 0), 4400);
  EXPECT_EQ(pcm_tenths(played, 0, 0), 4200);
  auto period = [](const TickTables& t) { return t.psg_tick_frames.get(0, 0) | t.psg_tick_frames.get(0, 1) << 8; };
  EXPECT_EQ(period(exact), 254);
  EXPECT_EQ(period(played), 266);
}

TEST(TickModel, FmNoteIsInTheRegisterTablesTwoRowsLate) {
  DddBuilder song;
  song.end_frame(5)
      .fm_note_on(2, 3, 69, 100)
      .channel_volume(ddd::kPartFm, 2, 128)  // 100 x 128 / 255 = 50: level 11, attenuation 4
      .end_frame(3)
      .bend(ddd::kPartFm, 2, 12, 0)  // an octave down
      .end_frame(2)
      .fm_note_off(2)
      .end_frame();
  const TickTables t = load(song.finish());

  // The note word has the level at the end of its frame; the key-on word the attenuation at the
  // record (loglevel(100) = 13: attenuation 2). 440 Hz: F-number 290 (0x122), block 4.
  EXPECT_EQ(t.note_grid.get(5, kFmColumn + 2), (NoteWord{11, 3, 69, 0}.pack()));
  EXPECT_EQ(t.fm_key_on_regs.get(7, 2), 0x221900 + 3 * 16 + 2);
  EXPECT_EQ(t.note_grid.get(10, kFmColumn + 2), 1);
  EXPECT_EQ(t.fm_key_off_flags.get(12, 2), 1);
  for_each_entry(t, [](const char* name, int r, int c, int) {
    const std::string table = name;
    if (table == "fm_tick_regs") {
      EXPECT_TRUE(c == 2 && r >= 7) << "row " << r << " column " << c;
    } else if (table != "note_grid") {
      EXPECT_TRUE((table == "fm_key_on_regs" && r == 7 && c == 2) ||
                  (table == "fm_key_off_flags" && r == 12 && c == 2))
          << name << " row " << r << " column " << c;
    }
  });
  // Every tick from the key-on on, also after the note-off; the bend of frame 8 from row 10.
  for (int r = 7; r < 10; ++r) EXPECT_EQ(t.fm_tick_regs.get(r, 2), 0x221904) << "row " << r;
  const int last = t.fm_tick_regs.rows() - kTickExtraRows + 2;
  for (int r = 10; r < last; ++r) ASSERT_EQ(t.fm_tick_regs.get(r, 2), 0x221704) << "row " << r;
  EXPECT_EQ(t.fm_tick_regs.get(last, 2), 0);
}

TEST(TickModel, PortamentoTargetSurvivesTheKeyOn) {
  DddBuilder song;
  song.pcm_note_on(0, kFlatTone, 60, 255)
      .fm_note_on(0, 5, 60, 255)
      .portamento(ddd::kPartPcm, 0, 60, 72, 15)  // step 400
      .portamento(ddd::kPartFm, 0, 60, 72, 0)    // step 6400: one tick
      .end_frame(20);
  const TickTables t = load(song.finish());

  EXPECT_EQ(t.note_grid.get(0, kPcmColumn), (NoteWord{15, kFlatTone, 60, 72}.pack()));
  EXPECT_EQ(t.note_grid.get(0, kFmColumn), (NoteWord{15, 5, 60, 72}.pack()));

  // K = 1, 401, ..., 2801 glide; 3201 ends it on the next tick, at note 72.
  EXPECT_EQ(pcm_tenths(t, 0, 0), 2616);
  for (int r = 1; r < 8; ++r) EXPECT_GT(pcm_tenths(t, r, 0), pcm_tenths(t, r - 1, 0)) << "row " << r;
  EXPECT_LT(pcm_tenths(t, 7, 0), 5232);
  EXPECT_EQ(pcm_tenths(t, 8, 0), 5232);
  EXPECT_EQ(pcm_tenths(t, 19, 0), 5232);

  // FM: the key-on word at 261.6 Hz (344, block 3), the glide's one tick from Fa, then Fb (344, block 4).
  EXPECT_EQ(t.fm_key_on_regs.get(2, 0), 0x581700 + 5 * 16);
  EXPECT_EQ(t.fm_tick_regs.get(2, 0), 0x581700);
  EXPECT_EQ(t.fm_tick_regs.get(3, 0), 0x581900);
  EXPECT_EQ(t.fm_tick_regs.get(21, 0), 0x581900);
}

// Levels of a note that gets its channel volume in the frame of its key-on: the note word's level
// (linear for PCM, logarithmic for PSG) uses the volume at the end of the frame, and the tick volume
// is entry x note x channel / 255 / 255 in integers, left to right.
TEST(TickModel, ChannelVolumeScalesLevelsInIntegerOrder) {
  DddBuilder song;
  song.pcm_note_on(1, kCountingTone, 60, 200)
      .psg_note_on(1, kCountingTone, 60, 200)
      .channel_volume(ddd::kPartPcm, 1, 150)  // 200 x 150 / 255 = 117: linear 7, log 13
      .channel_volume(ddd::kPartPsg, 1, 150)
      .end_frame();
  const TickTables t = load(song.finish());
  EXPECT_EQ(t.note_grid.get(0, kPcmColumn + 1), (NoteWord{7, kCountingTone, 60, 0}.pack()));
  EXPECT_EQ(t.note_grid.get(0, kPsgColumn + 1), (NoteWord{13, kCountingTone, 60, 0}.pack()));
  // Entry 0 has volume 100: 100 x 200 x 150 / 255 / 255 = 46 (45 in any other order).
  EXPECT_EQ(t.pcm_tick_frames.get(0, 4 + 2), 46);
  EXPECT_EQ(t.psg_tick_frames.get(0, 3 + 2), loglevel(46));
  EXPECT_EQ(loglevel(46), 11);
}

// Portamento records in a frame without a key-on, and bends during and after a glide.
TEST(TickModel, PortamentoWordsAndBends) {
  DddBuilder song;
  song.pcm_note_on(0, kFlatTone, 60, 200)
      .psg_note_on(1, kFlatTone, 60, 200)
      .fm_note_on(4, 5, 60, 200)  // loglevel(200) = 15: attenuation 0
      .channel_volume(ddd::kPartPcm, 0, 150)
      .channel_volume(ddd::kPartPsg, 1, 150)
      .bend(ddd::kPartPcm, 0, 12, 0)  // an octave down, a hair below one half
      .bend(ddd::kPartPsg, 1, 12, 0)
      .end_frame()
      .portamento(ddd::kPartPcm, 0, 60, 72, 15)
      .portamento(ddd::kPartPsg, 1, 60, 72, 15)
      .portamento(ddd::kPartFm, 4, 60, 72, 0)
      .bend(ddd::kPartFm, 4, 2, 16383)
      .channel_volume(ddd::kPartFm, 4, 31)  // 200 x 31 / 255 = 24: level 9, attenuation 6
      .end_frame(20);
  const TickTables t = load(song.finish());

  // Source note in the note bits, target above bit 17; PCM level linear, PSG level logarithmic; the
  // FM word takes instrument and attenuation of a key-on in its own frame (none here: 0), and its
  // level is then set from the volume at the end of the frame.
  EXPECT_EQ(t.note_grid.get(1, kPcmColumn), (NoteWord{7, kFlatTone, 60, 72}.pack()));
  EXPECT_EQ(t.note_grid.get(1, kPsgColumn + 1), (NoteWord{13, kFlatTone, 60, 72}.pack()));
  EXPECT_EQ(t.note_grid.get(1, kFmColumn + 4), (NoteWord{9, 0, 60, 72}.pack()));

  // PCM and PSG: the bend multiplies the glide and the note alike, truncated after the product.
  // 2616 and 5232 tenths times a factor just below 1/2 give 1307 and 2615.
  auto psg_period_at = [&](int r) { return t.psg_tick_frames.get(r, 3) | t.psg_tick_frames.get(r, 4) << 8; };
  for (int r : {0, 1}) {
    EXPECT_EQ(pcm_tenths(t, r, 0), 1307) << "row " << r;
    EXPECT_EQ(psg_period_at(r), 856) << "row " << r;
  }
  EXPECT_LT(pcm_tenths(t, 8, 0), 2615);
  EXPECT_EQ(pcm_tenths(t, 9, 0), 2615);
  EXPECT_EQ(psg_period_at(9), 428);

  // FM: key-on tick unbent (344, block 3); the glide's tick from Fa and its closing tick at Fb carry
  // no bend; from then on note 72 is bent a whole tone up (387, block 4).
  EXPECT_EQ(t.fm_tick_regs.get(2, 4), 0x581700);
  EXPECT_EQ(t.fm_tick_regs.get(3, 4), 0x581706);
  EXPECT_EQ(t.fm_tick_regs.get(4, 4), 0x581906);
  EXPECT_EQ(t.fm_tick_regs.get(5, 4), 0x831906);
}

TEST(TickModel, DrumsAndVoicesStayInsideTheirRows) {
  DddBuilder song;
  song.end_frame(4)
      .fm_drum(0, 10)
      .fm_drum(4, 14)
      .fm_drum(5, 99)
      .fm_drum(8, 99)
      .pcm_drum(6, 3, 200, 128)
      .pcm_drum(8, 3, 99, 99)
      .pcm_note_on(4, kFlatTone, 60, 255)
      .psg_note_on(3, kFlatTone, 60, 255)
      .fm_note_on(9, 1, 60, 255)
      .bend(ddd::kPartPcm, 7, 2, 0)
      .channel_volume(ddd::kPartPsg, 200, 0)
      .end_frame();
  const TickTables t = load(song.finish());
  EXPECT_EQ(t.fm_drum_hits.get(6, 0), 10);
  EXPECT_EQ(t.fm_drum_hits.get(6, 4), 14);
  EXPECT_EQ(t.pcm_drum_hits.get(4, 18), 4);
  EXPECT_EQ(t.pcm_drum_hits.get(4, 19), 200);
  EXPECT_EQ(t.pcm_drum_hits.get(4, 20), 128);
  EXPECT_EQ(count_entries(t), 5);
}

TEST(TickModel, WithFmDrumsTheRhythmKeepsTheLastThreeFmChannels) {
  // FM records for slots 6 to 8 name no voice while the rhythm drums hold those channels: none of them
  // reaches a table, so neither the sequence nor the MML texts get a melodic FM track 7 to 9 then.
  auto song = [](std::uint8_t fm_drum_flag) {
    ddd::Header header;
    header.fm_drum_flag = fm_drum_flag;
    DddBuilder ddd(header);
    ddd.end_frame();
    for (int slot = 6; slot < 9; ++slot) {
      ddd.channel_volume(ddd::kPartFm, slot, 100).bend(ddd::kPartFm, slot, 2, 9000).fm_note_on(slot, 1, 60, 255);
    }
    ddd.end_frame(3).portamento(ddd::kPartFm, 7, 60, 64, 10).end_frame(3);
    for (int slot = 6; slot < 9; ++slot) ddd.fm_note_off(slot);
    return ddd.end_frame().finish();
  };
  EXPECT_EQ(count_entries(load(song(1))), 0);
  EXPECT_EQ(count_entries(load(song(2))), 0);
  // Also when the drum mode mark that turns them on comes after the notes.
  auto late_mark = song(0);
  late_mark.insert(late_mark.end() - 241, {ddd::kDrumModeMark, 1, 0});
  EXPECT_EQ(count_entries(load(late_mark)), 0);
  // Without the FM drums the same records play on the FM part's nine voices.
  const TickTables nine = load(song(0));
  for (int slot = 6; slot < 9; ++slot) {
    EXPECT_NE(nine.note_grid.get(1, kFmColumn + slot), 0) << slot;
    EXPECT_NE(nine.fm_key_on_regs.get(3, slot), 0) << slot;
  }
}

TEST(TickModel, RefusesCutFilesAndFilesPastCapacity) {
  const std::vector<std::uint8_t> header = DddBuilder().bytes();
  auto with = [&](std::initializer_list<std::uint8_t> tail) {
    std::vector<std::uint8_t> bytes = header;
    bytes.insert(bytes.end(), tail);
    return bytes;
  };
  const std::vector<std::uint8_t> truncated[] = {
      {},
      header,
      with({ddd::kEndOfFrame, ddd::kEndOfFrame}),
      with({ddd::kPcmNoteOn, 0, 1}),
      with({ddd::kPcmNoteOn, 0, 1, ddd::kEndOfData}),  // the end byte is read as the note
      with({ddd::kTempoMark, 0, ddd::kEndOfData}),
      {ddd::kPcmDrumHit, 1, ddd::kEndOfData},
  };
  for (const auto& bytes : truncated) {
    EXPECT_EQ(zn::test::message_of(load_ddd(bytes, make_tones(), false)), zn::msg::kDddTruncated)
        << bytes.size() << " bytes";
  }

  // Whatever follows the end byte is not decoded.
  const TickTables after_end = load(with({ddd::kEndOfData, ddd::kPcmNoteOn, 0, 1, 60, 255, ddd::kEndOfFrame}));
  EXPECT_EQ(count_entries(after_end), 0);

  // The last file that fits, and one frame more.
  DddBuilder longest;
  longest.end_frame(kTickTableCapacity - kTickExtraRows).raw({ddd::kEndOfData});
  EXPECT_EQ(load(longest.bytes()).note_grid.rows(), kTickTableCapacity);
  DddBuilder too_long;
  too_long.end_frame(kTickTableCapacity - kTickExtraRows + 1).raw({ddd::kEndOfData});
  EXPECT_EQ(zn::test::message_of(load_ddd(too_long.bytes(), make_tones(), false)), zn::msg::kDddTooLong);
}

// The example song through the preparation program, then through the model with the built-in tones.
TEST(TickModel, LoadsTheExampleSongPrepared) {
  const zn::test::TempDir dir;
  std::vector<std::uint8_t> midi, settings, bytes;
  midi = zn::test::value_of(zn::read_whole_file(ZN_SOURCE_DIR "/examples/example.mid"));
  settings = zn::test::value_of(zn::read_whole_file(ZN_SOURCE_DIR "/examples/example.txt"));
  const std::string path = dir.write("example.mid", midi);
  dir.write("example.txt", settings);
  ASSERT_EQ(zn::test::message_of(zn::prepare::run_batch({path}, {}).outcome), "");
  bytes = zn::test::value_of(zn::read_whole_file((dir.path() / "example.ddd").string()));

  TickTables t;
  t = zn::test::value_of(load_ddd(bytes, prepare_tone_tables(false), true));
  int note_words = 0;
  for (int r = 0; r < t.note_grid.rows(); ++r)
    for (int c = 0; c < 16; ++c) note_words += t.note_grid.get(r, c) > 1;
  EXPECT_GT(note_words, 10);
  int sounding = 0;
  for (int r = 0; r < t.pcm_tick_frames.rows(); ++r) sounding += t.pcm_tick_frames.get(r, 2) != 0;
  EXPECT_GT(sounding, 0);
}

}  // namespace
