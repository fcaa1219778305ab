#include "common/ddd_format.h"

namespace zn::ddd {

std::array<std::uint8_t, kHeaderSize> encode_header(const Header& header) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  bytes[0] = kTempoMark;
  bytes[1] = static_cast<std::uint8_t>(header.tempo_x4096 & 0xFF);
  bytes[2] = static_cast<std::uint8_t>((header.tempo_x4096 >> 8) & 0xFF);
  bytes[3] = static_cast<std::uint8_t>((header.tempo_x4096 >> 16) & 0xFF);
  bytes[4] = kFmDrumRegisterMark;
  for (int i = 0; i < 6; ++i) bytes[5 + i] = header.fm_drum_registers[i];
  bytes[11] = kDrumModeMark;
  bytes[12] = header.fm_drum_flag;
  bytes[13] = header.pcm_drum_mask;
  return bytes;
}

std::uint8_t pcm_drum_mask(int pcm_drum_channels) {
  if (pcm_drum_channels <= 0) return 0;
  if (pcm_drum_channels >= 8) return 0xFF;
  return static_cast<std::uint8_t>(0xFF00 >> pcm_drum_channels);
}

int payload_length(std::uint8_t code) {
  if (code == kEndOfData || code == kEndOfFrame) return 0;
  if (code == kTempoMark) return 3;
  if (code == kFmDrumRegisterMark) return 6;
  if (code == kDrumModeMark) return 2;
  if (code >= kPcmDrumHit) return 3;   // 0xC0..0xFA
  if (code >= kFmDrumHit) return 1;    // 0x80..0xBF
  switch (code) {
    case kPcmNoteOn: case kFmNoteOn: case kPsgNoteOn:
    case kPortamento: case kPortamento + 1: case kPortamento + 2:
    case kPitchBend: case kPitchBend + 1: case kPitchBend + 2:
      return 4;
    case kChannelVolume: case kChannelVolume + 1: case kChannelVolume + 2:
      return 2;
    default:
      return 1;  // note-offs, and codes the decoder ignores
  }
}

}  // namespace zn::ddd
