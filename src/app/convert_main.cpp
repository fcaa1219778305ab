// Zn_Converter: one DDD file in; the player files and the two MML texts out.
#include <iostream>

#include "convert/convert_driver.h"

int main(int, char**) {
  const auto result = zn::convert::run_convert({});
  std::cout << result.message << '\n';
  return result.success ? 0 : 1;
}
