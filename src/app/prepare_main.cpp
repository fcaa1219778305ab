// Zn_Converter_preparation: MIDI files in, one DDD file beside each out.
//
// Every control of the preparation dialog is an option here, with the dialog's default. The batch's
// closing message goes to standard output; the exit status is 0 for "終了しました : Ended", 1 for
// any other message and 2 for a command line that cannot be understood.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli_options.h"
#include "app/dialog_common.h"
#include "app/manuals.h"
#include "app/prepare_dialog.h"
#include "common/decimal_text.h"
#include "common/messages.h"
#include "prepare/batch.h"
#include "prepare/prepare_options.h"

namespace {

constexpr int kUsageError = 2;

// "1-9,11-16": MIDI channels 1 to 16 as numbers and ranges; an empty list turns every channel off.
std::optional<std::array<bool, 16>> parse_channel_list(const std::string& text) {
  std::array<bool, 16> on{};
  std::size_t pos = 0;
  auto number = [&](int& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
      value = value * 10 + (text[pos++] - '0');
    return pos > start && value >= 1 && value <= 16;
  };
  while (pos < text.size()) {
    int first = 0;
    if (!number(first)) return std::nullopt;
    int last = first;
    if (pos < text.size() && text[pos] == '-') {
      ++pos;
      if (!number(last) || last < first) return std::nullopt;
    }
    for (int c = first; c <= last; ++c) on[c - 1] = true;
    if (pos < text.size()) {
      if (text[pos] != ',' || pos + 1 == text.size()) return std::nullopt;
      ++pos;
    }
  }
  return on;
}

}  // namespace

int main(int argc, char** argv) {
  zn::prepare::PrepareOptions options;
  std::vector<std::string> files;
  std::string channels = "1-16";

  CLI::App app{"Converts MIDI files into DDD files, one beside each MIDI file (song.mid -> song.ddd).\n"
               "A settings file beside a MIDI file (song.txt) is read when it exists.",
               "Zn_Converter_preparation"};
  app.footer("The closing message is printed on standard output. Exit status: 0 when it is \"終了しました : Ended\",\n"
             "1 for any other message, 2 for a command-line error.");
  app.add_option("files", files, "MIDI files (.mid), converted in the order given")->type_name("FILE.mid");

  zn::app::add_number_options(app, options, zn::prepare::prepare_numbers());
  app.add_option("--channels", channels,
                 "\"1\" to \"16\": MIDI channels to convert, numbers and ranges such as 1-9,11-16 "
                 "(\"All Ch On\" = 1-16, \"All Ch Off\" = empty)")
      ->capture_default_str();

  zn::app::add_switch_options(app, options, zn::prepare::prepare_switches());
  bool dialog = false;
  const CLI::Option* dialog_flag = app.add_flag(
      "--dialog", dialog, "open the dialog with the files in its list, as if dropped on it (no other option)");
  zn::app::add_common_options(app, zn::app::preparation_manual());

  app.add_flag("--report", options.report,
               "\"Report\" on (default off): write song_report.txt beside each DDD file (song.mid -> "
               "song_report.txt): notes kept and lost per channel, and by cause");
  app.add_flag("--picture", options.picture,
               "write song_parts.png beside each DDD file: the part every channel plays on, frame by frame");
  app.add_option("--settings", options.settings_file,
                 "\"Preset\": a settings file read before each song's own settings file (for example "
                 "presets/gm.txt)")
      ->check(CLI::ExistingFile);
  std::string template_path;
  app.add_option("--write-settings", template_path,
                 "write a settings file with all sixteen sections and the values in force (the built-in "
                 "defaults, with --settings read over them), each value named in a comment; without MIDI "
                 "files nothing else is done");

  // Without arguments the program is the preparation dialog; without a display, it says how to use it.
  if (argc == 1) {
    if (zn::app::display_available()) return zn::app::run_preparation_dialog();
    std::cerr << app.help();
    return kUsageError;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << app.get_name() << ": " << e.what() << "\nRun with --help for the options.\n";
    return kUsageError;
  }
  if (dialog) {
    if (const zn::Completion request = zn::app::check_dialog_request(app, dialog_flag, zn::app::display_available());
        !request.ok()) {
      std::cerr << app.get_name() << ": " << request.message() << '\n';
      return kUsageError;
    }
    return zn::app::run_preparation_dialog(files);
  }
  const auto channel_boxes = parse_channel_list(channels);
  if (!channel_boxes) {
    std::cerr << app.get_name() << ": --channels: not a list of channels 1 to 16: " << channels
              << "\nRun with --help for the options.\n";
    return kUsageError;
  }
  options.channels = *channel_boxes;

  if (!template_path.empty()) {
    if (const zn::Completion written = zn::prepare::write_settings_template(template_path, options); !written.ok()) {
      std::cout << written.message() << '\n';
      return 1;
    }
    if (files.empty()) return 0;
  }

  const zn::prepare::BatchResult result = zn::prepare::run_batch(files, options);
  // Where the data of a refused file is wrong; the closing message stays as it is.
  if (!result.converted() && !result.outcome.where().empty())
    std::cerr << result.path << ": " << result.outcome.where() << '\n';
  std::cout << result.closing_message() << '\n';
  return result.converted() ? 0 : 1;
}
