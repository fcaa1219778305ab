// Zn_Converter_preparation: MIDI files in, one DDD file beside each out.
#include <iostream>

#include "prepare/batch.h"

int main(int argc, char** argv) {
  std::vector<std::string> files(argv + 1, argv + argc);
  const std::string message = zn::prepare::run_batch(files, {});
  std::cout << message << '\n';
  return message == "終了しました : Ended" ? 0 : 1;
}
