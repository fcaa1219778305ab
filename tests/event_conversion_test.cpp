#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/ddd_format.h"
#include "common/ddd_records.h"
#include "common/messages.h"
#include "prepare/assignment.h"
#include "prepare/event_conversion.h"
#include "support/results.h"
#include "support/midi_fixture.h"

namespace zn::prepare {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Division 480 at 120 BPM: a frame is 16 ticks.
constexpr std::uint32_t at(int frame) { return static_cast<std::uint32_t>(frame) * 16; }

test::MidiFile new_song() {
  test::MidiFile midi;
  midi.track().tempo(0, 500000);
  return midi;
}

Settings settings_for(const PrepareOptions& options) {
  Settings s = default_settings();
  s = with_dialog_overrides(options, s);
  return s;
}

MidiSong parse(const test::MidiFile& midi, const PrepareOptions& options, const Settings& settings) {
  const Bytes bytes = midi.bytes();
  return test::value_of(parse_midi(bytes, bytes.size(), options, settings));
}

struct Outcome {
  std::string message;
  DddFile ddd;  // empty when the song was refused
};

Outcome outcome_of(ConvertedEvents converted) {
  Outcome out;
  if (converted.ddd.ok()) out.ddd = std::move(converted.ddd).value();
  else out.message = converted.ddd.message();
  return out;
}

// MIDI bytes through the reader, the assignment and the event conversion.
Outcome convert(const test::MidiFile& midi, const PrepareOptions& options, const Settings& settings) {
  const MidiSong song = parse(midi, options, settings);
  const Result<PartMap> parts = assign_parts(song, options, settings);
  if (!parts.ok()) return {parts.message(), {}};
  return outcome_of(convert_events(song, parts.value(), options, settings));
}
Outcome convert(const test::MidiFile& midi, const PrepareOptions& options = {}) {
  return convert(midi, options, settings_for(options));
}

// The same with a part map made by hand: part_of(channel, frame).
Outcome convert_with_parts(const test::MidiFile& midi, const PrepareOptions& options,
                           const std::function<int(int, int)>& part_of, int frames = 200) {
  const Settings settings = settings_for(options);
  const MidiSong song = parse(midi, options, settings);
  PartMap parts;
  parts.frame_count = frames;
  for (int c = 0; c < 16; ++c)
    for (int f = 0; f < frames; ++f) parts.part[c].push_back(static_cast<std::uint8_t>(part_of(c, f)));
  return outcome_of(convert_events(song, parts, options, settings));
}

// The records of every frame of the stream, header and trailer taken off (the trailer's first 0xFF
// closes the last frame).
std::vector<Bytes> frames_of(const Bytes& ddd) {
  std::vector<Bytes> frames(1);
  ddd::RecordReader records{std::span<const std::uint8_t>(ddd).subspan(ddd::kHeaderSize)};
  for (ddd::Record r; records.next(r);) {
    if (r.code == ddd::kEndOfFrame) {
      frames.emplace_back();
      continue;
    }
    frames.back().push_back(r.code);
    frames.back().insert(frames.back().end(), r.fields.begin(), r.fields.end());
  }
  EXPECT_TRUE(records.found_end_of_data());
  EXPECT_GE(frames.size(), 241u);
  for (std::size_t i = frames.size() - 240; i < frames.size(); ++i) EXPECT_TRUE(frames[i].empty());
  frames.resize(frames.size() - 240);
  return frames;
}

// Records of all frames joined, for tests that only care about their order.
Bytes all_records(const Bytes& ddd) {
  Bytes out;
  for (const Bytes& f : frames_of(ddd)) out.insert(out.end(), f.begin(), f.end());
  return out;
}

TEST(DddFile, HeaderFrameEndsAndTrailer) {
  test::MidiFile midi = new_song();
  midi.track().note_on(at(0), 0, 60, 100).note_off(at(30), 0, 60);
  const Outcome out = convert(midi);
  ASSERT_EQ(out.message, "");
  const Bytes& b = out.ddd.bytes;
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 14),
            (Bytes{0xFB, 0x00, 0x80, 0x07, 0xFC, 0x20, 0x50, 0xC0, 0x05, 0x05, 0x01, 0xFD, 0x01, 0x00}));
  // Frames 0..30; the last frame is closed by the first of the trailer's 240 0xFF.
  EXPECT_EQ(Bytes(b.end() - 241, b.end()), [] { Bytes t(240, 0xFF); t.push_back(0xFE); return t; }());
  const auto frames = frames_of(b);
  ASSERT_EQ(frames.size(), 31u);
  EXPECT_EQ(frames[0], (Bytes{ddd::kPcmNoteOn, 0, 2, 60, 255}));
  EXPECT_EQ(frames[30], (Bytes{ddd::kPcmNoteOff, 0}));
  EXPECT_FALSE(out.ddd.time_overflow);
}

