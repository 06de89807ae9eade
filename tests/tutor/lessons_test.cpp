// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped lessons can all be typed, and the lesson reader never hands
// the course an item that no answer could match.
#include <unistd.h>
#include "platform/cp1252.h"
#include "tutor/tutor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Everything a Brazilian ABNT2 keyboard gives: its keys with and without
// Shift and AltGr, and the letters its dead keys (´ ` ^ ~ ¨) make.
std::set<uint8_t> Abnt2Characters() {
  // W turns the literal into the code page of the lessons, where each character is one byte, so
  // the set can be asked byte by byte.
  std::string keys = W(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "
      "'\"!@#$%&*()-_=+[{]}çÇ~^´`¨;:/?\\|,<.>¹²³£¢¬§ªº°"
      "áéíóúÁÉÍÓÚàèìòùÀÈÌÒÙâêîôûÂÊÎÔÛãõñÃÕÑäëïöüÿÄËÏÖÜ");
  // Stored unsigned, accented letters keep their values above 127: ç is 231, not a negative char.
  return std::set<uint8_t>(keys.begin(), keys.end());
}

// A yardstick independent of the lesson reader: it splits at LF and drops CR, but trims nothing,
// cuts nothing and does not stop at Ctrl+Z.
std::vector<std::string> RawLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::string cur;
  for (char c : all) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur.push_back(c);
    }
  }
  // Keeps a last line that has no line end, while a final LF adds no empty line: "um\ndois" gives
  // two lines, "um\n" one.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// Takes a lesson through open, read to the end and close. A file that does not open gives the same
// empty list as an empty file.
std::vector<std::string> ReadAll(const std::string& path) {
  TLessonFile file;
  file.name = path;
  std::vector<std::string> items;
  if (!OpenLesson(file)) return items;
  while (!LessonAtEnd(file)) items.push_back(ReadLessonItem(file));
  CloseLesson(file);
  return items;
}

TEST(Lessons, EveryShippedLineCanBeTypedIntoTheAnswerField) {
  const std::set<uint8_t> typeable = Abnt2Characters();
  // An answer starting at column 1 is shown in columns 1..78.
  const size_t fieldWidth = 78;
  for (int n = 1; n <= 5; ++n) {
    std::string path = std::string(TECLORA_SOURCE_DIR) + "/data/DIGITA" + std::to_string(n) + ".DAT";
    SCOPED_TRACE(path);
    std::vector<std::string> raw = RawLines(path);
    std::vector<std::string> items = ReadAll(path);
    // Also catches a lesson that did not open, since ReadAll would then return no items.
    ASSERT_GE(items.size(), 20u);
    ASSERT_LE(items.size(), 40u);
    // Read as written: the reader had nothing to trim or cut.
    EXPECT_EQ(items, raw);
    for (const std::string& item : items) {
      SCOPED_TRACE(cp1252::ToUtf8(item));
      EXPECT_FALSE(item.empty());
      EXPECT_LE(item.size(), fieldWidth);
      EXPECT_NE(item.back(), ' ');
      EXPECT_NE(item.front(), ' ');
      for (char c : item) EXPECT_TRUE(typeable.count(static_cast<uint8_t>(c))) << "char " << int(uint8_t(c));
    }
  }
}

TEST(Lessons, ShippedLessonsAreBesideTheProgram) {
  for (int n = 1; n <= 5; ++n) {
    std::string name = "DIGITA" + std::to_string(n) + ".DAT";
    EXPECT_EQ(ReadAll(std::string(TECLORA_BUILD_DIR) + "/" + name),
              ReadAll(std::string(TECLORA_SOURCE_DIR) + "/data/" + name))
        << name;
  }
}

class LessonReader : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time from writing to each other's file.
  std::string path_ = ::testing::TempDir() + "/lesson_reader_test-" + std::to_string(getpid()) + ".dat";
  // Binary mode keeps CR, LF and Ctrl+Z exactly as given. The stream is a temporary, closed at the
  // end of the statement, so the bytes are in the file before the reader opens it.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(LessonReader, LineEndsEmptyLinesAndCtrlZ) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;
  };
  // Kept as a string of its own because a hex escape takes in every hex digit after it: in "\x1ac"
  // the c would become part of the number.
  const std::string z(1, '\x1a');
  // CR, LF and CR LF each count as one line end. Text before a Ctrl+Z is still an item, but a
  // Ctrl+Z at the start of a line adds no empty one.
  const Case cases[] = {
      {"crlf", "um\r\ndois\r\n", {"um", "dois"}},
      {"lf", "um\ndois", {"um", "dois"}},
      {"cr", "um\rdois\r", {"um", "dois"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"empty file", "", {}},
      {"ctrl-z ends the lesson", "a\r\nb" + z + "c\r\nd\r\n", {"a", "b"}},
      {"ctrl-z at a line start", "a\r\n" + z + "b\r\n", {"a"}},
      {"leading blanks kept", "  a b\r\n", {"  a b"}},
      {"accents kept", W("ação\r\n"), {W("ação")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    EXPECT_EQ(ReadAll(path_), c.items);
  }
}

TEST_F(LessonReader, ItemsAnAnswerCouldNeverMatchAreMended) {
  const std::string long300(300, 'x');
  // 261 bytes: the cut at 255 leaves 250 letters and 5 blanks. Trimming before the cut would
  // remove nothing, because the z ends the line.
  std::string blanksAt255 = std::string(250, 'y') + std::string(10, ' ') + "z";
  Write("casa   \r\n" + long300 + "\r\n" + blanksAt255 + "\r\n   \r\nfim\r\n");
  std::vector<std::string> items = ReadAll(path_);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], "casa");
  EXPECT_EQ(items[1], std::string(255, 'x'));
  // Cut to 255 first, then the blanks the cut left at the end go too.
  EXPECT_EQ(items[2], std::string(250, 'y'));
  // A line of blanks becomes an empty item rather than being skipped, so five lines still give
  // five items.
  EXPECT_EQ(items[3], "");
  EXPECT_EQ(items[4], "fim");
}

TEST_F(LessonReader, MissingFileDoesNotOpen) {
  TLessonFile file;
  file.name = path_ + ".missing";
  EXPECT_FALSE(OpenLesson(file));
}

TEST_F(LessonReader, ReopeningStartsFromTheFirstLine) {
  Write("um\r\ndois\r\n");
  TLessonFile file;
  file.name = path_;
  ASSERT_TRUE(OpenLesson(file));
  EXPECT_EQ(ReadLessonItem(file), "um");
  CloseLesson(file);
  // Only one of the two lines was read before the close, so the same TLessonFile must drop its old
  // position when opened again.
  ASSERT_TRUE(OpenLesson(file));
  EXPECT_EQ(ReadLessonItem(file), "um");
  CloseLesson(file);
}

}  // namespace
