#include "convert/convert_options.h"

#include <array>
#include <filesystem>
#include <initializer_list>

#include "common/hardware.h"
#include "common/messages.h"
#include "common/sjis.h"

namespace zn::convert {
namespace {

constexpr int kTitleCharacters = 32;
constexpr int kTitlePadding = 21;
constexpr std::size_t kNameBytes = 8;
constexpr char kFullWidthSpace[] = "\x81\x40";

// Full-width forms of the printable ASCII characters 0x20..0x7F (0x7F gives a space too), in UTF-8;
// turned into Shift-JIS once on first use.
constexpr std::string_view kFullWidthAscii =
    "　！”＃＄％＆’（）＊＋，－．／"
    "０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ"
    "ＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
    "‘ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏ"
    "ｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～　";

// Full-width forms of the half-width katakana 0xA1..0xDF, which Shift-JIS stores in one byte.
constexpr std::string_view kFullWidthKana =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

const std::string& ascii_table() {
  static const std::string table = utf8_to_sjis(kFullWidthAscii).value_or(std::string());
  return table;
}

const std::string& kana_table() {
  static const std::string table = utf8_to_sjis(kFullWidthKana).value_or(std::string());
  return table;
}

void append_character(std::string& out, const std::string& table, std::size_t index) {
  if (table.size() >= 2 * index + 2) {
    out.append(table, 2 * index, 2);
  } else {
    out.append(kFullWidthSpace);
  }
}

void upper_case_ascii(std::string& text) {
  // Only ASCII letters: the bytes of a multi-byte character are left as they are.
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// The names are bare file names in the output folder: a separator or a parent folder in one would
// write elsewhere. (Checked on the UTF-8 text, where a '\' byte is never part of another character.)
bool names_a_folder(std::string_view name) {
  return name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos;
}

}  // namespace

std::string make_title_text(std::string_view title_sjis) {
  std::string out;
  int produced = 0;
  std::size_t i = 0;
  while (i < title_sjis.size() && produced < kTitleCharacters) {
    const auto byte = static_cast<std::uint8_t>(title_sjis[i]);
    if (byte < 0x20) {
      out.append(kFullWidthSpace);
      i += 1;
    } else if (byte < 0x80) {
      append_character(out, ascii_table(), byte - 0x20);
      i += 1;
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      // A half-width katakana is one byte; pairing it with the next byte would garble both.
      append_character(out, kana_table(), byte - 0xA1);
      i += 1;
    } else if (i + 1 < title_sjis.size()) {
      out.append(title_sjis.substr(i, 2));
      i += 2;
    } else {
      // A lead byte with nothing after it is dropped.
      break;
    }
    ++produced;
  }
  for (int k = 0; k < kTitlePadding; ++k) out.append(kFullWidthSpace);
  return out;
}

namespace {

// Only the upper limits of the levels are checked, and the times refuse 0 besides: negative values pass.
const NumberOption<ConvertOptions> kNumbers[] = {
    {"Master Volume", "--master-volume", &ConvertOptions::master_volume, "\"Master Volume\", {range}",
     {.highest = 1000, .message = msg::kMasterVolumeRange}},
    {"Volume Coefficient", "--volume-coefficient", &ConvertOptions::volume_coefficient,
     "\"Volume Coefficient\", {range}", {.highest = 255, .message = msg::kVolumeCoefficientRange}},
    {"Music Play Time", "--play-time", &ConvertOptions::play_time, "\"Music Play Time\" in seconds, {range}",
     {.highest = hw::kPlayTimeLimitSeconds - 1, .message = msg::kPlayTime60, .zero_message = msg::kPlayTimeZero}},
    {"Release Time", "--release-time", &ConvertOptions::release_time, "\"Release Time\" in 1/60 s, {range}",
     {.highest = 10 * hw::kFramesPerSecond - 1, .message = msg::kReleaseTime10, .zero_message = msg::kReleaseTimeZero}},
};

// The first message of the fields' rows, in the order given.
Completion check_fields(const ConvertOptions& options, std::initializer_list<std::int32_t ConvertOptions::*> fields) {
  for (const auto field : fields)
    if (Completion checked = check_range(row_of(convert_numbers(), field), options); !checked.ok()) return checked;
  return {};
}

const SwitchOption<ConvertOptions> kSwitches[] = {
    {"Error Skip", "--error-skip", &ConvertOptions::error_skip, "\"Error Skip\": convert despite unbalanced FM notes"},
    {"Fluctuation", "--no-fluctuation", &ConvertOptions::fluctuation, "clear \"Fluctuation\" (the pitch envelopes)"},
    {"Vol Fluctuation", "--vol-fluctuation", &ConvertOptions::vol_fluctuation,
     "\"Vol Fluctuation\": play the tone envelopes' volumes unsmoothed"},
    {"Data Compression", "--compress", &ConvertOptions::compress,
     "\"Data Compression\": repeat compression of the sequence"},
};

}  // namespace

std::span<const NumberOption<ConvertOptions>> convert_numbers() { return kNumbers; }
std::span<const SwitchOption<ConvertOptions>> convert_switches() { return kSwitches; }

Result<ConvertOptions> validate_options(ConvertOptions options) {
  const std::size_t music_bytes = sjis_length(options.music_name);
  if (music_bytes == 0) return Failure{std::string(msg::kEnterMusicName)};
  if (music_bytes > kNameBytes) return Failure{std::string(msg::kMusicNameTooLong)};
  if (names_a_folder(options.music_name)) return Failure{std::string(msg::kNameHoldsFolder)};
  if (sjis_length(options.pcm_set_name) > kNameBytes) return Failure{std::string(msg::kPcmNameTooLong)};
  if (names_a_folder(options.pcm_set_name)) return Failure{std::string(msg::kNameHoldsFolder)};
  if (options.pcm_set_name.empty()) options.pcm_set_name = options.music_name;
  upper_case_ascii(options.music_name);
  upper_case_ascii(options.pcm_set_name);
  if (const Completion levels = check_fields(options, {&ConvertOptions::master_volume, &ConvertOptions::volume_coefficient});
      !levels.ok())
    return levels.failure();
  return options;
}

Completion check_song_times(const ConvertOptions& options) {
  return check_fields(options, {&ConvertOptions::play_time, &ConvertOptions::release_time});
}

std::string music_name_from_path(std::string_view path) {
  while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (int removed = 0; removed < 4 && !name.empty(); ++removed) {
    // A UTF-8 character: its continuation bytes, then its lead byte.
    while (name.size() > 1 && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.remove_suffix(1);
    name.remove_suffix(1);
  }
  std::string upper(name);
  upper_case_ascii(upper);
  return upper;
}

Result<ConvertOptions> with_utf8_title(ConvertOptions options, std::string_view title_utf8) {
  const std::optional<std::string> title = utf8_to_sjis(title_utf8);
  if (!title) return Failure{std::string(msg::kTitleNotShiftJis)};
  if (!utf8_to_sjis(options.music_name) || !utf8_to_sjis(options.pcm_set_name)) {
    return Failure{std::string(msg::kNameNotShiftJis)};
  }
  options.title = *title;
  return options;
}

std::string default_drums_dir() {
  std::error_code error;
  return std::filesystem::is_directory("drums", error) ? "drums" : "";
}

}  // namespace zn::convert
