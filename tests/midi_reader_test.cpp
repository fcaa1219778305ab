#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/messages.h"
#include "prepare/midi_reader.h"
#include "support/midi_fixture.h"
#include "support/results.h"

namespace {

using zn::prepare::ChannelEvent;
using zn::prepare::MidiSong;
using zn::prepare::PrepareOptions;
using zn::prepare::Settings;
using zn::test::MidiFile;

constexpr std::int64_t kDefaultLevel = std::int64_t{100} * 100 * 127 * 127;

struct Parsed {
  std::string message;
  MidiSong song;
};

Parsed parse(const std::vector<std::uint8_t>& bytes, const PrepareOptions& options = {},
             const Settings& settings = zn::prepare::default_settings()) {
  zn::Result<MidiSong> read = zn::prepare::parse_midi(bytes, bytes.size(), options, settings);
  if (!read.ok()) return {read.message(), {}};
  return {"", std::move(read).value()};
}

std::vector<std::int32_t> frames(const std::vector<ChannelEvent>& events) {
  std::vector<std::int32_t> out;
  for (const auto& e : events) out.push_back(e.frame);
  return out;
}

std::vector<int> first_data(const std::vector<ChannelEvent>& events) {
  std::vector<int> out;
  for (const auto& e : events) out.push_back(e.data1);
  return out;
}

TEST(MidiReader, FramesFollowTicksAndTempo) {
  // 120 BPM, division 480: a tick is 1/16 frame, a quarter note 30 frames; the fraction is dropped
  // (tick 15 = 0.9375 frames is still frame 0).
  MidiFile midi;
  midi.track().note_on(0, 0, 60, 100).note_on(15, 0, 61, 100).note_on(16, 0, 62, 100).note_off(480, 0, 60);
  const auto p = parse(midi.bytes());
  ASSERT_EQ(p.message, "");
  EXPECT_EQ(frames(p.song.timelines[0]), (std::vector<std::int32_t>{0, 0, 1, 30}));

  // A tempo change at tick 480 (to 60 BPM) already governs the tick it is on: tick 488 lies 8 ticks of
  // 1/8 frame after frame 30. The events at tick 480 itself are at frame 30 either way.
  MidiFile slower;
  slower.division = 480;
  slower.track().tempo(480, 1000000);
  slower.track().note_on(480, 1, 60, 100).note_on(488, 1, 61, 100).note_off(1440, 1, 60);
  const auto q = parse(slower.bytes());
  ASSERT_EQ(q.message, "");
  EXPECT_EQ(frames(q.song.timelines[1]), (std::vector<std::int32_t>{30, 31, 150}));

  // Other divisions scale the same way: division 96, 96 ticks = 30 frames.
  MidiFile coarse;
  coarse.division = 96;
  coarse.track().note_on(96, 2, 60, 1).note_off(192, 2, 60);
  EXPECT_EQ(frames(parse(coarse.bytes()).song.timelines[2]), (std::vector<std::int32_t>{30, 60}));
}

TEST(MidiReader, LongRunsOfTicksAddUpAsTickByTick) {
  // The song time of a run of ticks equals adding the tick's length once per tick, to the last bit,
  // and so does the time before the last tick; also where sums round to ties, cross binades or stop
  // moving.
  auto tick_by_tick = [](double time, double step, std::uint64_t ticks) {
    zn::prepare::SongTimeAdvance out{time, time};
    for (std::uint64_t i = 0; i < ticks; ++i) {
      out.before_last = out.time;
      out.time += step;
    }
    return out;
  };
  const double unit = std::ldexp(1.0, -52);  // of the binade [1, 2)
  struct Case {
    double time, step;
    std::uint64_t ticks;
  };
  std::vector<Case> cases{
      {0.0, 0.0625, 0}, {0.0, 0.0625, 1}, {0.0, 0.0625, 2}, {0.0, 0.0625, 3}, {0.0, 0.0625, 5000000},
      {0.0, 3600.0 / (96 * 133.3), 1000000},        // a step that is no binary fraction
      {0.3, 3600.0 / (32767 * 6e7), 3000000},       // the shortest tick there is
      {123456.7, 3600.0 / (1 * 3.5762), 100000},    // the longest, far past every frame limit
      {1048575.99, 0.001, 100000},                  // across 2^20
      {1.0, 2.5 * unit, 1000}, {1.0 + unit, 2.5 * unit, 1000},  // ties from an even and an odd start
      {1.0 + unit, 1.5 * unit, 1000}, {1.0 + unit, 0.5 * unit, 1000},
      {1.0 - unit / 2, 3.5 * unit, 1000},           // into a binade at an odd multiple, then ties
      {1.0, 0.4 * unit, 1000},                      // the sum never moves
  };
  std::mt19937_64 random(7);
  for (int i = 0; i < 300; ++i) {
    const double time = std::ldexp(static_cast<double>(random() % 1000000), -static_cast<int>(random() % 30));
    const double step = 3600.0 / (static_cast<double>(1 + random() % 32767) * (1 + random() % 3000) / 7.0);
    cases.push_back({time, step, random() % 20000});
  }
  for (const Case& c : cases) {
    const auto fast = zn::prepare::advance_song_time(c.time, c.step, c.ticks);
    const auto slow = tick_by_tick(c.time, c.step, c.ticks);
    EXPECT_EQ(fast.time, slow.time) << c.time << " + " << c.step << " x " << c.ticks;
    EXPECT_EQ(fast.before_last, slow.before_last) << c.time << " + " << c.step << " x " << c.ticks;
  }

  // Forty delta times of 2^32 - 1 ticks at the finest division and the fastest tempo (each one a
  // few seconds tick by tick) end in moments; the notes fall where the song time puts them.
  std::vector<std::uint8_t> track{0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01};
  for (int i = 0; i < 40; ++i) track.insert(track.end(), {0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1});
  std::vector<std::uint8_t> bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x7F, 0xFF, 'M', 'T', 'r', 'k'};
  for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(track.size() >> shift));
  bytes.insert(bytes.end(), track.begin(), track.end());
  const auto p = parse(bytes);
  ASSERT_EQ(p.message, "");
  ASSERT_EQ(p.song.timelines[0].size(), 40u);
  const double step = (120.0 / (4.0 * 32767)) * 120.0 / (600000.0 / 1 * 100.0);
  EXPECT_NEAR(p.song.timelines[0].back().frame, 40 * 4294967295.0 * step, 1.0);
}

