#include "render/song_files.h"

#include <filesystem>

#include "common/file_io.h"
#include "common/messages.h"
#include "render/song_renderer.h"

namespace zn::render {

std::string named_pcm_path(const std::string& sequence_path, const SequenceHeaderFields& header) {
  const std::string& name = header.pcm_set_name;
  // The header comes from the file: a name that reaches into another folder is not followed.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
  return (std::filesystem::path(sequence_path).parent_path() / (name + ".ZNP")).string();
}

std::string default_wav_path(const std::string& sequence_path) {
  return std::filesystem::path(sequence_path).replace_extension(".wav").string();
}

Result<LoadedSong> load_song(const std::string& sequence_path, const std::string& pcm_path) {
  // The first fault is told after the name of the file it is in.
  auto in_file = [](const std::string& path, const std::string& message) { return Failure{path + ": " + message}; };
  const Result<std::vector<std::uint8_t>> sequence_file = read_whole_file(sequence_path);
  if (!sequence_file.ok()) return in_file(sequence_path, sequence_file.message());
  Result<Sequence> sequence = read_sequence(sequence_file.value());
  if (!sequence.ok()) return in_file(sequence_path, sequence.message());
  LoadedSong song;
  song.sequence = std::move(sequence).value();
  song.pcm_path = pcm_path.empty() ? named_pcm_path(sequence_path, song.sequence.header) : pcm_path;
  if (song.pcm_path.empty()) return in_file(sequence_path, std::string(msg::kPcmSetNameNotFile));
  const Result<std::vector<std::uint8_t>> pcm_file = read_whole_file(song.pcm_path);
  if (!pcm_file.ok()) return in_file(song.pcm_path, pcm_file.message());
  Result<PcmSet> pcm = read_pcm_set(pcm_file.value(), song.sequence.header.slot_pages);
  if (!pcm.ok()) return in_file(song.pcm_path, pcm.message());
  song.pcm = std::move(pcm).value();
  return song;
}

Completion write_song_wav(std::span<const std::uint8_t> sequence_file, std::span<const std::uint8_t> pcm_file,
                          const std::string& wav_path) {
  const Result<Sequence> sequence = read_sequence(sequence_file);
  if (!sequence.ok()) return sequence.failure();
  const Result<PcmSet> pcm = read_pcm_set(pcm_file, sequence.value().header.slot_pages);
  if (!pcm.ok()) return pcm.failure();
  return write_whole_file(wav_path, render_song_wav(sequence.value(), pcm.value(), Parts{}));
}

}  // namespace zn::render
