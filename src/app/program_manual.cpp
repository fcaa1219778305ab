#include "app/program_manual.h"

#include "app/bash_completion.h"
#include "app/man_page.h"
#include "common/file_io.h"

namespace zn::app {
namespace {

// Writes a file the build asked for and ends the parse as --help does (exit 0); a file that cannot
// be written fails the build step.
void write_build_file(const std::string& path, const std::string& text) {
  if (const Completion written = write_whole_file(path, text); !written.ok())
    throw CLI::FileError(path + ": " + written.message());
  throw CLI::Success();
}

}  // namespace

const char* program_version() { return ZN_VERSION; }

void add_common_options(CLI::App& app, const ProgramManual& manual) {
  app.set_version_flag("--version", manual.name + " " + program_version(), "print the version and exit");
  app.add_option_function<std::string>(
         "--write-man-page",
         [&app, &manual](const std::string& path) { write_build_file(path, man_page(app, manual, program_version())); },
         "write the manual page")
      ->group("");
  app.add_option_function<std::string>(
         "--write-bash-completion",
         [&app](const std::string& path) { write_build_file(path, bash_completion(app)); },
         "write the bash completion script")
      ->group("");
}

Completion check_dialog_request(const CLI::App& app, const CLI::Option* dialog_flag, bool display_available) {
  for (const CLI::Option* option : app.get_options()) {
    if (option != dialog_flag && !option->get_positional() && option->count() > 0)
      return Failure{"--dialog takes files only, not " + option->get_name()};
  }
  if (!display_available) return Failure{"--dialog: no display to open the dialog on"};
  return {};
}

}  // namespace zn::app
