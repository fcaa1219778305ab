#include <string>

#include "app/manuals.h"
#include "common/messages.h"
#include "prepare/prepare_options.h"

namespace zn::app {

const ProgramManual& preparation_manual() {
  using std::string;
  static const ProgramManual manual{
      .name = "Zn_Converter_preparation",
      .summary = "convert MIDI files into DDD files for Zn_Converter",
      .description =
          {"Each file is converted in the order given, as one batch: the settings file beside it is read "
           "over the built-in tables, the MIDI file is read and merged into one timeline per channel in "
           "frames of 1/60 s, every note is placed on a part of the MSX sound chips (PCM, FM or PSG), a "
           "voice slot and a volume, and the DDD file is written beside the MIDI file. The first failure "
           "ends the batch: DDD files written before it stay, later files are not touched.",
           "Every option stands for a control of the preparation dialog and has the dialog's default. "
           "Started without arguments on a desktop, the program opens that dialog; without a display it "
           "prints its usage instead (exit status 2)."},
      .files =
          {{"song.mid", "a Standard MIDI File of format 0 or 1, up to 36 tracks (the name must end in .mid, any case)"},
           {"song.txt",
            "optional settings file beside the MIDI file: sections such as \"* FM sound conversion\" followed by "
            "their numbers; a file's sections overwrite the tables for the rest of the batch"},
           {"song.ddd", "written beside the MIDI file, whole, through a temporary file and a rename"},
           {"song_report.txt", "with --report: what the conversion kept and lost, per channel and by cause"},
           {"song_parts.png", "with --picture: the part every channel plays on, frame by frame"},
           {"PREFIX/share/zn-converter/presets/",
            "ready settings files for --settings (gm.txt: General MIDI programs and drums); the dialog's "
            "\"Preset\" choice offers them"},
           {"PREFIX/share/zn-converter/examples/",
            "an example song (example.mid) with its settings file (example.txt); PREFIX is /usr for the "
            "Debian package, /usr/local for make install"}},
      .exit_statuses = {{"0", string("the closing message is \"") + string(msg::kEnded) + "\""},
                        {"1", "any other closing message"},
                        {"2", "a command-line error (the reason goes to standard error), or no display for the dialog"}},
      .messages = joined(
          {{{string(msg::kEnded), "every file converted"},
            {string(msg::kSpecifyFiles), "no file given"},
            {string(msg::kSpecifyMidi), "a name not ending in .mid"}},
           range_entries(prepare::prepare_numbers()),
           {{string(msg::kNotEnoughSettings) + "SECTION", "a settings section with too few values"},
           {string(msg::kSettingOutOfRange) + "SECTION", "a settings value that would index past its table"},
           {string(msg::kFileNotFound), "the MIDI file does not exist"},
           {string(msg::kCannotOpen), "the MIDI file cannot be opened, or is not a regular file (a folder, a FIFO)"},
           {string(msg::kMemoryError), "no memory for the file"},
           {string(msg::kReadError), "fewer bytes read than the file's length"},
           {string(msg::kMidiFormatError), "bad header, format other than 0 or 1, division 0 or SMPTE timing"},
           {string(msg::kMidiOverflowChannels), "more than 36 tracks"},
           {string(msg::kMidiChunkError), "no MTrk where a track is expected"},
           {string(msg::kMidiDataError), "broken events, or a track not ending at its length (unless --error-skip)"},
           {string(msg::kMidiDataLengthError), "the track chunks not ending at the end of the file (unless --error-skip)"},
           {string(msg::kPronunciationError), "a note left sounding or released without being started (unless --error-skip)"},
           {string(msg::kPcmConvertError), "a note for the PCM part while it has no voices"},
           {string(msg::kFmConvertError), "no free FM voice for a note"},
           {string(msg::kPsgConvertError), "no free PSG voice for a note"},
           {string(msg::kFmPsgConvertError1), "FM/PSG notes not released cleanly (unless --error-skip)"},
           {string(msg::kFmPsgConvertError2), "a release on the PCM part of a note still sounding on FM or PSG"},
           {string(msg::kTimeOverflow), "the song is longer than 60 minutes: its DDD file is written, the batch stops"},
           {string(msg::kCreateError), "the DDD file cannot be written"}}}),
      .examples = {{"Zn_Converter_preparation song.mid", "Convert song.mid into song.ddd with the dialog's defaults:"},
                   {"Zn_Converter_preparation --psg-use --channels 1-9,11-16 a.mid b.mid",
                    "Convert two songs, letting notes move to the PSG part and leaving out channel 10:"}},
      .see_also = {"Zn_Converter(1)"}};
  return manual;
}

}  // namespace zn::app
