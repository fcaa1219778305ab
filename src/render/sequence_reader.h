#pragma once
// Reads the player files: a sequence file (".ZN") into frames of things to do at the start of each
// 1/60 s (chip register writes, PCM voice commands, drum hits), with the dictionary references played
// in place; and a PCM file (".ZNP") into its fifteen slots.
//
// A file that is not well formed gets a message, never a crash: every read is checked against the
// file's end, and the stream may neither expand past the 4 MiB the player holds nor play longer
// than the player's 30 minutes.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/sequence_format.h"

namespace zn::render {

enum class EventKind : std::uint8_t {
  kOpllWrite,  // target = register, value
  kPsgWrite,   // target = register, value
  kPcmVoice,   // target = voice; fields says which of value (level byte), waveform and step it sets
  kPcmKeyOn,   // value = mask: bit v set restarts voice v at the start of its waveform
  kDrumHit,    // target = drum channel, value = volume byte, drum = drum number + 1, pitch
};

// Which fields a PCM voice command carries.
inline constexpr std::uint8_t kSetsLevel = 1;
inline constexpr std::uint8_t kSetsWaveform = 2;
inline constexpr std::uint8_t kSetsStep = 4;

struct StreamEvent {
  EventKind kind = EventKind::kOpllWrite;
  std::uint8_t target = 0;
  std::uint8_t value = 0;
  std::uint8_t fields = 0;    // kPcmVoice
  std::uint8_t waveform = 0;  // kPcmVoice
  std::uint8_t drum = 0;      // kDrumHit: drum number + 1, the PCM file's slot
  std::uint8_t pitch = 0;     // kDrumHit: kNaturalPitch for the sample's own rate
  std::uint16_t step = 0;     // kPcmVoice
  bool operator==(const StreamEvent&) const = default;
};

struct SequenceHeaderFields {
  std::int32_t master_volume_factor = 0;  // 2048 for Master Volume 1000
  std::int32_t volume_coefficient = 0;
  std::uint8_t pcm_drum_mask = 0;
  std::string title;         // Shift-JIS, trailing full-width spaces removed
  std::string pcm_set_name;  // Shift-JIS, trailing spaces removed
  std::array<std::int32_t, seq::kPcmSlotCount> slot_pages{};
};

struct Sequence {
  SequenceHeaderFields header;
  std::vector<StreamEvent> events;
  // Frame f does events [frame_starts[f], frame_starts[f + 1]); frame_starts.size() = frames + 1.
  std::vector<std::uint32_t> frame_starts;

  std::size_t frame_count() const { return frame_starts.empty() ? 0 : frame_starts.size() - 1; }
  std::span<const StreamEvent> frame(std::size_t f) const {
    return std::span(events).subspan(frame_starts[f], frame_starts[f + 1] - frame_starts[f]);
  }
};

// The slots of the PCM file: slot 0 the waveforms, slots 1..14 the drum samples.
struct PcmSet {
  std::array<std::vector<std::uint8_t>, seq::kPcmSlotCount> slots;
};

// Reads a whole sequence file. The frames end at each frame end of the stream; the bytes before the
// first frame end are frame 0, and the frame the end byte closes is the last. A failure is the
// message of the first fault, with where it is in the file.
Result<Sequence> read_sequence(std::span<const std::uint8_t> file);

// Splits a PCM file into slots by the page counts of the sequence header. A failure is the message
// for a file shorter than its page counts.
Result<PcmSet> read_pcm_set(std::span<const std::uint8_t> file,
                            const std::array<std::int32_t, seq::kPcmSlotCount>& slot_pages);

}  // namespace zn::render