TEST(DddFile, HeaderFields) {
  struct Case {
    std::uint32_t tempo;  // microseconds per quarter note
    bool fm_drum;
    int pcm_drums;
    Bytes expected;
  };
  const Case cases[] = {
      {400000, true, 5, {0xFB, 0x00, 0x60, 0x09, 0xFC, 0x20, 0x50, 0xC0, 0x05, 0x05, 0x01, 0xFD, 0x01, 0x00}},
      {500000, false, 3, {0xFB, 0x00, 0x80, 0x07, 0xFC, 0x20, 0x50, 0xC0, 0x05, 0x05, 0x01, 0xFD, 0x00, 0xE0}},
      {500000, false, 8, {0xFB, 0x00, 0x80, 0x07, 0xFC, 0x20, 0x50, 0xC0, 0x05, 0x05, 0x01, 0xFD, 0x00, 0xFF}},
  };
  for (const Case& c : cases) {
    test::MidiFile midi;
    midi.track().tempo(0, c.tempo).note_on(at(0), 0, 60, 100).note_off(at(90), 0, 60);
    PrepareOptions options;
    options.fm_drum = c.fm_drum;
    options.pcm_drums = c.pcm_drums;
    options.scc_priority = 99;
    const Outcome out = convert(midi, options);
    if (c.pcm_drums == 8) {  // no PCM voice is left for the melody
      EXPECT_EQ(out.message, msg::kPcmConvertError);
      continue;
    }
    ASSERT_EQ(out.message, "");
    EXPECT_EQ(Bytes(out.ddd.bytes.begin(), out.ddd.bytes.begin() + 14), c.expected) << c.tempo;
  }
  // The FM drum registers come from the settings, low byte of each.
  Settings s = settings_for({});
  s.fm_drums_register = {1, 2, 3, 4, 5, 0x1FF};
  const Outcome out = convert(new_song(), {}, s);
  EXPECT_EQ(Bytes(out.ddd.bytes.begin() + 5, out.ddd.bytes.begin() + 11), (Bytes{1, 2, 3, 4, 5, 0xFF}));
}

TEST(DddFile, SongWithoutUsableEventsIsHeaderAndTrailer) {
  test::MidiFile notes = new_song();
  notes.track().note_on(at(0), 3, 60, 100).note_off(at(10), 3, 60);
  PrepareOptions none;
  none.channels.fill(false);
  for (const Outcome& out : {convert(new_song()), convert(notes, none)}) {
    ASSERT_EQ(out.message, "");
    ASSERT_EQ(out.ddd.bytes.size(), 255u);
    EXPECT_TRUE(std::all_of(out.ddd.bytes.begin() + 14, out.ddd.bytes.end() - 1, [](auto b) { return b == 0xFF; }));
    EXPECT_EQ(out.ddd.bytes.back(), 0xFE);
  }
}