TEST(MidiReader, TempoHistogramAndSongTempo) {
  MidiFile midi;
  midi.track().tempo(0, 500000).tempo(480, 1000000).note_on(0, 0, 60, 100).note_off(1440, 0, 60);
  const auto p = parse(midi.bytes());
  ASSERT_EQ(p.message, "");
  // One count per tick: ticks 0..479 at 120 BPM, 480..1439 at 60 BPM.
  const std::map<std::uint32_t, std::uint64_t> expected{{60 * 4096, 960}, {120 * 4096, 480}};
  EXPECT_EQ(p.song.tempo_histogram, expected);
  EXPECT_EQ(p.song.song_tempo_x4096(), 60u * 4096);

  // Equal counts: the lower tempo wins.
  MidiFile tie;
  tie.track().tempo(0, 500000).tempo(100, 1000000).note_on(200, 0, 60, 1);
  EXPECT_EQ(parse(tie.bytes()).song.song_tempo_x4096(), 60u * 4096);

  // Everything at tick 0: no tick passes, the tempo in force at the end is the song's tempo.
  MidiFile still;
  still.track().tempo(0, 666667).note_on(0, 0, 60, 100);
  const auto s = parse(still.bytes());
  EXPECT_TRUE(s.song.tempo_histogram.empty());
  EXPECT_EQ(s.song.song_tempo_x4096(), static_cast<std::uint32_t>(600000.0 / 666667 * 100.0 * 4096 + 0.5));
  MidiFile plain;
  plain.track().note_on(0, 0, 60, 100);
  EXPECT_EQ(parse(plain.bytes()).song.song_tempo_x4096(), 120u * 4096);

  // A tempo of 0 microseconds is ignored rather than dividing by zero.
  MidiFile zero;
  zero.track().tempo(0, 0).note_on(480, 0, 60, 100);
  const auto z = parse(zero.bytes());
  ASSERT_EQ(z.message, "");
  EXPECT_EQ(frames(z.song.timelines[0]), (std::vector<std::int32_t>{30}));
}

