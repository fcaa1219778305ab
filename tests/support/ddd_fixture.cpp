#include "support/ddd_fixture.h"

namespace zn::test {

DddBuilder::DddBuilder(const ddd::Header& header) {
  const auto head = ddd::encode_header(header);
  bytes_.assign(head.begin(), head.end());
}

DddBuilder& DddBuilder::put(std::initializer_list<int> bytes) {
  for (int b : bytes) bytes_.push_back(static_cast<std::uint8_t>(b & 0xFF));
  return *this;
}

DddBuilder& DddBuilder::pcm_note_on(int slot, int tone, int note, int volume) {
  return put({ddd::kPcmNoteOn, slot, tone, note, volume});
}
DddBuilder& DddBuilder::pcm_note_off(int slot) { return put({ddd::kPcmNoteOff, slot}); }
DddBuilder& DddBuilder::fm_note_on(int slot, int instrument, int note, int volume) {
  return put({ddd::kFmNoteOn, slot, instrument, note, volume});
}
DddBuilder& DddBuilder::fm_note_off(int slot) { return put({ddd::kFmNoteOff, slot}); }
DddBuilder& DddBuilder::psg_note_on(int slot, int tone, int note, int volume) {
  return put({ddd::kPsgNoteOn, slot, tone, note, volume});
}
DddBuilder& DddBuilder::psg_note_off(int slot) { return put({ddd::kPsgNoteOff, slot}); }

DddBuilder& DddBuilder::portamento(int part, int slot, int source_note, int target_note, int time) {
  return put({ddd::kPortamento + part, slot, source_note, target_note, time});
}
DddBuilder& DddBuilder::bend(int part, int slot, int range, int value) {
  return put({ddd::kPitchBend + part, slot, range, value & 0x7F, (value >> 7) & 0x7F});
}
DddBuilder& DddBuilder::channel_volume(int part, int slot, int volume) {
  return put({ddd::kChannelVolume + part, slot, volume});
}
DddBuilder& DddBuilder::fm_drum(int drum, int volume) { return put({ddd::kFmDrumHit + drum, volume}); }
DddBuilder& DddBuilder::pcm_drum(int channel, int sample, int volume, int pitch) {
  return put({ddd::kPcmDrumHit + channel, sample, volume, pitch});
}
DddBuilder& DddBuilder::tempo(std::uint32_t bpm_x4096) {
  return put({ddd::kTempoMark, static_cast<int>(bpm_x4096), static_cast<int>(bpm_x4096 >> 8),
              static_cast<int>(bpm_x4096 >> 16)});
}

DddBuilder& DddBuilder::end_frame(int count) {
  bytes_.insert(bytes_.end(), static_cast<std::size_t>(count), ddd::kEndOfFrame);
  return *this;
}

DddBuilder& DddBuilder::raw(std::initializer_list<int> bytes) { return put(bytes); }

std::vector<std::uint8_t> DddBuilder::finish() const {
  std::vector<std::uint8_t> out = bytes_;
  out.insert(out.end(), ddd::kTrailerFrameEnds, ddd::kEndOfFrame);
  out.push_back(ddd::kEndOfData);
  return out;
}

}  // namespace zn::test
