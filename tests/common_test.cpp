#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/ddd_format.h"
#include "common/ddd_records.h"
#include "common/decimal_text.h"
#include "common/file_io.h"
#include "common/messages.h"
#include "support/results.h"

namespace {

TEST(DecimalText, ReadsLikeAnEditBox) {
  struct Case { const char* text; std::int32_t value; };
  const Case cases[] = {{"375", 375},   {"  42", 42},  {"-5", -5},   {"+7x", 7},  {"1.5", 1},
                        {"", 0},        {"abc", 0},    {"- 3", 0},   {"\t9", 9},  {"0300", 300},
                        {"99999999999", 2147483647},   {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(zn::read_decimal(c.text), c.value) << c.text;
}

TEST(FileIo, ReadsWritesAndReportsFailures) {
  const auto dir = std::filesystem::temp_directory_path() / "zn_common_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.bin").string();

  EXPECT_EQ(zn::test::message_of(zn::read_whole_file(path)), zn::msg::kFileNotFound);
  EXPECT_EQ(zn::test::message_of(zn::read_whole_file(dir.string())), zn::msg::kCannotOpen);

  const std::vector<std::uint8_t> bytes{1, 2, 3, 0xFE};
  ASSERT_EQ(zn::test::message_of(zn::write_whole_file(path, bytes)), "");
  EXPECT_EQ(zn::test::value_of(zn::read_whole_file(path)), bytes);

  // A failed write leaves the earlier file whole and no temporary behind.
  EXPECT_EQ(zn::test::message_of(zn::write_whole_file((dir / "missing" / "b.bin").string(), bytes)),
            zn::msg::kCreateError);
  ASSERT_EQ(zn::test::message_of(zn::write_whole_file(path, std::string_view("xy"))), "");
  EXPECT_EQ(zn::test::value_of(zn::read_whole_file(path)), (std::vector<std::uint8_t>{'x', 'y'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

TEST(FileIo, RefusesWhatIsNotARegularFileWithoutWaiting) {
  ::alarm(20);  // a read that waits for a FIFO's writer ends the test program instead of hanging it
  const auto dir = std::filesystem::temp_directory_path() / "zn_common_fifo_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(zn::test::message_of(zn::read_whole_file(fifo)), zn::msg::kCannotOpen);
  EXPECT_EQ(zn::test::message_of(zn::read_whole_file("/dev/zero")), zn::msg::kCannotOpen);
  std::filesystem::remove_all(dir);
  ::alarm(0);
}

TEST(DddFormat, HeaderAndMasks) {
  zn::ddd::Header header;
  const auto bytes = zn::ddd::encode_header(header);
  const std::array<std::uint8_t, 14> expected{0xFB, 0x00, 0x80, 0x07, 0xFC, 0x20, 0x50,
                                              0xC0, 0x05, 0x05, 0x01, 0xFD, 0x01, 0x00};
  EXPECT_EQ(bytes, expected);
  const std::uint8_t masks[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
  for (int n = 0; n <= 8; ++n) EXPECT_EQ(zn::ddd::pcm_drum_mask(n), masks[n]) << n;
  EXPECT_EQ(zn::ddd::payload_length(0x01), 4);
  EXPECT_EQ(zn::ddd::payload_length(0x32), 2);
  EXPECT_EQ(zn::ddd::payload_length(0x88), 1);
  EXPECT_EQ(zn::ddd::payload_length(0xC7), 3);
  EXPECT_EQ(zn::ddd::payload_length(0xFC), 6);
  EXPECT_EQ(zn::ddd::payload_length(0x55), 1);
}

// What the writer writes, the reader reads back record by record; a file cut short, or without its
// end byte, is told apart from a whole one, and nothing after the end byte is read.
TEST(DddFormat, RecordsReadBackAsWritten) {
  using zn::ddd::Record;
  zn::ddd::RecordWriter writer;
  writer.fm_note_on(2, 5, 60, 200).bend(zn::ddd::kPartPsg, 1, 12, 16383).end_frame().pcm_drum(7, 3, 90, 128);
  std::vector<std::uint8_t> bytes = writer.finish();
  bytes.push_back(zn::ddd::kFmNoteOn);  // after the end byte: never read

  auto codes_of = [](std::span<const std::uint8_t> data, bool& whole, std::size_t& end) {
    std::vector<std::vector<std::uint8_t>> records;
    zn::ddd::RecordReader reader(data);
    for (Record r; reader.next(r);) {
      records.push_back({r.code});
      records.back().insert(records.back().end(), r.fields.begin(), r.fields.end());
    }
    whole = reader.found_end_of_data();
    end = reader.position();
    return records;
  };
  bool whole = false;
  std::size_t end = 0;
  const auto records = codes_of(bytes, whole, end);
  EXPECT_TRUE(whole);
  EXPECT_EQ(end, bytes.size() - 1);
  ASSERT_EQ(records.size(), 3u + 4 + 240);  // three header marks, four records (one a frame end), the trailer
  EXPECT_EQ(records[3], (std::vector<std::uint8_t>{0x41, 2, 5, 60, 200}));
  EXPECT_EQ(records[4], (std::vector<std::uint8_t>{0x22, 1, 12, 0x7F, 0x7F}));
  EXPECT_EQ(records[5], (std::vector<std::uint8_t>{0xFF}));
  EXPECT_EQ(records[6], (std::vector<std::uint8_t>{0xC7, 3, 90, 128}));

  // Cut inside the last record of the first frame, and cut right after a whole record.
  codes_of(std::span(bytes).first(zn::ddd::kHeaderSize + 7), whole, end);
  EXPECT_FALSE(whole);
  codes_of(std::span(bytes).first(bytes.size() - 2), whole, end);
  EXPECT_FALSE(whole);
}

}  // namespace
