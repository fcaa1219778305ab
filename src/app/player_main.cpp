// Zn_Player: plays a sequence file (".ZN") with its PCM file (".ZNP") through this project's own
// emulation of the MSX sound chips, into a WAV file or (--play) to the desktop's sound device.
//
// Exit status: 0 when the song was written or played, 1 for a file that cannot be read or is not well
// formed, a WAV file that cannot be written or no sound device, 2 for a command line that cannot be
// understood.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "app/manuals.h"
#include "common/file_io.h"
#include "render/song_files.h"
#include "render/song_renderer.h"
#include "render/sound_output.h"

namespace {

constexpr int kFileError = 1;
constexpr int kUsageError = 2;

std::string minutes_seconds(double seconds) {
  const int whole = static_cast<int>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

// Plays the song to the end, with a progress line when standard error is a terminal. A failure is
// why nothing can be heard.
zn::Completion play(std::vector<std::int16_t> samples, const std::string& name) {
  zn::render::SoundOutput output;
  if (zn::Completion started = output.play(std::move(samples)); !started.ok()) return started;
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  const std::string length = minutes_seconds(output.length_seconds());
  while (output.playing()) {
    if (terminal) {
      std::fprintf(stderr, "\r%s  %s / %s", name.c_str(), minutes_seconds(output.position_seconds()).c_str(),
                   length.c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (terminal) std::fprintf(stderr, "\r%s  %s / %s\n", name.c_str(), length.c_str(), length.c_str());
  // The device's last buffer is still sounding.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string sequence_path;
  std::string pcm_path;
  std::string parts_list = "fm,psg,pcm,drums";
  std::string wav_path;

  CLI::App app{"Plays an MSX sequence file (NAME.ZN) and its PCM file (PCMSET.ZNP) through emulations of the\n"
               "OPLL, the PSG and the player's PCM mixer, and writes the sound as a 16-bit 44,100 Hz WAV file or\n"
               "plays it on the desktop's sound device.",
               "Zn_Player"};
  app.footer("Exit status: 0 when the song was written or played, 1 for a file that cannot be read or is not a\n"
             "well-formed player file, a WAV file that cannot be written or no sound device, 2 for a command-line\n"
             "error.");
  app.add_option("file", sequence_path, "the sequence file")->type_name("FILE.ZN")->required();
  app.add_option("--pcm", pcm_path,
                 "the PCM file (default: the PCM set the sequence file names, in the sequence file's folder)")
      ->type_name("FILE.ZNP");
  app.add_option("--parts", parts_list,
                 "the parts to play, a comma list of fm (the FM rhythm instruments included), psg, pcm "
                 "(the PCM voices) and drums (the PCM drum hits)")
      ->type_name("LIST")
      ->capture_default_str();
  app.add_option("-o,--output", wav_path,
                 "the WAV file to write (default: FILE with .wav in place of .ZN; with --play only when given)")
      ->type_name("FILE.wav");
  bool play_song = false;
  app.add_flag("--play", play_song, "play the song on the desktop's sound device, with a progress line on a terminal");
  zn::app::add_common_options(app, zn::app::player_manual());

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsageError;
  }
  const zn::Result<zn::render::Parts> parts = zn::render::parse_parts(parts_list);
  if (!parts.ok()) {
    std::cerr << "--parts: " << parts.message() << '\n';
    return kUsageError;
  }

  const zn::Result<zn::render::LoadedSong> loaded = zn::render::load_song(sequence_path, pcm_path);
  if (!loaded.ok()) {
    std::cerr << loaded.message() << '\n';
    return kFileError;
  }
  const zn::render::LoadedSong& song = loaded.value();
  if (wav_path.empty() && !play_song) wav_path = zn::render::default_wav_path(sequence_path);
  if (!wav_path.empty()) {
    const std::vector<std::uint8_t> wav = zn::render::render_song_wav(song.sequence, song.pcm, parts.value());
    if (const zn::Completion written = zn::write_whole_file(wav_path, wav); !written.ok()) {
      std::cerr << wav_path << ": " << written.message() << '\n';
      return kFileError;
    }
    std::printf("%s: %.1f s\n", wav_path.c_str(),
                static_cast<double>(song.sequence.frame_count()) / zn::render::kFrameRate);
  }
  if (play_song) {
    if (const zn::Completion played =
            play(zn::render::render_song_pcm16(song.sequence, song.pcm, parts.value()), sequence_path);
        !played.ok()) {
      std::cerr << played.message() << '\n';
      return kFileError;
    }
  }
  return 0;
}
