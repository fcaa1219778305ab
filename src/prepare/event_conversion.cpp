#include "prepare/event_conversion.h"

#include <algorithm>
#include <deque>
#include <map>

#include "common/ddd_records.h"
#include "common/hardware.h"
#include "common/messages.h"
#include "prepare/drum_hits.h"
#include "prepare/loudness.h"

namespace zn::prepare {

namespace {

constexpr int kSlotsPerPart = 16;       // slot positions per part code (PCM 0-15, FM 16-31, PSG 32-47)
constexpr int kFmSlots = 16;
constexpr int kPsgSlots = 8;
constexpr int kPsgVoices = hw::kPsgChannels;
constexpr int kPcmSlots = hw::kPcmPartVoices;
constexpr std::int32_t kReleaseFrames = 32;  // a released PCM slot becomes long free after this
constexpr std::int32_t kBendCentre = 8192;
constexpr std::int32_t kFullVolume = 255;

std::uint8_t byte(std::int64_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

struct ChannelState {
  std::uint8_t program = 0;
  std::int64_t volume = 100;      // controller 7
  std::int64_t expression = 127;  // controller 11
  std::int32_t volume_byte = kFullVolume;
  std::int32_t bend = kBendCentre;
  std::int32_t bend_range = 2;
  std::int32_t param_high = 0;  // selected parameter: 256 + n registered, 512 + n non-registered
  std::int32_t param_low = 0;
  std::int32_t current_note = -1;
  // 0 none; 1 controller 84 names the sounding note (the next note continues it); 2 another note;
  // 3 the first note-on after the controller has been seen.
  int portamento_state = 0;
  std::uint8_t portamento_source = 0;
  std::uint8_t portamento_target = 0;
  std::uint8_t portamento_slot = 0;
  std::uint8_t latest_slot = 0;
};

struct PcmSlot {
  bool keyed = false;  // a note sounds
  std::uint8_t note = 0;
  int channel = 0;
  // frame x 16 + channel of the last note-on; 0 for a slot never used; -1 once long free.
  std::int64_t stamp = 0;
  std::int32_t countdown = 0;  // from -32 up to 0 after a release
  std::size_t span = 0;        // the sounding note's entry in the facts' spans
};

struct VoiceSlot {
  bool busy = false;
  int last_channel = -1;
};

struct PendingNote {
  std::uint8_t note;
  int channel;
  int part;
  int slot;  // -1: a note that continues a portamento and holds no slot of its own
  std::size_t span = 0;
  std::uint32_t tick = 0;  // where it started, to say so when it is never released
  std::int64_t frame = 0;
};

// The PCM notes whose voice a later note took, until their own release comes: the frames they were
// cut in, oldest first, by channel x 128 + note (a release takes the oldest of its note).
using CutNotes = std::map<int, std::deque<std::int64_t>>;

struct Position {
  int channel = -1;  // the channel that last started a note here
  std::int32_t bend = kBendCentre;
  std::int32_t volume = kFullVolume;
};

class Converter {
 public:
  Converter(const MidiSong& song, const PartMap& parts, const PrepareOptions& options, const Settings& settings,
            ddd::RecordWriter& out, SongFacts& facts)
      : song_(song), parts_(parts), options_(options), s_(settings), out_(out), facts_(facts),
        drum_channels_(options.pcm_drum_channels()), pcm_voices_(kPcmSlots - drum_channels_),
        fm_voices_(options.fm_channels()), drum_hits_(options, settings, song.drum_peak) {
  }

  // Runs the main pass; returns whether the song was stopped at the last allowed frame.
  bool run() {
    static const std::vector<ChannelEvent> kNone;
    std::array<const std::vector<ChannelEvent>*, 16> timelines{};
    std::array<std::size_t, 16> next{};
    for (int c = 0; c < 16; ++c) timelines[c] = options_.channels[c] ? &song_.timelines[c] : &kNone;

    for (std::int64_t f = 0;; ++f) {
      frame_ = f;
      for (bool any = true; any;) {
        any = false;
        for (int c = 0; c < 16; ++c) {
          const auto& tl = *timelines[c];
          if (next[c] < tl.size() && tl[next[c]].frame <= f) {
            tick_ = next[c] < song_.ticks[c].size() ? song_.ticks[c][next[c]] : 0;
            handle(c, tl[next[c]]);
            ++next[c];
            any = true;
          }
        }
      }
      end_of_frame();
      bool done = true;
      for (int c = 0; c < 16; ++c) done = done && next[c] >= timelines[c]->size();
      if (done) {
        close_facts();
        return false;
      }
      if (f >= ddd::kLastFrame) {
        for (int c = 0; c < 16; ++c) {
          for (std::size_t i = next[c]; i < timelines[c]->size(); ++i) {
            const ChannelEvent& ev = (*timelines[c])[i];
            if (ev.status == 0x90 && ev.data2 > 0) facts_.drop(c, ev.frame, kAfterLastFrame);
          }
        }
        close_facts();
        return true;
      }
      out_.end_frame();
      for (auto& slot : pcm_)
        if (slot.countdown < 0 && ++slot.countdown == 0) slot.stamp = -1;
    }
  }

  // The message of the pass (the last one raised), else the bookkeeping check of FM and PSG notes;
  // each with the place of its fault.
  Completion result() const {
    if (!message_.empty()) return Failure{message_, where_};
    const bool unbalanced = fm_psg_error_ || !pending_.empty() || matched_offs_ != fm_psg_ons_;
    if (unbalanced && !options_.error_skip) {
      std::string where;
      if (fm_psg_error_) {
        where = bookkeeping_where_;
      } else if (!pending_.empty()) {
        const PendingNote& p = pending_.front();
        where = describe_note_event(p.channel, p.note, p.part == ddd::kPartFm ? "started on the FM part" : "started on the PSG part",
                                    p.tick, p.frame) +
                " is never released there";
      }
      return Failure{std::string(msg::kFmPsgConvertError1), where};
    }
    return {};
  }

 private:
  void raise(std::string_view message, int c, std::uint8_t note, std::string_view what) {
    message_ = std::string(message);
    where_ = describe_note_event(c, note, what, tick_, frame_);
  }

  // Notes still sounding when the pass ends sound to its last frame; so does a cut note never released.
  void close_facts() {
    facts_.close_spans(frame_);
    for (const auto& [key, frames] : cut_notes_)
      for (std::int64_t cut : frames) facts_.channels[key / 128].frames_lost += frame_ - cut;
    cut_notes_.clear();
  }

  void handle(int c, const ChannelEvent& ev) {
    ChannelState& ch = ch_[c];
    switch (ev.status) {
      case 0xB0: controller(ch, c, ev.data1, ev.data2); break;
      case 0xC0: ch.program = ev.data1; break;
      case 0xE0: ch.bend = ev.data2 * 128 + ev.data1; break;
      case 0x80: note_off(ch, c, ev.data1); break;
      case 0x90:
        if (ev.data2 == 0) {
          note_off(ch, c, ev.data1);
        } else if (c == kDrumChannel) {
          drum_hits_.hit(ev, frame_, out_, facts_);
        } else {
          note_on(ch, c, ev);
        }
        break;
      default: break;
    }
  }

  void controller(ChannelState& ch, int c, std::uint8_t number, std::uint8_t value) {
    switch (number) {
      case 7:
      case 11: {
        (number == 7 ? ch.volume : ch.expression) = value;
        const std::int64_t level = ch.volume * ch.volume * ch.expression * ch.expression;
        ch.volume_byte = controller_volume_byte(level, song_.channel_peak[c]);
        break;
      }
      case 99: ch.param_high = 512 + value; break;
      case 98: ch.param_low = 512 + value; break;
      case 101: ch.param_high = 256 + value; break;
      case 100: ch.param_low = 256 + value; break;
      case 6:
        if (ch.param_high == 256 && ch.param_low == 256) ch.bend_range = value;
        break;
      case 5: portamento_time_ = value; break;
      case 84:
        ch.portamento_source = value;
        ch.portamento_state = value == ch.current_note ? 1 : 2;
        break;
      default: break;
    }
  }

  void note_on(ChannelState& ch, int c, const ChannelEvent& ev) {
    const std::uint8_t note = ev.data1;
    ch.current_note = note;
    const std::uint32_t tone = table_value(s_.tone_conversion, ch.program);
    const std::int64_t base =
        std::min<std::int64_t>(melodic_note_level(ev.data2, song_.channel_peak[c],
                                                  table_value(s_.tone_base_volume, ch.program),
                                                  table_value(s_.tone_volume, tone), options_.melody_volume,
                                                  song_.melodic_peak) / 256,
                               255);
    const int part = parts_.part_of(c, frame_);
    if (part == ddd::kPartPcm) {
      pcm_note_on(ch, c, note, tone, base);
    } else {
      voice_note_on(ch, c, part, note, tone, base);
    }
    if (ch.portamento_state != 0) ch.portamento_state = 3;
  }

  void pcm_note_on(ChannelState& ch, int c, std::uint8_t note, std::uint32_t tone, std::int64_t base) {
    if (ch.portamento_state == 1) {
      ch.portamento_target = note;
      ch.portamento_slot = ch.latest_slot;
      ++facts_.channels[c].written[kAsGlide];
      return;
    }
    if (pcm_voices_ <= 0) {
      raise(msg::kPcmConvertError, c, note, "started with no PCM voice left beside the drum channels");
      facts_.drop(c, frame_, kNoFreeVoice);
      return;
    }
    const int s = choose_pcm_slot();
    out_.pcm_note_on(s, tone, note, clamp_volume(base));
    PcmSlot& slot = pcm_[s];
    if (slot.keyed) {
      // The oldest sounding note loses its voice here; it is heard no more.
      ++facts_.channels[slot.channel].cut_short;
      facts_.end_span(slot.span, frame_);
      facts_.spans[slot.span].cut = true;
      cut_notes_[slot.channel * 128 + slot.note].push_back(frame_);
    }
    slot.span = facts_.add_span(c, kOnPcm, frame_);
    slot.keyed = true;
    slot.note = note;
    slot.channel = c;
    slot.stamp = frame_ * 16 + c;
    slot.countdown = 0;
    started(ch, c, ddd::kPartPcm, s, note);
  }

  // Long free first (lowest number), then the free slot that started longest ago (never-used slots
  // first), else the oldest sounding note is cut.
  int choose_pcm_slot() const {
    for (int s = 0; s < pcm_voices_; ++s)
      if (pcm_[s].stamp < 0) return s;
    int best = -1;
    for (int s = 0; s < pcm_voices_; ++s)
      if (!pcm_[s].keyed && (best < 0 || pcm_[s].stamp < pcm_[best].stamp)) best = s;
    if (best >= 0) return best;
    best = 0;
    for (int s = 1; s < pcm_voices_; ++s)
      if (pcm_[s].stamp < pcm_[best].stamp) best = s;
    return best;
  }

  void voice_note_on(ChannelState& ch, int c, int part, std::uint8_t note, std::uint32_t tone, std::int64_t base) {
    ++fm_psg_ons_;
    if (ch.portamento_state == 1) {
      ch.portamento_target = note;
      ch.portamento_slot = ch.latest_slot;
      pending_.push_back(PendingNote{note, c, part, -1, 0, tick_, frame_});
      ++facts_.channels[c].written[kAsGlide];
      return;
    }
    const bool fm = part == ddd::kPartFm;
    VoiceSlot* slots = fm ? fm_.data() : psg_.data();
    const int count = fm ? kFmSlots : kPsgSlots;
    const int voices = fm ? fm_voices_ : kPsgVoices;
    // A channel gets back the slot it last used where it can, else the lowest free one.
    int s = -1;
    for (int i = count - 1; i >= 0 && s < 0; --i)
      if (!slots[i].busy && slots[i].last_channel == c) s = i;
    for (int i = 0; i < count && s < 0; ++i)
      if (!slots[i].busy) s = i;
    if (s < 0 || s >= voices) {
      raise(fm ? msg::kFmConvertError : msg::kPsgConvertError, c, note,
            fm ? "started with every FM voice busy" : "started with every PSG voice busy");
      facts_.drop(c, frame_, kNoFreeVoice);
      return;
    }
    if (fm) {
      const std::uint32_t instrument = table_value(s_.fm_sound_conversion, tone);
      const std::int64_t volume = std::min<std::int64_t>(
          base * options_.fm_volume * static_cast<std::int64_t>(table_value(s_.fm_sound_volume, instrument)) / 10000,
          255);
      out_.fm_note_on(s, instrument, note, clamp_volume(volume));
    } else {
      const std::int64_t volume = std::min<std::int64_t>(base * options_.psg_volume / 100, 255);
      out_.psg_note_on(s, tone, note, clamp_volume(volume));
    }
    slots[s].busy = true;
    slots[s].last_channel = c;
    pending_.push_back(PendingNote{note, c, part, s, facts_.add_span(c, fm ? kOnFm : kOnPsg, frame_), tick_, frame_});
    started(ch, c, part, s, note);
  }

  void started(ChannelState& ch, int c, int part, int s, std::uint8_t note) {
    ch.latest_slot = static_cast<std::uint8_t>(s);
    positions_[part * kSlotsPerPart + s].channel = c;
    if (ch.portamento_state == 2) {
      ch.portamento_target = note;
      ch.portamento_slot = static_cast<std::uint8_t>(s);
    }
  }

  void note_off(ChannelState& ch, int c, std::uint8_t note) {
    if (c == kDrumChannel) return;
    ch.current_note = -1;
    const auto pending = std::find_if(pending_.begin(), pending_.end(),
                                      [&](const PendingNote& p) { return p.note == note && p.channel == c; });
    const int part = parts_.part_of(c, frame_);
    if (part == ddd::kPartPcm) {
      for (int s = 0; s < pcm_voices_; ++s) {
        PcmSlot& slot = pcm_[s];
        if (slot.keyed && slot.note == note && slot.channel == c) {
          out_.pcm_note_off(s);
          slot.keyed = false;
          slot.countdown = -kReleaseFrames;
          facts_.end_span(slot.span, frame_);
          return;
        }
      }
      if (const auto cut = cut_notes_.find(c * 128 + note); cut != cut_notes_.end()) {
        facts_.channels[c].frames_lost += frame_ - cut->second.front();
        cut->second.pop_front();
        if (cut->second.empty()) cut_notes_.erase(cut);
      }
      if (pending != pending_.end()) {
        raise(msg::kFmPsgConvertError2, c, note, "released on the PCM part while sounding on the FM or PSG part");
      }
      return;
    }
    if (pending == pending_.end()) {
      if (!fm_psg_error_) {
        bookkeeping_where_ = describe_note_event(c, note, "released", tick_, frame_) +
                             " with no FM or PSG note of it sounding";
      }
      fm_psg_error_ = true;
      return;
    }
    ++matched_offs_;
    const PendingNote entry = *pending;
    pending_.erase(pending);
    if (entry.slot < 0) return;
    facts_.end_span(entry.span, frame_);
    // The note is closed on the part it was started on.
    const bool fm = entry.part == ddd::kPartFm;
    VoiceSlot& slot = fm ? fm_[entry.slot] : psg_[entry.slot];
    fm ? out_.fm_note_off(entry.slot) : out_.psg_note_off(entry.slot);
    if (!slot.busy) fm_psg_error_ = true;
    slot.busy = false;
  }

  void end_of_frame() {
    for (int c = 0; c < 16; ++c) {
      ChannelState& ch = ch_[c];
      if (ch.portamento_state == 0) continue;
      out_.portamento(parts_.part_of(c, frame_), ch.portamento_slot, ch.portamento_source, ch.portamento_target,
                      portamento_time_);
      ch.portamento_state = 0;
    }
    for (int p = 0; p < 3 * kSlotsPerPart; ++p) {
      Position& pos = positions_[p];
      if (pos.channel < 0) continue;
      const ChannelState& ch = ch_[pos.channel];
      const auto part = static_cast<std::uint8_t>(p / kSlotsPerPart);
      const auto slot = static_cast<std::uint8_t>(p % kSlotsPerPart);
      if (ch.bend != pos.bend) {
        out_.bend(part, slot, ch.bend_range, ch.bend);
        pos.bend = ch.bend;
      }
      if (ch.volume_byte != pos.volume) {
        out_.channel_volume(part, slot, ch.volume_byte);
        pos.volume = ch.volume_byte;
      }
    }
  }

  const MidiSong& song_;
  const PartMap& parts_;
  const PrepareOptions& options_;
  const Settings& s_;
  ddd::RecordWriter& out_;
  SongFacts& facts_;
  const int drum_channels_;
  const int pcm_voices_;
  const int fm_voices_;

  std::int64_t frame_ = 0;
  std::array<ChannelState, 16> ch_{};
  std::int32_t portamento_time_ = 0;  // the latest controller 5 of any channel
  std::array<PcmSlot, kPcmSlots> pcm_{};
  std::array<VoiceSlot, kFmSlots> fm_{};
  std::array<VoiceSlot, kPsgSlots> psg_{};
  DrumHits drum_hits_;
  std::vector<PendingNote> pending_;  // FM and PSG notes started and not yet released, in start order
  std::array<Position, 3 * kSlotsPerPart> positions_{};
  std::int64_t fm_psg_ons_ = 0;
  std::int64_t matched_offs_ = 0;
  bool fm_psg_error_ = false;
  std::string message_;
  std::string where_;              // the place of message_'s fault
  std::string bookkeeping_where_;  // the first FM/PSG release that found no note
  std::uint32_t tick_ = 0;         // MIDI tick of the event being handled
  CutNotes cut_notes_;
};

}  // namespace

ConvertedEvents convert_events(const MidiSong& song, const PartMap& parts, const PrepareOptions& options,
                               const Settings& settings) {
  ddd::Header header;
  header.tempo_x4096 = std::min<std::uint32_t>(song.song_tempo_x4096(), hw::kTempoX4096Last);
  for (int i = 0; i < 6; ++i) header.fm_drum_registers[i] = byte(settings.fm_drums_register[i]);
  header.fm_drum_flag = options.fm_drum ? 1 : 0;
  header.pcm_drum_mask = ddd::pcm_drum_mask(options.pcm_drum_channels());

  std::size_t events = 0;
  for (const auto& tl : song.timelines) events += tl.size();
  ddd::RecordWriter records(header, ddd::kHeaderSize + events * 5 + 4096);

  SongFacts facts;
  Converter converter(song, parts, options, settings, records, facts);
  const bool overflow = converter.run();
  if (const Completion converted = converter.result(); !converted.ok()) {
    return {converted.failure(), std::move(facts)};
  }
  return {DddFile{std::move(records).finish(), overflow}, std::move(facts)};
}

std::string ddd_path(const std::string& midi_path) {
  return midi_path.substr(0, midi_path.size() >= 4 ? midi_path.size() - 4 : 0) + ".ddd";
}

}  // namespace zn::prepare
