#include <string>

#include "app/manuals.h"
#include "common/messages.h"
#include "convert/convert_options.h"

namespace zn::app {

const ProgramManual& converter_manual() {
  using std::string;
  using convert::ConvertOptions;
  const auto numbers = convert::convert_numbers();
  static const ProgramManual manual{
      .name = "Zn_Converter",
      .summary = "convert a DDD file into MSX player files and MGSDRV MML texts",
      .description =
          {"The DDD file written by Zn_Converter_preparation is played one frame (1/60 s) at a time through "
           "a model of the three melodic parts and the drums, and the result is written as the sequence "
           "file NAME.ZN and the PCM file PCMSET.ZNP that the MSX player reads, and as the same song twice "
           "in MML text for the MGSDRV driver.",
           "Every option stands for a control of the converter dialog and has the dialog's default. Started "
           "without arguments on a desktop, the program opens that dialog; without a display it prints its "
           "usage instead (exit status 2)."},
      .files = {{"song.ddd", "the DDD file read"},
                {"NAME.ZN", "header (master volume, title, PCM file name, slot table), compression dictionary, sequence"},
                {"PCMSET.ZNP", "the 256 built-in waveforms and the 14 drum samples (PCMSET: --pcm-set, or NAME when empty)"},
                {"NAME_mgsdrv.txt", "MML text for MGSDRV, lengths in ticks"},
                {"NAME_mgsdrv2.txt", "MML text for MGSDRV, lengths in note values at the song's tempo"},
                {"NAME.wav", "with --wav: the song as sound, rendered as Zn_Player(1) renders it"},
                {"drums/Bass.dat ... drums/C_SD.dat",
                 "the 14 drum samples (Bass Snar Hi-C Hi-O Cymb Tom_ Tamb Hand Stic Hi_Q Cowb Clav Tria C_SD): "
                 "raw unsigned 8-bit, 8000 samples per second; without a drums folder the built-in kit is used"}},
      .exit_statuses = {{"0", string("the closing message is the song length, for example \"185") +
                                  string(msg::kSecondsSuffix) + "\""},
                        {"1", "any other closing message"},
                        {"2", "a command-line error (the reason goes to standard error), or no display for the dialog"}},
      .messages =
          {{"N" + string(msg::kSecondsSuffix), "converted: the song lasts N seconds"},
           {string(msg::kEnterMusicName), "empty --name"},
           {string(msg::kMusicNameTooLong), "--name over 8 bytes"},
           {string(msg::kPcmNameTooLong), "--pcm-set over 8 bytes"},
           {string(msg::kNameHoldsFolder), "--name or --pcm-set holding '/', '\\' or '..'"},
           range_entry(row_of(numbers, &ConvertOptions::master_volume)),
           range_entry(row_of(numbers, &ConvertOptions::volume_coefficient)),
           {string(msg::kSystemError1) + ", " + string(msg::kSystemError2), "a built-in table is damaged"},
           {string(msg::kFileNotFound), "the DDD file (or a drum file, after its name) cannot be found; the "
                                        "other file messages likewise"},
           {string(msg::kDddTruncated), "the DDD file has no end byte or its last record is cut short"},
           {string(msg::kDddTooLong), "the DDD file holds more frames than the tables"},
           {"Snar : " + string(msg::kDrumTooLarge), "a drum file over 1 MiB"},
           range_entry(row_of(numbers, &ConvertOptions::play_time)),
           range_entry(row_of(numbers, &ConvertOptions::release_time)),
           {string(msg::kFmBalanceError), "unbalanced FM notes (unless --error-skip)"},
           {string(msg::kStreamTooLong), "the sequence does not fit the player file"},
           {string(msg::kCompressionError), "the repeat compression failed"},
           {string(msg::kMemoryError), "no memory for the DDD file or its conversion"},
           {string(msg::kCreateError), "an output file cannot be written: the old set of four files stays as it was"},
           {string(msg::kMmlTrackDataTooLarge) + "N",
            "a warning on standard error: the MML text cannot fit the driver (likewise the compiler's limit)"}},
      .examples = {{"Zn_Converter --title \"My Song\" --name SONG song.ddd",
                    "Convert song.ddd into SONG.ZN, MIDI_ZN3.ZNP, SONG_mgsdrv.txt and SONG_mgsdrv2.txt in the "
                    "current folder:"},
                   {"Zn_Converter --drums my-kit --compress --output-dir out song.ddd",
                    "Use the drum files of my-kit, compress the sequence and write into out:"}},
      .see_also = {"Zn_Converter_preparation(1)", "Zn_Player(1)"}};
  return manual;
}

}  // namespace zn::app
