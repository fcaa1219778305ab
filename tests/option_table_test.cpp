// The option tables' range checks: the shared cases of typed values through each program's checks,
// and the accepted values in words for the help.
#include <gtest/gtest.h>

#include "common/messages.h"
#include "convert/convert_options.h"
#include "prepare/prepare_options.h"
#include "support/option_cases.h"
#include "support/results.h"

namespace zn {
namespace {

using convert::ConvertOptions;
using prepare::PrepareOptions;

TEST(OptionTable, AcceptedAndRefusedValuesInWords) {
  struct Case { NumberRange range; std::string_view accepted, refused; };
  const Case cases[] = {
      {{0, 300, "m"}, "0 to 300", "outside 0 to 300"},
      {{.highest = 1000, .message = "m"}, "at most 1000", "1001 or more"},
      {{.lowest = 1, .message = "m"}, "at least 1", "0 or less"},
      {{.highest = 3599, .message = "m", .zero_message = "z"}, "not 0, at most 3599", "0, or 3600 or more"},
      {{.message = "m", .zero_message = "z"}, "not 0", "0"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(range_text(c.range), c.accepted) << c.accepted;
    EXPECT_EQ(refused_text(c.range), c.refused) << c.accepted;
  }

  const auto& pcm_drums = row_of(prepare::prepare_numbers(), &PrepareOptions::pcm_drums);
  EXPECT_EQ(help_text(pcm_drums), "\"PCM drums\": PCM drum channels, 0 to 8 (taken as 0 while \"FM drum\" is on)");
}

TEST(PrepareNumbers, SharedCases) {
  for (const test::OptionCase& c : test::prepare_option_cases()) {
    const PrepareOptions options = test::options_of(c, prepare::prepare_numbers(), prepare::prepare_switches());
    EXPECT_EQ(test::message_of(prepare::check_numbers(options)), c.message) << c.flag << ' ' << c.typed << ' ' << c.with;
  }
  // The first row out of range is the one reported.
  PrepareOptions options;
  options.fm_volume = 301;
  options.scc_priority = 100;
  EXPECT_EQ(test::message_of(prepare::check_numbers(options)), msg::kFmVolumeOverflow);
  options.melody_volume = -1;
  EXPECT_EQ(test::message_of(prepare::check_numbers(options)), msg::kMelodyVolumeOverflow);
}

// Master Volume and Volume Coefficient are checked with the names, the times once the song is read.
std::string convert_check(const ConvertOptions& typed) {
  const Result<ConvertOptions> checked = convert::validate_options(typed);
  if (!checked.ok()) return checked.message();
  const Completion times = convert::check_song_times(checked.value());
  return times.ok() ? std::string() : times.message();
}

TEST(ConvertNumbers, SharedCases) {
  for (const test::OptionCase& c : test::convert_option_cases()) {
    ConvertOptions options = test::options_of(c, convert::convert_numbers(), convert::convert_switches());
    options.music_name = "SONG";
    EXPECT_EQ(convert_check(options), c.message) << c.flag << ' ' << c.typed;
  }
  ConvertOptions options;
  options.music_name = "SONG";
  options.play_time = 0;
  options.release_time = 0;
  EXPECT_EQ(convert_check(options), msg::kPlayTimeZero);
  options.volume_coefficient = 256;
  EXPECT_EQ(convert_check(options), msg::kVolumeCoefficientRange);
}

// Every number of a table has cases on both sides of its range, and every case names a number.
template <class Options>
void expect_both_sides(std::span<const NumberOption<Options>> rows, std::span<const test::OptionCase> cases) {
  for (const auto& row : rows) {
    bool accepted = false;
    bool refused = false;
    for (const test::OptionCase& c : cases) {
      if (c.flag != row.flag) continue;
      (c.message.empty() ? accepted : refused) = true;
    }
    EXPECT_TRUE(accepted && refused) << row.flag;
  }
  for (const test::OptionCase& c : cases) EXPECT_NE(test::row_of_flag(rows, c.flag), nullptr) << c.flag;
}

TEST(OptionTable, SharedCasesCoverEveryNumber) {
  expect_both_sides(prepare::prepare_numbers(), test::prepare_option_cases());
  expect_both_sides(convert::convert_numbers(), test::convert_option_cases());
}

}  // namespace
}  // namespace zn
