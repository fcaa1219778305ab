#include <gtest/gtest.h>

#include "common/messages.h"
#include "common/sjis.h"
#include "convert/convert_options.h"
#include "support/results.h"

namespace {

using zn::convert::ConvertOptions;
using zn::convert::make_title_text;
using zn::convert::validate_options;

std::string sjis(std::string_view utf8) { return zn::utf8_to_sjis(utf8).value(); }

std::string spaces(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "　";
  return s;
}

// The title text read back as UTF-8.
std::string title(std::string_view title_sjis) { return zn::sjis_to_utf8(make_title_text(title_sjis)).value(); }

TEST(ShiftJis, ConvertsAndRefuses) {
  EXPECT_EQ(sjis("abc"), "abc");
  EXPECT_EQ(sjis("曲"), "\x8b\xc8");
  EXPECT_EQ(sjis("ｱ"), "\xb1");
  EXPECT_FALSE(zn::utf8_to_sjis("😀"));
  EXPECT_FALSE(zn::utf8_to_sjis("\xff"));  // not UTF-8
  EXPECT_EQ(zn::sjis_length("音楽デー"), 8u);
}

TEST(TitleText, FullWidthCharacters) {
  struct Case { std::string in; std::string out; };
  const Case cases[] = {
      {"abc", "ａｂｃ"},
      {"", ""},
      {"\\~", "￥～"},
      {"A-Z 0?", "Ａ－Ｚ　０？"},
      {"\t\x7f", "　　"},                      // control characters and DEL give spaces
      {sjis("曲名"), "曲名"},                   // double-byte characters are copied
      {sjis("ｶﾞ"), "カ゛"},                      // half-width katakana become full width
      {sjis("曲") + "\x8b", "曲"},              // a lone lead byte at the end is dropped
      {std::string(40, 'x'), std::string()},   // cut to 32 characters (filled in below)
  };
  for (const auto& c : cases) {
    std::string expected = c.out;
    if (c.in.size() == 40) {
      for (int i = 0; i < 32; ++i) expected += "ｘ";
    }
    EXPECT_EQ(title(c.in), expected + spaces(21)) << c.in;
  }
  // Every character is two bytes: 32 characters and the padding make 106 bytes.
  EXPECT_EQ(make_title_text(std::string(40, 'x')).size(), 106u);
  EXPECT_EQ(make_title_text("abc").substr(0, 6), "\x82\x81\x82\x82\x82\x83");
}

TEST(ValidateOptions, MessagesInOrder) {
  struct Case { std::string music, pcm; std::int32_t master, coefficient; std::string_view message; };
  const Case cases[] = {
      {"", "MIDI_ZN3", 375, 0, zn::msg::kEnterMusicName},
      {"", "123456789", 2000, 300, zn::msg::kEnterMusicName},  // the File Name is checked first
      {"12345678", "MIDI_ZN3", 375, 0, ""},
      {"123456789", "MIDI_ZN3", 375, 0, zn::msg::kMusicNameTooLong},
      {"音楽デー", "MIDI_ZN3", 375, 0, ""},                     // four double-byte characters: 8 bytes
      {"音楽データ", "MIDI_ZN3", 375, 0, zn::msg::kMusicNameTooLong},
      {"abcdefg曲", "MIDI_ZN3", 375, 0, zn::msg::kMusicNameTooLong},
      {"SONG", "123456789", 2000, 300, zn::msg::kPcmNameTooLong},
      // Bare file names only: a separator or a parent folder would write outside the output folder.
      {"../B", "MIDI_ZN3", 375, 0, zn::msg::kNameHoldsFolder},
      {"a/b", "MIDI_ZN3", 375, 0, zn::msg::kNameHoldsFolder},
      {"a\\b", "123456789", 375, 0, zn::msg::kNameHoldsFolder},  // before the PCM name's length
      {"..", "MIDI_ZN3", 375, 0, zn::msg::kNameHoldsFolder},
      {"SONG", "../K", 375, 0, zn::msg::kNameHoldsFolder},
      {"SONG", "..\\K", 2000, 0, zn::msg::kNameHoldsFolder},
      {"SONG", "/", 375, 0, zn::msg::kNameHoldsFolder},
      {"ソ.x", "表.", 375, 0, ""},  // Shift-JIS puts 0x5C in both; their UTF-8 has none
      // The numbers after the names, Master Volume first (each alone: the shared option cases).
      {"SONG", "", 1001, 256, zn::msg::kMasterVolumeRange},
  };
  for (const auto& c : cases) {
    ConvertOptions options;
    options.music_name = c.music;
    options.pcm_set_name = c.pcm;
    options.master_volume = c.master;
    options.volume_coefficient = c.coefficient;
    EXPECT_EQ(zn::test::message_of(validate_options(options)), c.message) << c.music << " " << c.pcm << " " << c.master;
  }
}

TEST(ValidateOptions, NamesAreUpperCasedAndAnEmptyPcmNameTakesTheFileName) {
  ConvertOptions typed;
  typed.music_name = "song曲";
  typed.pcm_set_name = "";
  ConvertOptions checked = zn::test::value_of(validate_options(typed));
  EXPECT_EQ(checked.music_name, "SONG曲");
  EXPECT_EQ(checked.pcm_set_name, "SONG曲");
  EXPECT_EQ(typed.music_name, "song曲");  // what was typed stays as it was

  typed.music_name = "tune";
  typed.pcm_set_name = "kit_a";
  checked = zn::test::value_of(validate_options(typed));
  EXPECT_EQ(checked.pcm_set_name, "KIT_A");
}

}  // namespace