TEST(MidiReader, SimultaneousEventsOnePerTrackPerPass) {
  // Programs number the events: track 0 gives 1, 2, 3 at tick 0, track 1 gives 10, 11, track 2 gives 20.
  MidiFile midi;
  midi.track().program(0, 0, 1).program(0, 0, 2).program(0, 0, 3).program(5, 0, 4);
  midi.track().program(0, 0, 10).program(0, 0, 11).program(5, 0, 12);
  midi.track().program(0, 0, 20).program(5, 0, 21);
  midi.end_of_track = false;
  const auto p = parse(midi.bytes());
  ASSERT_EQ(p.message, "");
  EXPECT_EQ(first_data(p.song.timelines[0]), (std::vector<int>{1, 10, 20, 2, 11, 3, 4, 12, 21}));
}

TEST(MidiReader, RunningStatusAndSystemEvents) {
  auto build = [](bool running_status) {
    MidiFile midi;
    midi.format = 0;
    midi.running_status = running_status;
    auto& t = midi.track();
    t.note_on(0, 3, 60, 100).text(0, std::string(300, 'c')).note_on(0, 3, 64, 90);  // long text: 2-byte length
    t.sysex(10, std::vector<std::uint8_t>(200, 0x11)).note_on(10, 3, 67, 80);
    t.raw(20, {0xF7, 0x02, 0x01, 0x02}).note_off(30, 3, 60).note_off(30, 3, 64);
    return midi.bytes();
  };
  const auto with = parse(build(true));
  const auto without = parse(build(false));
  ASSERT_EQ(with.message, "");
  ASSERT_EQ(without.message, "");
  EXPECT_LT(build(true).size(), build(false).size());
  EXPECT_EQ(first_data(with.song.timelines[3]), (std::vector<int>{60, 64, 67, 60, 64}));
  EXPECT_EQ(first_data(without.song.timelines[3]), first_data(with.song.timelines[3]));
  EXPECT_EQ(without.song.timelines[3][4].status, 0x80);

  // A data byte where a status is due, with no channel status in effect yet.
  MidiFile headless;
  headless.track().raw(0, {0x3C, 0x40});
  EXPECT_EQ(parse(headless.bytes()).message, zn::msg::kMidiDataError);
  // A channel message whose data byte has its top bit set.
  MidiFile high;
  high.track().raw(0, {0x90, 0x3C, 0x80});
  EXPECT_EQ(parse(high.bytes()).message, zn::msg::kMidiDataError);
}

TEST(MidiReader, StoresEventsAsTheTimelineHoldsThem) {
  MidiFile midi;
  midi.track()
      .controller(0, 4, 7, 50)
      .note_on(0, 4, 60, 0)  // velocity 0: a 0x90 event that releases
      .program(1, 4, 33)
      .pitch_bend(2, 4, 0x2001)
      .channel_event(3, {0xD4, 0x22})
      .channel_event(3, {0xA4, 0x3C, 0x10});
  const auto p = parse(midi.bytes());
  ASSERT_EQ(p.message, "");
  const auto& t = p.song.timelines[4];
  ASSERT_EQ(t.size(), 6u);
  struct Expect { int status, count, d1, d2; std::int64_t level; };
  const Expect expected[] = {{0xB0, 2, 7, 50, 0}, {0x90, 2, 60, 0, std::int64_t{50} * 50 * 127 * 127},
                             {0xC0, 1, 33, 0, 0}, {0xE0, 2, 0x01, 0x40, 0},
                             {0xD0, 1, 0x22, 0, 0}, {0xA0, 2, 0x3C, 0x10, 0}};
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].status, expected[i].status) << i;
    EXPECT_EQ(t[i].data_count, expected[i].count) << i;
    EXPECT_EQ(t[i].data1, expected[i].d1) << i;
    EXPECT_EQ(t[i].data2, expected[i].d2) << i;
    EXPECT_EQ(t[i].note_level, expected[i].level) << i;
  }
}

