#include "render/sequence_reader.h"

#include <cstdio>

#include "common/messages.h"

namespace zn::render {
namespace {

using namespace zn::seq;

// The place goes into the message itself: the player prints it after the file's name.
Failure at_offset(std::string_view message, std::size_t offset) {
  char where[64];
  std::snprintf(where, sizeof where, " (offset %zu)", offset);
  return Failure{std::string(message) + where};
}

Failure command_at(std::string_view message, std::uint8_t code, std::size_t offset) {
  char where[64];
  std::snprintf(where, sizeof where, " (0x%02X at offset %zu)", code, offset);
  return Failure{std::string(message) + where};
}

std::int32_t read16(std::span<const std::uint8_t> file, std::size_t offset) {
  return file[offset] | (file[offset + 1] << 8);
}

std::string trim_right(std::string text, std::string_view pad) {
  while (text.size() >= pad.size() && text.compare(text.size() - pad.size(), pad.size(), pad) == 0) {
    text.resize(text.size() - pad.size());
  }
  return text;
}

struct DictionarySpan {
  std::size_t offset = 0;  // in the file
  std::size_t length = 0;
};

class StreamDecoder {
 public:
  StreamDecoder(std::span<const std::uint8_t> file, const std::vector<DictionarySpan>& entries, Sequence& out)
      : file_(file), entries_(entries), out_(out) {}

  // Decodes from `start` to the end byte.
  Completion run(std::size_t start) {
    out_.frame_starts.assign(1, 0);
    std::size_t pos = start;
    while (!ended_) {
      if (pos >= file_.size()) return at_offset(msg::kSequenceTruncated, pos);
      const Result<std::size_t> length =
          is_reference(file_[pos]) ? reference(pos) : command(pos, file_.size());
      if (!length.ok()) return length.failure();
      pos += length.value();
    }
    // A last frame without a frame end still plays when the end byte closes it.
    if (out_.frame_starts.back() != out_.events.size()) out_.frame_starts.push_back(static_cast<std::uint32_t>(out_.events.size()));
    return {};
  }

 private:
  // A reference at `pos`: plays the entry's commands, which may not hold references themselves.
  // Gives the reference's own length.
  Result<std::size_t> reference(std::size_t pos) {
    const std::uint8_t code = file_[pos];
    const std::optional<std::size_t> entry = referenced_entry(file_.subspan(pos));
    if (!entry) return at_offset(msg::kSequenceTruncated, pos);
    if (*entry >= entries_.size()) return command_at(msg::kSequenceMissingEntry, code, pos);

    const DictionarySpan& span = entries_[*entry];
    std::size_t at = span.offset;
    const std::size_t end = span.offset + span.length;
    while (at < end && !ended_) {
      if (is_reference(file_[at])) return command_at(msg::kSequenceBadDictionary, file_[at], at);
      const Result<std::size_t> command_length = command(at, end);
      if (!command_length.ok()) {
        // A command cut by the entry's end is a damaged dictionary, not a short file.
        return command_length.message().starts_with(msg::kSequenceTruncated)
                   ? at_offset(msg::kSequenceBadDictionary, at)
                   : command_length.failure();
      }
      at += command_length.value();
    }
    return static_cast<std::size_t>(seq::command_length(code));
  }

  // Counts the bytes the stream plays (a reference plays its entry's bytes): the player holds at most
  // kMaxStreamBytes of stream before its end byte, so no well-formed file plays more.
  Completion grow(std::size_t bytes, std::size_t pos) {
    played_bytes_ += bytes;
    if (played_bytes_ > kMaxStreamBytes + 1) return at_offset(msg::kSequenceTooLong, pos);
    return {};
  }

  void add(StreamEvent event) { out_.events.push_back(event); }

  // One command at `pos`, which must end by `end`. Gives its length.
  Result<std::size_t> command(std::size_t pos, std::size_t end) {
    const std::uint8_t code = file_[pos];
    const auto length = static_cast<std::size_t>(command_length(code));
    if (length == 0) return command_at(msg::kSequenceUnknownCommand, code, pos);
    if (pos + length > end) return at_offset(msg::kSequenceTruncated, pos);
    if (const Completion grown = grow(length, pos); !grown.ok()) return grown.failure();
    const std::uint8_t* operand = &file_[pos + 1];
    const auto step_at = [&](int k) { return static_cast<std::uint16_t>(operand[k] | (operand[k + 1] << 8)); };

    if (code <= kOpllRegisterLast) {
      add({.kind = EventKind::kOpllWrite, .target = code, .value = operand[0]});
    } else if (code < kPcmLevel) {
      add({.kind = EventKind::kPsgWrite, .target = static_cast<std::uint8_t>(code - kPsgRegisterBase), .value = operand[0]});
    } else if (code < kPcmLevelWaveformStep + kPcmVoices) {
      const auto voice = static_cast<std::uint8_t>(code & 7);
      StreamEvent e{.kind = EventKind::kPcmVoice, .target = voice};
      switch (code & ~7) {
        case kPcmLevel: e.fields = kSetsLevel, e.value = operand[0]; break;
        case kPcmWaveform: e.fields = kSetsWaveform, e.waveform = operand[0]; break;
        case kPcmStep: e.fields = kSetsStep, e.step = step_at(0); break;
        case kPcmStepLevel: e.fields = kSetsStep | kSetsLevel, e.step = step_at(0), e.value = operand[2]; break;
        case kPcmWaveformLevel: e.fields = kSetsWaveform | kSetsLevel, e.waveform = operand[0], e.value = operand[1]; break;
        case kPcmWaveformStep: e.fields = kSetsWaveform | kSetsStep, e.waveform = operand[0], e.step = step_at(1); break;
        default:
          e.fields = kSetsLevel | kSetsWaveform | kSetsStep;
          e.value = operand[0], e.waveform = operand[1], e.step = step_at(2);
          break;
      }
      add(e);
    } else if (code < kUserInstrument) {
      add({.kind = EventKind::kDrumHit, .target = static_cast<std::uint8_t>(code - kPcmDrumHit), .value = operand[0],
           .drum = operand[1], .pitch = operand[2]});
    } else if (code == kUserInstrument) {
      for (int r = 0; r < kUserInstrumentRegisterCount; ++r) {
        add({.kind = EventKind::kOpllWrite, .target = static_cast<std::uint8_t>(r), .value = operand[r]});
      }
    } else if (code == kPcmKeyOnMask) {
      add({.kind = EventKind::kPcmKeyOn, .value = operand[0]});
    } else if (code < kPcmDrumHitNatural + kPcmDrumChannels) {
      add({.kind = EventKind::kDrumHit, .target = static_cast<std::uint8_t>(code - kPcmDrumHitNatural),
           .value = operand[0], .drum = operand[1], .pitch = kNaturalPitch});
    } else if (code == kFrameEnd) {
      // The prelude's frame end and one per stream frame: a few more than the frames the player plays.
      if (out_.frame_starts.size() > static_cast<std::size_t>(kMaxStreamFrames) + 1) {
        return at_offset(msg::kSequenceTooLong, pos);
      }
      out_.frame_starts.push_back(static_cast<std::uint32_t>(out_.events.size()));
    } else {  // kStreamEnd
      ended_ = true;
    }
    return length;
  }

