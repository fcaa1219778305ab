#pragma once
// The DDD file: the song as chip-level records in frames of 1/60 s, written by the preparation
// program and read by the converter. One definition of its codes and header for both.
//
//   header (14 bytes) | frame 0 records, 0xFF | frame 1 records, 0xFF | ... | last frame records |
//   240 x 0xFF | 0xFE
//
// Every field is one unsigned byte except the tempo (3 bytes, least significant first).
#include <array>
#include <cstdint>
#include <vector>

namespace zn::ddd {

// Part codes carried by the melodic records (code + part).
inline constexpr int kPartPcm = 0;
inline constexpr int kPartFm = 1;
inline constexpr int kPartPsg = 2;

// Record codes (first byte of a record). The number of bytes after the code is in the comment.
inline constexpr std::uint8_t kPcmNoteOff = 0x00;      // slot
inline constexpr std::uint8_t kPcmNoteOn = 0x01;       // slot, tone category, note, volume
inline constexpr std::uint8_t kPortamento = 0x10;      // + part: slot, source note, target note, time
inline constexpr std::uint8_t kPitchBend = 0x20;       // + part: slot, range, bend & 0x7F, bend >> 7
inline constexpr std::uint8_t kChannelVolume = 0x30;   // + part: slot, channel volume
inline constexpr std::uint8_t kFmNoteOff = 0x40;       // slot
inline constexpr std::uint8_t kFmNoteOn = 0x41;        // slot, FM instrument, note, volume
inline constexpr std::uint8_t kPsgNoteOff = 0x60;      // slot
inline constexpr std::uint8_t kPsgNoteOn = 0x61;       // slot, tone category, note, volume
inline constexpr std::uint8_t kFmDrumHit = 0x80;       // + drum number 0..8: volume
inline constexpr std::uint8_t kPcmDrumHit = 0xC0;      // + channel code: sample number, volume, pitch
inline constexpr std::uint8_t kTempoMark = 0xFB;       // 3 bytes: BPM x 4096, least significant first
inline constexpr std::uint8_t kFmDrumRegisterMark = 0xFC;  // 6 bytes: "* FM drums register"
inline constexpr std::uint8_t kDrumModeMark = 0xFD;    // FM drum flag, PCM drum channel mask
inline constexpr std::uint8_t kEndOfData = 0xFE;
inline constexpr std::uint8_t kEndOfFrame = 0xFF;

inline constexpr int kHeaderSize = 14;
inline constexpr int kTrailerFrameEnds = 240;
// A song is stopped after this frame ("time overflow").
inline constexpr int kLastFrame = 216001;

struct Header {
  std::uint32_t tempo_x4096 = 120 * 4096;  // most frequent tempo, BPM x 4096 rounded, at most 0xFFFFF
  std::array<std::uint8_t, 6> fm_drum_registers{32, 80, 192, 5, 5, 1};
  std::uint8_t fm_drum_flag = 1;
  std::uint8_t pcm_drum_mask = 0;  // the top N bits set, N = PCM drum channels
};

// The 14 header bytes: FB t0 t1 t2 FC r0..r5 FD flag mask.
std::array<std::uint8_t, kHeaderSize> encode_header(const Header& header);

// 0x00, 0x80, 0xC0, ... 0xFF for 0..8 PCM drum channels.
std::uint8_t pcm_drum_mask(int pcm_drum_channels);

// How many bytes follow a record code, as the converter's decoder reads them (codes it does not
// know consume one byte). 0xFE and 0xFF have none.
int payload_length(std::uint8_t code);

}  // namespace zn::ddd
