#pragma once
// The player files: the sequence file (".ZN": header, slot table, dictionary, stream) and the PCM file
// (".ZNP": the slots' bytes one after the other). One definition of the stream's commands, the header
// layout and the dictionary references for the encoder, the compression and the player.
//
// Sequence file, multi-byte values little-endian:
//
//   0     0x28
//   1     master volume factor, 16 bits (2048 = Master Volume 1000)
//   3     volume coefficient
//   4     0x00
//   5     PCM drum channel mask
//   6     title, 42 bytes of full-width Shift-JIS
//   48    PCM set name, 8 bytes padded with spaces
//   56    slot count, 15
//   57    slot table, 15 entries of 8 bytes: pages (16 bits), flag (0xF5 slot 0, 0x01 drums), 0xFF,
//         four-character name
//   177   dictionary entry count N
//   178   dictionary table, N entries of 3 bytes: length, address (16 bits, kDictionaryAddress + offset)
//         then the dictionary bytes, then the stream (ending with 0xFE), zero padding to whole pages
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zn::seq {

// First bytes of the stream's commands. Register writes use the register code itself: OPLL
// registers 0x00..0x3F, PSG register n as 0x40 + n. The operand bytes of each are in its comment.
inline constexpr std::uint8_t kOpllRegisterLast = 0x3F;       // value
inline constexpr std::uint8_t kPsgRegisterBase = 0x40;        // + n (0..15): value
inline constexpr std::uint8_t kPcmLevel = 0x50;               // + v: level
inline constexpr std::uint8_t kPcmWaveform = 0x58;            // + v: waveform
inline constexpr std::uint8_t kPcmStep = 0x60;                // + v: step lo, hi
inline constexpr std::uint8_t kPcmStepLevel = 0x68;           // + v: step lo, hi, level
inline constexpr std::uint8_t kPcmWaveformLevel = 0x70;       // + v: waveform, level
inline constexpr std::uint8_t kPcmWaveformStep = 0x78;        // + v: waveform, step lo, hi
inline constexpr std::uint8_t kPcmLevelWaveformStep = 0x80;   // + v: level, waveform, step lo, hi
inline constexpr std::uint8_t kPcmDrumHit = 0xA0;             // + t: volume, drum + 1, pitch
inline constexpr std::uint8_t kUserInstrument = 0xA8;         // OPLL registers 0x00..0x07
inline constexpr std::uint8_t kPcmKeyOnMask = 0xAB;           // mask
inline constexpr std::uint8_t kPcmDrumHitNatural = 0xB0;      // + t: volume, drum + 1
inline constexpr std::uint8_t kStreamEnd = 0xFE;
inline constexpr std::uint8_t kFrameEnd = 0xFF;

inline constexpr int kPcmVoices = 8;        // v
inline constexpr int kPcmDrumChannels = 8;  // t
inline constexpr int kUserInstrumentRegisterCount = 8;
inline constexpr std::uint8_t kNaturalPitch = 0x80;  // a drum hit's pitch byte for the sample's own rate

// Level byte of a PCM voice: -CLLLLLL  C = a continuing note (not its first frame), L = level 0..63.
inline constexpr std::uint8_t kPcmLevelMask = 0x3F;
inline constexpr std::uint8_t kPcmContinuingBit = 0x40;

// Dictionary references: the stream plays entry e's bytes where its reference stands.
//   0xE0 + e     entries 0..15
//   0x80 + e     entries 16..30 (0x90..0x9E)
//   0x9F, e      entries 31..254
inline constexpr std::uint8_t kShortReference = 0xE0;
inline constexpr std::uint8_t kMiddleReference = 0x80;
inline constexpr std::uint8_t kLongReference = 0x9F;
inline constexpr int kFirstMiddleEntry = 16;
inline constexpr int kFirstLongEntry = 31;

// The player holds at most this much stream, and plays at most this many frames (30 minutes).
inline constexpr std::size_t kMaxStreamBytes = 4194304;
inline constexpr std::int32_t kMaxStreamFrames = 108000;

// The dictionary: at most 255 entries of at most 255 bytes, 4,608 bytes in all, loaded at 0x6300.
inline constexpr std::int32_t kMaxDictionaryEntries = 255;
inline constexpr std::int32_t kMaxDictionaryBytes = 4608;
inline constexpr std::uint16_t kDictionaryAddress = 0x6300;

// Sequence file header.
inline constexpr std::size_t kPage = 256;
inline constexpr std::uint8_t kSequenceMagic = 0x28;
inline constexpr std::size_t kMasterVolumeOffset = 1;
inline constexpr std::int32_t kMasterVolumeUnity = 2048;  // the factor of Master Volume 1000
inline constexpr std::size_t kVolumeCoefficientOffset = 3;
inline constexpr std::size_t kPcmDrumMaskOffset = 5;
inline constexpr std::size_t kTitleOffset = 6;
inline constexpr std::size_t kTitleBytes = 42;  // 21 full-width characters
inline constexpr std::size_t kPcmSetNameOffset = 48;
inline constexpr std::size_t kNameBytes = 8;
inline constexpr std::size_t kSlotCountOffset = 56;
inline constexpr std::size_t kSlotTableOffset = 57;
inline constexpr std::size_t kSlotEntryBytes = 8;
inline constexpr int kPcmSlotCount = 15;  // slot 0 the waveforms, slots 1..14 the drums
inline constexpr std::uint8_t kWaveformSlotFlag = 0xF5;
inline constexpr std::uint8_t kDrumSlotFlag = 0x01;
inline constexpr std::size_t kDictionaryCountOffset = kSlotTableOffset + kPcmSlotCount * kSlotEntryBytes;  // 177
inline constexpr std::size_t kDictionaryTableOffset = kDictionaryCountOffset + 1;
inline constexpr std::size_t kDictionaryEntryBytes = 3;

// Slot 0 of the PCM file: 256 waveforms of 256 unsigned samples, 0x80 the zero line.
inline constexpr std::size_t kWaveformBytes = 256;
inline constexpr int kWaveformCount = 256;

// How many bytes the command starting with `first` takes, itself included; 0 for a byte no command
// starts with. Dictionary references count as commands of one or two bytes.
[[nodiscard]] constexpr int command_length(std::uint8_t first) {
  if (first <= kOpllRegisterLast) return 2;
  if (first < kPcmLevel) return 2;                    // PSG register
  if (first < kPcmStep) return 2;                     // level, waveform
  if (first < kPcmStepLevel) return 3;                // step
  if (first < kPcmWaveformLevel) return 4;            // step, level
  if (first < kPcmWaveformStep) return 3;             // waveform, level
  if (first < kPcmLevelWaveformStep) return 4;        // waveform, step
  if (first < kPcmLevelWaveformStep + kPcmVoices) return 5;
  if (first < kMiddleReference + kFirstMiddleEntry) return 0;  // 0x88..0x8F
  if (first < kLongReference) return 1;
  if (first == kLongReference) return 2;
  if (first < kUserInstrument) return 4;              // drum hit
  if (first == kUserInstrument) return 1 + kUserInstrumentRegisterCount;
  if (first == kPcmKeyOnMask) return 2;
  if (first < kPcmDrumHitNatural) return 0;           // 0xA9, 0xAA, 0xAC..0xAF
  if (first < kPcmDrumHitNatural + kPcmDrumChannels) return 3;
  if (first < kShortReference) return 0;              // 0xB8..0xDF
  if (first < kShortReference + kFirstMiddleEntry) return 1;
  if (first == kStreamEnd || first == kFrameEnd) return 1;
  return 0;                                           // 0xF0..0xFD
}

// Whether `first` starts a dictionary reference.
[[nodiscard]] constexpr bool is_reference(std::uint8_t first) {
  return (first >= kMiddleReference + kFirstMiddleEntry && first <= kLongReference) ||
         (first >= kShortReference && first < kShortReference + kFirstMiddleEntry);
}

// The dictionary entry the reference at the start of `bytes` names, or nothing when `bytes` ends
// before a long reference's entry byte. (The reference's own length is command_length of its code.)
[[nodiscard]] constexpr std::optional<std::size_t> referenced_entry(std::span<const std::uint8_t> bytes) {
  const std::uint8_t code = bytes.front();
  if (code >= kShortReference) return code - kShortReference;
  if (code != kLongReference) return code - kMiddleReference;
  if (bytes.size() < 2) return std::nullopt;
  return bytes[1];
}

}  // namespace zn::seq