TEST(EventConversion, Volumes) {
  // The loudest note of the song: controllers 7 and 11 at 127 (the channel's peak), velocity 127.
  auto loudest = [](int channel, int note) {
    test::MidiFile midi = new_song();
    midi.track()
        .controller(at(0), channel, 7, 127)
        .controller(at(0), channel, 11, 127)
        .note_on(at(1), channel, note, 127)
        .note_off(at(20), channel, note);
    return midi;
  };
  PrepareOptions half;
  half.melody_volume = 50;
  PrepareOptions psg;
  psg.psg_use = true;
  Settings to_fm = settings_for({});
  to_fm.channel_priority[0] = 9999;
  Settings to_psg = settings_for(psg);
  to_psg.channel_priority[0] = 9999;
  to_psg.psg_priority[2] = 99;
  PrepareOptions drum_full;
  drum_full.fm_drum_volume = 100;
  test::MidiFile plain = new_song();  // no controller 7 or 11: the default levels count as the peak
  plain.track().note_on(at(1), 0, 60, 127).note_off(at(20), 0, 60);

  struct Case {
    const char* what;
    Outcome out;
    Bytes frame1;
  };
  const Case cases[] = {
      {"melody 100", convert(loudest(0, 60)), {ddd::kPcmNoteOn, 0, 2, 60, 255}},
      {"melody 50", convert(loudest(0, 60), half), {ddd::kPcmNoteOn, 0, 2, 60, 127}},
      {"FM part 80", convert(loudest(0, 60), {}, to_fm), {ddd::kFmNoteOn, 0, 3, 60, 204}},
      {"PSG part 50", convert(loudest(0, 60), psg, to_psg), {ddd::kPsgNoteOn, 0, 2, 60, 127}},
      {"no volume controllers", convert(plain), {ddd::kPcmNoteOn, 0, 2, 60, 255}},
      {"FM drum 50", convert(loudest(9, 36)), {ddd::kFmDrumHit + 4, 127}},
      {"FM drum 100", convert(loudest(9, 36), drum_full), {ddd::kFmDrumHit + 4, 255}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.out.message, "") << c.what;
    EXPECT_EQ(frames_of(c.out.ddd.bytes)[1], c.frame1) << c.what;
  }
}

TEST(EventConversion, ChannelVolumeBytes) {
  // Peak from controller 7 = 127 with expression 127; then controller 7 = 100: 100^2 x 127^2 x 255.9
  // / 127^4 = 158.66.
  test::MidiFile midi = new_song();
  midi.track()
      .controller(at(0), 0, 7, 127)
      .note_on(at(0), 0, 60, 100)
      .controller(at(5), 0, 7, 100)
      .controller(at(6), 0, 11, 127)  // no change of the byte: nothing written
      .note_off(at(10), 0, 60);
  auto frames = frames_of(convert(midi).ddd.bytes);
  EXPECT_EQ(frames[0], (Bytes{ddd::kPcmNoteOn, 0, 2, 60, 255}));
  EXPECT_EQ(frames[5], (Bytes{ddd::kChannelVolume, 0, 158}));
  EXPECT_TRUE(frames[6].empty());

  // Controller 7 = 0 as the first volume event: the channel's peak is 0 and so is its volume byte.
  test::MidiFile silent = new_song();
  silent.track().note_on(at(0), 0, 60, 100).controller(at(2), 0, 7, 0).note_off(at(10), 0, 60);
  frames = frames_of(convert(silent).ddd.bytes);
  EXPECT_EQ(frames[0], (Bytes{ddd::kPcmNoteOn, 0, 2, 60, 0}));
  EXPECT_EQ(frames[2], (Bytes{ddd::kChannelVolume, 0, 0}));
}

TEST(EventConversion, RecordsFollowTheChannelPasses) {
  // Within a frame: one event per channel per pass, so channel 0's second note comes after channel 1's.
  test::MidiFile midi = new_song();
  midi.track()
      .note_on(at(2), 0, 60, 100)
      .note_on(at(2), 0, 64, 100)
      .note_on(at(2), 1, 67, 100)
      .note_off(at(9), 0, 60)
      .note_off(at(9), 0, 64)
      .note_off(at(9), 1, 67);
  PrepareOptions options;
  options.scc_priority = 99;
  const auto frames = frames_of(convert(midi, options).ddd.bytes);
  EXPECT_EQ(frames[2], (Bytes{1, 0, 2, 60, 255, 1, 1, 2, 67, 255, 1, 2, 2, 64, 255}));
  EXPECT_EQ(frames[9], (Bytes{0, 0, 0, 1, 0, 2}));
}

