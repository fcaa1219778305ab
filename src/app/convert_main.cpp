// Zn_Converter: one DDD file in; the player files (.ZNP, .ZN) and the two MML texts out.
//
// Every control of the converter dialog is an option here, with the dialog's default. The closing
// message goes to standard output, warnings to standard error; the exit status is 0 for the song
// length ("N秒 (second)"), 1 for any other message and 2 for a command line that cannot be understood.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "app/cli_options.h"
#include "app/convert_dialog.h"
#include "app/dialog_common.h"
#include "app/manuals.h"
#include "convert/convert_driver.h"

namespace {

constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  zn::convert::ConvertOptions options;
  std::string title;
  std::string name;
  std::string drums;

  CLI::App app{"Converts one DDD file into the MSX player files (PCM_SET.ZNP, NAME.ZN) and two MGSDRV MML\n"
               "texts (NAME_mgsdrv.txt, NAME_mgsdrv2.txt).",
               "Zn_Converter"};
  app.footer("The closing message is printed on standard output, warnings on standard error. Exit status: 0 for\n"
             "the song length \"N秒 (second)\", 1 for any other message, 2 for a command-line error.");
  // Required unless --dialog: checked after the parse.
  app.add_option("ddd", options.ddd_path, "the DDD file")->type_name("FILE.ddd");
  app.add_option("--title", title, "\"Title Name\" (UTF-8; stored in full-width Shift-JIS, at most 32 characters)");
  app.add_option("--name", name,
                 "\"File Name\": base name of the output files, 1 to 8 bytes in Shift-JIS (default: the DDD "
                 "file's name without \".ddd\", upper-cased)");
  app.add_option("--pcm-set", options.pcm_set_name,
                 "\"PCM Drums\": base name of the .ZNP file, 0 to 8 bytes (empty: the File Name)")
      ->capture_default_str();
  zn::app::add_number_options(app, options, zn::convert::convert_numbers());
  zn::app::add_switch_options(app, options, zn::convert::convert_switches());
  app.add_option("--drums", drums,
                 "folder of the 14 drum files NAME.dat (default: \"drums\" in the current folder when it "
                 "exists, else the built-in kit)")
      ->type_name("DIR");
  app.add_option("--output-dir", options.output_dir, "folder for the output files")
      ->type_name("DIR")
      ->capture_default_str();
  app.add_flag("--wav", options.write_wav,
               "also write NAME.wav: the song as the MSX player plays it (16-bit mono, 44,100 Hz), as Zn_Player "
               "renders it");
  bool dialog = false;
  const CLI::Option* dialog_flag = app.add_flag(
      "--dialog", dialog, "open the dialog with the DDD file in its \"DDD File\" field (no other option)");
  zn::app::add_common_options(app, zn::app::converter_manual());

  // Without arguments the program is the converter dialog; without a display, it says how to use it.
  if (argc == 1) {
    if (zn::app::display_available()) return zn::app::run_converter_dialog();
    std::cerr << app.help();
    return kUsageError;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsageError;
  }
  if (dialog) {
    if (const zn::Completion request = zn::app::check_dialog_request(app, dialog_flag, zn::app::display_available());
        !request.ok()) {
      std::cerr << app.get_name() << ": " << request.message() << '\n';
      return kUsageError;
    }
    return zn::app::run_converter_dialog(options.ddd_path);
  }
  if (app.count("ddd") == 0) {
    app.exit(CLI::RequiredError("ddd"));
    return kUsageError;
  }

  options.music_name = app.count("--name") > 0 ? name : zn::convert::music_name_from_path(options.ddd_path);
  zn::Result<zn::convert::ConvertOptions> titled = zn::convert::with_utf8_title(options, title);
  if (!titled.ok()) {
    std::cerr << "--title, --name, --pcm-set: " << titled.message() << '\n';
    return kUsageError;
  }
  options = std::move(titled).value();
  options.drums_dir = app.count("--drums") > 0 ? drums : zn::convert::default_drums_dir();

  const auto result = zn::convert::run_convert(options);
  for (const auto& warning : result.warnings) std::cerr << warning << '\n';
  std::cout << result.closing_message() << '\n';
  return result.success() ? 0 : 1;
}