  std::span<const std::uint8_t> file_;
  const std::vector<DictionarySpan>& entries_;
  Sequence& out_;
  std::size_t played_bytes_ = 0;
  bool ended_ = false;
};

}  // namespace

Result<Sequence> read_sequence(std::span<const std::uint8_t> file) {
  Sequence sequence;
  if (file.size() < kDictionaryTableOffset || file[0] != kSequenceMagic) {
    return Failure{std::string(msg::kSequenceNotZn)};
  }
  SequenceHeaderFields& header = sequence.header;
  header.master_volume_factor = read16(file, kMasterVolumeOffset);
  header.volume_coefficient = file[kVolumeCoefficientOffset];
  header.pcm_drum_mask = file[kPcmDrumMaskOffset];
  header.title = trim_right(std::string(file.begin() + kTitleOffset, file.begin() + kTitleOffset + kTitleBytes), "\x81\x40");
  header.pcm_set_name =
      trim_right(std::string(file.begin() + kPcmSetNameOffset, file.begin() + kPcmSetNameOffset + kNameBytes), " ");
  if (file[kSlotCountOffset] != kPcmSlotCount) return at_offset(msg::kSequenceNotZn, kSlotCountOffset);
  for (int slot = 0; slot < kPcmSlotCount; ++slot) {
    header.slot_pages[slot] = read16(file, kSlotTableOffset + slot * kSlotEntryBytes);
  }

  const std::size_t entry_count = file[kDictionaryCountOffset];
  const std::size_t dictionary_start = kDictionaryTableOffset + kDictionaryEntryBytes * entry_count;
  if (dictionary_start > file.size()) return at_offset(msg::kSequenceTruncated, file.size());
  // Entries lie one after the other; the stream follows the last.
  std::size_t dictionary_bytes = 0;
  for (std::size_t e = 0; e < entry_count; ++e) dictionary_bytes += file[kDictionaryTableOffset + kDictionaryEntryBytes * e];
  if (dictionary_bytes > static_cast<std::size_t>(kMaxDictionaryBytes)) {
    return at_offset(msg::kSequenceBadDictionary, kDictionaryCountOffset);
  }
  if (dictionary_start + dictionary_bytes > file.size()) return at_offset(msg::kSequenceTruncated, file.size());
  std::vector<DictionarySpan> entries(entry_count);
  for (std::size_t e = 0; e < entry_count; ++e) {
    const std::size_t at = kDictionaryTableOffset + kDictionaryEntryBytes * e;
    const std::int64_t offset = std::int64_t{read16(file, at + 1)} - kDictionaryAddress;
    entries[e] = {dictionary_start + static_cast<std::size_t>(offset < 0 ? 0 : offset), file[at]};
    if (offset < 0 || static_cast<std::size_t>(offset) + file[at] > dictionary_bytes) {
      return at_offset(msg::kSequenceBadDictionary, at);
    }
  }

  StreamDecoder decoder(file, entries, sequence);
  if (const Completion decoded = decoder.run(dictionary_start + dictionary_bytes); !decoded.ok())
    return decoded.failure();
  return sequence;
}

Result<PcmSet> read_pcm_set(std::span<const std::uint8_t> file,
                            const std::array<std::int32_t, seq::kPcmSlotCount>& slot_pages) {
  PcmSet pcm;
  std::size_t offset = 0;
  for (int slot = 0; slot < kPcmSlotCount; ++slot) {
    const std::size_t length = static_cast<std::size_t>(slot_pages[slot]) * kPage;
    if (offset + length > file.size()) {
      char where[96];
      std::snprintf(where, sizeof where, " (slot %d needs %zu bytes from offset %zu, the file has %zu)", slot, length,
                    offset, file.size());
      return Failure{std::string(msg::kPcmFileTooShort) + where};
    }
    pcm.slots[slot].assign(file.begin() + offset, file.begin() + offset + length);
    offset += length;
  }
  return pcm;
}

}  // namespace zn::render