TEST(EventConversion, PcmSlotChoice) {
  PrepareOptions options;
  options.scc_priority = 99;
  // A note released in frame 20 frees its slot for good after 32 frames; before that a never-used slot
  // is taken. (The first note starts after frame 0, so its stamp is above a never-used slot's.)
  struct Case { int start; int slot; };
  for (const Case& c : {Case{21, 1}, Case{51, 1}, Case{52, 0}}) {
    test::MidiFile midi = new_song();
    midi.track().note_on(at(10), 0, 60, 100).note_off(at(20), 0, 60);
    midi.track().note_on(at(c.start), 1, 62, 100).note_off(at(c.start + 5), 1, 62);
    const auto frames = frames_of(convert(midi, options).ddd.bytes);
    EXPECT_EQ(frames[c.start], (Bytes{ddd::kPcmNoteOn, static_cast<std::uint8_t>(c.slot), 2, 62, 255})) << c.start;
  }
  // Five overlapping notes on four voices: the fifth cuts the oldest without a note-off, and the cut
  // note's release writes nothing.
  test::MidiFile midi = new_song();
  auto& t = midi.track();
  for (int i = 0; i < 5; ++i) t.note_on(at(i + 1), 0, 60 + i, 100);
  for (int i = 0; i < 5; ++i) t.note_off(at(10), 0, 60 + i);
  const auto frames = frames_of(convert(midi, options).ddd.bytes);
  EXPECT_EQ(frames[5], (Bytes{ddd::kPcmNoteOn, 0, 2, 64, 255}));
  EXPECT_EQ(frames[10], (Bytes{0, 1, 0, 2, 0, 3, 0, 0}));
}

TEST(EventConversion, FmSlotsReturnToTheirChannel) {
  test::MidiFile midi = new_song();
  midi.track()
      .note_on(at(0), 0, 60, 100)   // slot 0
      .note_on(at(1), 1, 62, 100)   // slot 1
      .note_off(at(2), 0, 60)
      .note_on(at(3), 2, 64, 100)   // lowest free: slot 0
      .note_on(at(4), 1, 65, 100)   // slot 1 is busy, channel 1 has no free slot of its own: 2
      .note_off(at(5), 1, 62)
      .note_on(at(6), 1, 67, 100)   // channel 1's free slots are 1 and 2: the highest, 2 is busy -> 1
      .note_off(at(8), 2, 64)
      .note_off(at(8), 1, 65)
      .note_off(at(8), 1, 67);
  const Outcome out = convert_with_parts(midi, {}, [](int, int) { return ddd::kPartFm; });
  ASSERT_EQ(out.message, "");
  const auto frames = frames_of(out.ddd.bytes);
  auto on = [](int slot, int note) { return Bytes{ddd::kFmNoteOn, static_cast<std::uint8_t>(slot), 3,
                                                  static_cast<std::uint8_t>(note), 204}; };
  EXPECT_EQ(frames[0], on(0, 60));
  EXPECT_EQ(frames[1], on(1, 62));
  EXPECT_EQ(frames[2], (Bytes{ddd::kFmNoteOff, 0}));
  EXPECT_EQ(frames[3], on(0, 64));
  EXPECT_EQ(frames[4], on(2, 65));
  EXPECT_EQ(frames[6], on(1, 67));
  // One release per channel per pass: channel 1's first, channel 2's, then channel 1's second.
  EXPECT_EQ(frames[8], (Bytes{ddd::kFmNoteOff, 2, ddd::kFmNoteOff, 0, ddd::kFmNoteOff, 1}));
}