TEST(MidiReader, PlayTimeCutOff) {
  // Play time 10 s = 600 frames = tick 9600 at 120 BPM, division 480.
  PrepareOptions options;
  options.play_time = 10;
  MidiFile midi;
  // Channel 0: silent from tick 9600 (frame 600, not yet beyond it). Tick 9601 is the first moment
  // beyond with nothing sounding: that event is the last it receives.
  midi.track().note_on(0, 0, 60, 100).note_off(9600, 0, 60).controller(9601, 0, 1, 1).controller(9602, 0, 1, 2)
      .controller(9700, 0, 7, 127);
  // Channel 1 holds a note past frame 600 and keeps receiving events until it is released.
  midi.track().note_on(0, 1, 60, 100).controller(9650, 1, 1, 1).note_on(9700, 1, 60, 0).controller(9701, 1, 1, 2);
  // Channel 2 released a note it never started: its count is below zero, so the note it then starts
  // does not count as sounding.
  midi.track().note_off(0, 2, 50).note_on(9000, 2, 60, 100).controller(9700, 2, 1, 1);
  const auto p = parse(midi.bytes(), options);
  ASSERT_EQ(p.message, "");
  EXPECT_EQ(frames(p.song.timelines[0]), (std::vector<std::int32_t>{0, 600, 600}));
  EXPECT_EQ(frames(p.song.timelines[1]), (std::vector<std::int32_t>{0, 603, 606}));
  EXPECT_EQ(frames(p.song.timelines[2]), (std::vector<std::int32_t>{0, 562}));
  // A cut-off channel still counts in the peaks.
  EXPECT_EQ(p.song.channel_peak[0], std::int64_t{127} * 127 * 127 * 127);
}

TEST(MidiReader, Peaks) {
  Settings settings = zn::prepare::default_settings();
  settings.fm_drums_conversion[40] = 8;  // not counted in the drum peak
  MidiFile midi;
  auto& t = midi.track();
  t.controller(0, 0, 7, 50).controller(0, 0, 11, 100);  // peak: the larger of 50^2 x 127^2, 50^2 x 100^2
  t.controller(0, 1, 7, 0);                             // set to 0: stays 0
  t.note_on(1, 2, 60, 100);                             // never set: the default level
  t.program(0, 3, 47).note_on(2, 3, 60, 64);            // program 47: tone category 18, volume 150 %
  t.note_on(3, 9, 46, 100).note_on(3, 9, 40, 127);      // note 46: FM drum volume 50 %
  const auto p = parse(midi.bytes(), {}, settings);
  ASSERT_EQ(p.message, "");
  EXPECT_EQ(p.song.channel_peak[0], std::int64_t{50} * 50 * 127 * 127);
  EXPECT_EQ(p.song.channel_peak[1], 0);
  EXPECT_EQ(p.song.channel_peak[2], kDefaultLevel);
  EXPECT_EQ(p.song.channel_peak[15], kDefaultLevel);
  const std::int64_t melodic_2 = kDefaultLevel * 100 * 100 * 100 * 100 / 10000;
  const std::int64_t melodic_3 = kDefaultLevel * 64 * 64 * 100 * 150 / 10000;
  EXPECT_EQ(p.song.melodic_peak, std::max(melodic_2, melodic_3));
  EXPECT_EQ(p.song.drum_peak, kDefaultLevel * 100 * 100 * 50 / 100);

  // Peaks start at 1; silent notes leave them there; huge settings values saturate.
  MidiFile quiet;
  quiet.track().note_on(0, 0, 60, 0).note_on(0, 9, 36, 0);
  const auto q = parse(quiet.bytes());
  EXPECT_EQ(q.song.melodic_peak, 1);
  EXPECT_EQ(q.song.drum_peak, 1);
  settings.tone_base_volume.fill(4000000000u);
  settings.tone_volume.fill(4000000000u);
  EXPECT_EQ(parse(midi.bytes(), {}, settings).song.melodic_peak, std::numeric_limits<std::int64_t>::max());
}

