#pragma once
// Builds DDD bytes in code for tests: the header, records frame by frame, and the closing trailer.
//
//   DddBuilder ddd;                       // header with the default values of ddd::Header
//   ddd.pcm_note_on(0, 22, 69, 255).end_frame(10).pcm_note_off(0);
//   std::vector<std::uint8_t> bytes = ddd.finish();   // + 240 x 0xFF + 0xFE
//
// Values are written as given (low byte), so tests can also build records a real writer never makes.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/ddd_format.h"

namespace zn::test {

class DddBuilder {
 public:
  DddBuilder() : DddBuilder(ddd::Header{}) {}
  explicit DddBuilder(const ddd::Header& header);

  DddBuilder& pcm_note_on(int slot, int tone, int note, int volume);
  DddBuilder& pcm_note_off(int slot);
  DddBuilder& fm_note_on(int slot, int instrument, int note, int volume);
  DddBuilder& fm_note_off(int slot);
  DddBuilder& psg_note_on(int slot, int tone, int note, int volume);
  DddBuilder& psg_note_off(int slot);
  // `part` is ddd::kPartPcm, kPartFm or kPartPsg.
  DddBuilder& portamento(int part, int slot, int source_note, int target_note, int time);
  // `value` is the 14-bit bend, 8192 = centre.
  DddBuilder& bend(int part, int slot, int range, int value);
  DddBuilder& channel_volume(int part, int slot, int volume);
  DddBuilder& fm_drum(int drum, int volume);
  // `channel` is the code offset: the record is 0xC0 + channel.
  DddBuilder& pcm_drum(int channel, int sample, int volume, int pitch);
  DddBuilder& tempo(std::uint32_t bpm_x4096);
  // Closes `count` frames.
  DddBuilder& end_frame(int count = 1);
  DddBuilder& raw(std::initializer_list<int> bytes);

  // The bytes so far, without the trailer.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The bytes so far plus 240 x 0xFF and 0xFE.
  std::vector<std::uint8_t> finish() const;

 private:
  DddBuilder& put(std::initializer_list<int> bytes);
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zn::test