TEST(EventConversion, Messages) {
  auto notes = [](int count, int channel = 0) {
    test::MidiFile midi = new_song();
    auto& t = midi.track();
    for (int i = 0; i < count; ++i) t.note_on(at(1), channel, 60 + i, 100);
    for (int i = 0; i < count; ++i) t.note_off(at(5), channel, 60 + i);
    return midi;
  };
  auto all = [](int part) { return [part](int, int) { return part; }; };
  PrepareOptions no_pcm;  // four PCM drum channels leave the PCM part without voices
  no_pcm.fm_drum = false;
  no_pcm.pcm_drums = 4;
  PrepareOptions skip;
  skip.error_skip = true;
  test::MidiFile stray = new_song();  // a release of a note that never started
  stray.track().note_on(at(1), 0, 60, 100).note_off(at(3), 0, 61).note_off(at(4), 0, 60);
  test::MidiFile leaves_pcm = new_song();
  leaves_pcm.track().note_on(at(1), 0, 60, 100).note_off(at(15), 0, 60);
  test::MidiFile two_errors = new_song();  // PCM error in frame 1, FM error in frame 3: the last one wins
  two_errors.track().note_on(at(1), 0, 50, 100).note_off(at(2), 0, 50);
  for (int i = 0; i < 10; ++i)  // 9 FM voices without FM drums
    two_errors.track().note_on(at(3), 1, 60 + i, 100).note_off(at(5), 1, 60 + i);

  struct Case {
    const char* what;
    Outcome out;
    std::string_view message;
  };
  const Case cases[] = {
      {"PCM part without voices", convert(notes(1), no_pcm), msg::kPcmConvertError},
      {"7 FM notes on 6 voices", convert_with_parts(notes(7), {}, all(ddd::kPartFm)), msg::kFmConvertError},
      {"6 FM notes", convert_with_parts(notes(6), {}, all(ddd::kPartFm)), ""},
      {"4 PSG notes", convert_with_parts(notes(4), {}, all(ddd::kPartPsg)), msg::kPsgConvertError},
      {"3 PSG notes", convert_with_parts(notes(3), {}, all(ddd::kPartPsg)), ""},
      {"unmatched FM release", convert_with_parts(stray, {}, all(ddd::kPartFm)), msg::kFmPsgConvertError1},
      {"unmatched FM release, Error Skip", convert_with_parts(stray, skip, all(ddd::kPartFm)), ""},
      {"unmatched PCM release", convert_with_parts(stray, {}, all(ddd::kPartPcm)), ""},
      {"FM note released on the PCM part",
       convert_with_parts(leaves_pcm, {}, [](int, int f) { return f < 10 ? ddd::kPartFm : ddd::kPartPcm; }),
       msg::kFmPsgConvertError2},
      {"last message wins",
       convert_with_parts(two_errors, no_pcm, [](int c, int) { return c == 0 ? ddd::kPartPcm : ddd::kPartFm; }),
       msg::kFmConvertError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.out.message, c.message) << c.what;
    EXPECT_EQ(c.out.ddd.bytes.empty(), !c.message.empty()) << c.what;
  }
}

TEST(EventConversion, PortamentoAndBendsAtTheEndOfTheFrame) {
  test::MidiFile midi = new_song();
  midi.track()
      .controller(at(0), 2, 84, 50)   // channel 2 has had no note: slot 0, target 0
      .controller(at(0), 3, 5, 20)    // portamento time, shared by all channels
      .note_on(at(1), 0, 60, 100)     // PCM slot 0
      .note_on(at(1), 1, 48, 100)     // FM slot 0 (channel priority 9999)
      .controller(at(4), 0, 84, 60)   // continues the sounding note: no note-on, no slot
      .note_on(at(4), 0, 62, 100)
      .note_on(at(4), 0, 64, 100)     // after the first note: a note of its own
      .controller(at(6), 1, 84, 40)   // another note than the sounding one
      .note_on(at(6), 1, 52, 100)
      .controller(at(8), 1, 101, 0)
      .controller(at(8), 1, 100, 0)
      .controller(at(8), 1, 6, 12)    // bend range 12
      .controller(at(8), 0, 99, 0)
      .controller(at(8), 0, 98, 0)
      .controller(at(8), 0, 6, 7)     // a non-registered parameter: the range stays 2
      .pitch_bend(at(8), 1, 9000)
      .pitch_bend(at(8), 0, 100)
      .controller(at(7), 0, 7, 127)   // the channel's peak: its byte stays 255
      .controller(at(8), 0, 7, 100)
      .note_off(at(10), 0, 60)
      .note_off(at(10), 0, 62)
      .note_off(at(10), 0, 64)
      .note_off(at(10), 1, 48)
      .note_off(at(10), 1, 52);
  PrepareOptions options;
  options.scc_priority = 99;
  Settings settings = settings_for(options);
  settings.channel_priority[1] = 9999;
  const Outcome out = convert(midi, options, settings);
  ASSERT_EQ(out.message, "");
  const auto frames = frames_of(out.ddd.bytes);
  EXPECT_EQ(frames[0], (Bytes{ddd::kPortamento, 0, 50, 0, 20}));
  EXPECT_EQ(frames[4], (Bytes{ddd::kPcmNoteOn, 1, 2, 64, 255, ddd::kPortamento, 0, 60, 62, 20}));
  EXPECT_EQ(frames[6], (Bytes{ddd::kFmNoteOn, 1, 3, 52, 204, ddd::kPortamento + 1, 1, 40, 52, 20}));
  // Positions in order: PCM slot 0 (channel 0), PCM slot 1 (channel 0), FM slot 0 and 1 (channel 1).
  EXPECT_EQ(frames[8], (Bytes{ddd::kPitchBend, 0, 2, 100, 0, ddd::kChannelVolume, 0, 158,
                              ddd::kPitchBend, 1, 2, 100, 0, ddd::kChannelVolume, 1, 158,
                              ddd::kPitchBend + 1, 0, 12, 9000 & 0x7F, 9000 >> 7,
                              ddd::kPitchBend + 1, 1, 12, 9000 & 0x7F, 9000 >> 7}));
}