TEST(MidiReader, StructureChecks) {
  PrepareOptions skip;
  skip.error_skip = true;
  auto patched = [](std::size_t at, std::uint8_t value) {
    MidiFile midi;
    midi.track().note_on(0, 0, 60, 100);
    auto bytes = midi.bytes();
    bytes[at] = value;
    return bytes;
  };
  auto with_tracks = [](int count) {
    MidiFile midi;
    for (int i = 0; i < count; ++i) midi.track().note_on(static_cast<std::uint32_t>(i), i % 16, 60, 100);
    return midi.bytes();
  };
  MidiFile short_track;
  short_track.track().note_on(0, 0, 60, 100);
  auto overrun = short_track.bytes();
  overrun[21] += 1;  // the track claims one byte more than its events hold
  auto trailing = short_track.bytes();
  for (char b : {'X', 'Y', 'Z', 'W', '\0', '\0', '\0', '\0'}) trailing.push_back(static_cast<std::uint8_t>(b));
  auto beyond = short_track.bytes();
  beyond[21] = 0x40;  // events would go on past the end of the file

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string_view message;
    std::string_view with_error_skip;
  };
  const Case cases[] = {
      {"bad magic", patched(0, 'X'), zn::msg::kMidiFormatError, zn::msg::kMidiFormatError},
      {"header length 7", patched(7, 7), zn::msg::kMidiFormatError, zn::msg::kMidiFormatError},
      {"format 2", patched(9, 2), zn::msg::kMidiFormatError, zn::msg::kMidiFormatError},
      {"division 0", [&] { auto b = patched(12, 0); b[13] = 0; return b; }(), zn::msg::kMidiFormatError,
       zn::msg::kMidiFormatError},
      {"SMPTE division", patched(12, 0xE7), zn::msg::kMidiFormatError, zn::msg::kMidiFormatError},
      {"36 tracks", with_tracks(36), "", ""},
      {"37 tracks", with_tracks(37), zn::msg::kMidiOverflowChannels, zn::msg::kMidiOverflowChannels},
      {"no MTrk", patched(14, 'm'), zn::msg::kMidiChunkError, zn::msg::kMidiChunkError},
      {"track longer than its events", overrun, zn::msg::kMidiDataError, ""},
      {"chunk after the tracks", trailing, zn::msg::kMidiDataLengthError, ""},
      {"events past the end of the file", beyond, zn::msg::kMidiDataError, zn::msg::kMidiDataError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.bytes).message, c.message) << c.what;
    EXPECT_EQ(parse(c.bytes, skip).message, c.with_error_skip) << c.what << " (Error Skip)";
  }

  // Events after the end-of-track meta event, inside the chunk, are still read.
  MidiFile after_end;
  after_end.end_of_track = false;
  after_end.track().raw(0, {0xFF, 0x2F, 0x00}).note_on(10, 5, 60, 100);
  const auto p = parse(after_end.bytes());
  ASSERT_EQ(p.message, "");
  EXPECT_EQ(p.song.timelines[5].size(), 1u);
}

TEST(MidiReader, DamagedFilesEndWithAMessage) {
  // Every cut of a file and every byte changed to a few telling values is read without touching
  // memory outside the image (the sanitizer build watches) and ends with the result or a message.
  MidiFile midi;
  midi.running_status = true;
  midi.track().tempo(0, 500000).text(0, "t").note_on(0, 0, 60, 100).controller(10, 0, 7, 90).note_off(20, 0, 60);
  midi.track().sysex(0, {0x41, 0xF7}).note_on(5, 9, 36, 100).note_off(9, 9, 36);
  const auto good = midi.bytes();
  std::vector<std::vector<std::uint8_t>> damaged;
  for (std::size_t size = 0; size < good.size(); ++size) damaged.emplace_back(good.begin(), good.begin() + size);
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (std::uint8_t value : {0x00, 0x7F, 0xF8, 0xFF}) {
      damaged.push_back(good);
      damaged.back()[at] = value;
    }
  }
  PrepareOptions skip;
  skip.error_skip = true;
  for (const auto& bytes : damaged) {
    for (const auto& options : {PrepareOptions{}, skip}) {
      const auto p = parse(bytes, options);
      if (!p.message.empty()) {
        EXPECT_TRUE(p.message == zn::msg::kMidiFormatError || p.message == zn::msg::kMidiOverflowChannels ||
                    p.message == zn::msg::kMidiChunkError || p.message == zn::msg::kMidiDataError ||
                    p.message == zn::msg::kMidiDataLengthError)
            << p.message;
      }
    }
  }
}

TEST(MidiReader, ReadsFileWithItsTail) {
  zn::test::TempDir dir;
  const std::vector<std::uint8_t> content{1, 2, 3, 4, 5};
  const zn::prepare::MidiImage read = zn::test::value_of(zn::prepare::read_midi_file(dir.write("a.mid", content)));
  const std::vector<std::uint8_t>& image = read.bytes;
  ASSERT_EQ(read.file_size, 5u);
  ASSERT_EQ(image.size(), 5u + 65536);
  EXPECT_EQ(image[4], 5);
  EXPECT_EQ(image[5], 0);
  EXPECT_EQ(image[5 + 255], 255);
  EXPECT_EQ(image[5 + 256], 0);
  EXPECT_EQ(image.back(), 255);
  EXPECT_EQ(zn::test::message_of(zn::prepare::read_midi_file((dir.path() / "none.mid").string())),
            zn::msg::kFileNotFound);
}

}  // namespace