TEST(EventConversion, PcmDrums) {
  test::MidiFile midi = new_song();
  midi.track()
      .note_on(at(1), 9, 36, 127)   // value 0, kind 0: the channel hit longest ago, 0
      .note_on(at(2), 9, 38, 127)   // value 2, kind 2: channel 1
      .note_on(at(3), 9, 35, 127)   // value 1, kind 0: channel 0 again
      .note_on(at(4), 9, 40, 127)   // value 3, kind 2: channel 1
      .note_on(at(5), 9, 42, 127)   // value 4, kind 4: channel 0 was hit longest ago
      .note_on(at(6), 9, 70, 127)   // not a PCM drum
      .note_off(at(7), 9, 36);
  PrepareOptions options;
  options.fm_drum = false;
  options.pcm_drums = 2;
  Bytes expected{0xC6, 0, 255, 128, 0xC7, 1, 255, 128, 0xC6, 0, 255, 136,
                 0xC7, 1, 255, 136, 0xC6, 2, 143, 128};  // note 42 at 70 %
  Outcome out = convert(midi, options);
  ASSERT_EQ(out.message, "");
  EXPECT_EQ(all_records(out.ddd.bytes), expected);
  // "Concert SD" changes the sample and pitch of values 2 and 3, not their channel.
  options.concert_sd = true;
  out = convert(midi, options);
  expected[5] = 13;
  expected[13] = 13;
  expected[7] = 128;
  expected[15] = 128;
  EXPECT_EQ(all_records(out.ddd.bytes), expected);
  // Without FM drums and without PCM drum channels, drum notes are dropped.
  options.pcm_drums = 0;
  EXPECT_TRUE(all_records(convert(midi, options).ddd.bytes).empty());
}

TEST(EventConversion, LongSongStopsAfterTheLastAllowedFrame) {
  MidiSong song;
  song.channel_peak.fill(std::int64_t{100} * 100 * 127 * 127);
  song.timelines[0] = {{0, 0x90, 2, 60, 100, std::int64_t{100} * 100 * 127 * 127},
                       {216100, 0x80, 2, 60, 0, 0}};
  const PrepareOptions options;
  const Settings settings = settings_for(options);
  const PartMap parts = test::value_of(assign_parts(song, options, settings));
  const DddFile ddd = test::value_of(convert_events(song, parts, options, settings).ddd);
  EXPECT_TRUE(ddd.time_overflow);
  const auto frames = frames_of(ddd.bytes);
  EXPECT_EQ(frames.size(), static_cast<std::size_t>(ddd::kLastFrame + 1));
  EXPECT_EQ(frames.front(), (Bytes{ddd::kPcmNoteOn, 0, 2, 60, 255}));
}

TEST(DddPath, ReplacesTheExtension) {
  EXPECT_EQ(ddd_path("songs/a.mid"), "songs/a.ddd");
  EXPECT_EQ(ddd_path("B.MID"), "B.ddd");
}

}  // namespace
}  // namespace zn::prepare
