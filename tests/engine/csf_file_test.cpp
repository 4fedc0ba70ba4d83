/*
 * Checks the CSF string table reader against bytes made by writeCsf. The tests build a small
 * document, turn it into bytes, in places overwrite or cut them at computed offsets, and pass the
 * result to CsfFile::read. Two kinds of failure are kept apart: data that is not a CSF file
 * throws, while damage behind the header ends the read, leaves an error message and keeps the
 * labels read before it. Names are looked up in upper case, as the reader stores them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "base/log.h"
#include "data/strings/csf_file.h"
#include "gamegen/writers/csf_writer.h"

using kestrum::data::strings::CsfFile;
using kestrum::data::strings::CsfFormatError;
using kestrum::data::strings::CsfMessage;
using kestrum::gamegen::CsfDocument;
using kestrum::gamegen::csfDocument;
using kestrum::gamegen::CsfLabel;
using kestrum::gamegen::CsfString;
using kestrum::gamegen::writeCsf;

namespace {

// The marker for an absent label differs from an empty text, so a label kept without text ("Multi"
// below) can be told from one that was dropped.
std::string text(const CsfFile& file, const std::string& upperName) {
  const auto* found = file.find(upperName);
  return found ? *found : "<missing>";
}

bool hasMessage(const CsfFile& file, CsfMessage::Level level, const std::string& fragment) {
  for (const auto& m : file.messages()) {
    if (m.level == level && m.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(CsfFile, ReadsWhatTheWriterWrote) {
  CsfDocument doc;
  doc.language = 2;
  // std::nullopt writes no extra value, a string writes its length and bytes. The last label
  // repeats the first in another case, so five labels go in and four come out. The text of "Zh"
  // ends in a character of four UTF-8 bytes, which needs a surrogate pair in UTF-16.
  doc.labels = {
      CsfLabel{"GUI:LoadingEx", {CsfString{"Loading...", std::nullopt}}},
      // A label with an extra value, then one with several strings, then
      // more labels: the reader must land on each of them.
      CsfLabel{"Name:Para", {CsfString{"Paratroopers", std::string("para.wav")}}},
      CsfLabel{"Multi", {CsfString{"one", std::nullopt}, CsfString{"two", std::string("x")}, CsfString{"3", {}}}},
      CsfLabel{"Zh", {CsfString{"\xE5\xBC\x80\xE5\x9C\xBA \xF0\x9F\x98\x80", std::nullopt}}},
      CsfLabel{"gui:loadingex", {CsfString{"Later wins", std::nullopt}}},
  };
  const auto bytes = writeCsf(doc);
  kestrum::LogCapture log;
  const auto file = CsfFile::read(bytes);

  EXPECT_EQ(file.language(), 2);
  EXPECT_EQ(file.getIsoLocale(), "de-DE");
  EXPECT_EQ(text(file, "NAME:PARA"), "Paratroopers");
  // Empty, not "<missing>": the label is kept, but none of its three strings is taken as its text.
  EXPECT_EQ(text(file, "MULTI"), "");
  EXPECT_TRUE(hasMessage(file, CsfMessage::Level::Warning, "Label 'Multi' has 3 pairs (expected 1)"));
  EXPECT_EQ(text(file, "ZH"), "\xE5\xBC\x80\xE5\x9C\xBA \xF0\x9F\x98\x80");
  EXPECT_EQ(text(file, "GUI:LOADINGEX"), "Later wins");
  ASSERT_EQ(file.data().size(), 4u);
  EXPECT_EQ(file.data().front().first, "GUI:LOADINGEX");  // replaced in place
  for (const auto& m : file.messages()) EXPECT_EQ(m.level, CsfMessage::Level::Warning) << m.text;
}

TEST(CsfFile, TextBytesAreComplemented) {
  // 0xBE 0xFF is "A" (0x41 0x00) complemented.
  std::vector<std::uint8_t> bytes = writeCsf(csfDocument(0, {{"X", "?"}}));
  // The text ends the file and "?" is one UTF-16 unit, so the last two bytes are that unit, low
  // byte first. The stored length stays right.
  bytes[bytes.size() - 2] = 0xBE;
  bytes[bytes.size() - 1] = 0xFF;
  EXPECT_EQ(text(CsfFile::read(bytes), "X"), "A");
}

TEST(CsfFile, UnpairedSurrogatesInATextBecomeReplacementCharacters) {
  // Units D800 'A' DC00, complemented: a lone high surrogate, a letter, a lone low one.
  std::vector<std::uint8_t> bytes = writeCsf(csfDocument(0, {{"X", "???"}}));
  const std::uint8_t units[] = {0xFF, 0x27, 0xBE, 0xFF, 0xFF, 0x23};
  std::copy(std::begin(units), std::end(units), bytes.end() - 6);
  EXPECT_EQ(text(CsfFile::read(bytes), "X"),
            "\xEF\xBF\xBD"
            "A"
            "\xEF\xBF\xBD");
}

TEST(CsfFile, LanguageIsDetectedFromTheIntroThemeWhenUnset) {
  struct Case {
    std::int32_t language;
    const char* intro;
    std::int32_t expected;
  };
  // Languages 0 and 9 give way to the title, which can even turn 9 into 0. Without a title 9 stays
  // 9, and a definite language such as 3 is kept whatever the title says.
  const Case cases[] = {
      {0, "\xE9\x96\x8B\xE5\xA0\xB4", 101}, {9, "\xE5\xBC\x80\xE5\x9C\xBA", 100}, {9, "Intro", 0}, {9, nullptr, 9},
      {3, "\xE5\xBC\x80\xE5\x9C\xBA", 3},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> labels{{"Other", "x"}};
    if (c.intro) labels.emplace_back("Theme:Intro", c.intro);
    EXPECT_EQ(CsfFile::read(writeCsf(csfDocument(c.language, labels))).language(), c.expected)
        << c.language << " " << (c.intro ? c.intro : "(none)");
  }
  EXPECT_EQ(CsfFile::read(writeCsf(csfDocument(9, {}))).getIsoLocale(), std::nullopt);
}

TEST(CsfFile, RefusesWhatIsNotACsfFile) {
  const std::string html = "<!doctype html><html><head><title>Kestrum</title></head></html>";
  const std::vector<std::uint8_t> page(html.begin(), html.end());
  EXPECT_THROW(CsfFile::read(page), CsfFormatError);
  // Six bytes, less than the 24 of the header. The page above is longer than a header, so its
  // length alone cannot rule it out.
  const std::vector<std::uint8_t> shortFile{0x20, 0x46, 0x53, 0x43, 3, 0};
  EXPECT_THROW(CsfFile::read(shortFile), CsfFormatError);
}

TEST(CsfFile, DamagedDataStopsTheReadAndKeepsEarlierLabels) {
  const auto good = writeCsf(csfDocument(0, {{"First", "kept"}, {"Second", "text of the second"}}));
  // The sum is 57, where the second label starts; "kept" takes two bytes a letter.
  const std::size_t firstEnd = 24 + 12 + 5 + 8 + 8;  // header, label head, name, string head, "kept"
  // Patches a copy, low byte first, so the cases stay independent. 0xFFFFFFFB reads back as the
  // signed value -5.
  auto patched = [&](std::size_t offset, std::uint32_t value) {
    auto bytes = good;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // Counted from firstEnd, the pair count is at +4, the name length at +8, the name at +12 and,
  // after the six letters of "Second", the text length at +22. File offset 8 holds the label
  // count. A name length of 900 is within the limit of 1024 and fails only because the data ends
  // sooner.
  const Case cases[] = {
      {"cut in the label magic",
       {good.begin(), good.begin() + firstEnd + 2},
       "Entry 1/2: Not enough data for LBL magic."},
      {"cut before the pair count", {good.begin(), good.begin() + firstEnd + 4}, "Not enough data for numPairs."},
      {"cut before the name length",
       {good.begin(), good.begin() + firstEnd + 8},
       "Not enough data for labelNameLength."},
      {"negative name length", patched(firstEnd + 8, 0xFFFFFFFB),
       "Invalid negative labelNameLength -5. Stopping parse."},
      {"name length above 1024", patched(firstEnd + 8, 1025),
       "labelNameLength 1025 is invalid or would read past EOF."},
      {"name past the end", patched(firstEnd + 8, 900), "labelNameLength 900 is invalid or would read past EOF. Pos: "},
      {"negative text length", patched(firstEnd + 12 + 6 + 4, 0x80000000), "Invalid negative string length"},
      {"text past the end", patched(firstEnd + 12 + 6 + 4, 500), "label 'Second' would read past EOF"},
      {"label count beyond the data", patched(8, 3), "Entry 2/3: Not enough data for LBL magic."},
  };
  for (const auto& c : cases) {
    kestrum::LogCapture log;
    const auto file = CsfFile::read(c.bytes);
    EXPECT_TRUE(log.contains(c.message)) << c.what;
    EXPECT_EQ(text(file, "FIRST"), "kept") << c.what;
    // Damage inside the second label drops it whole. In the last case both labels are complete
    // before the reader looks for a third.
    EXPECT_EQ(file.find("SECOND") != nullptr, std::string(c.what) == "label count beyond the data") << c.what;
    EXPECT_TRUE(hasMessage(file, CsfMessage::Level::Error, c.message)) << c.what;
  }
}

TEST(CsfFile, ExtraValuesAreSkippedAndAMissingFinalExtraLengthOnlyWarns) {
  CsfDocument doc;
  doc.labels = {CsfLabel{"A", {CsfString{"a", std::string("extra bytes")}}},
                CsfLabel{"B", {CsfString{"b", std::string()}}}};
  auto bytes = writeCsf(doc);
  EXPECT_EQ(text(CsfFile::read(bytes), "A"), "a");
  bytes.resize(bytes.size() - 4);  // the last string's extra length is missing
  kestrum::LogCapture log;
  const auto file = CsfFile::read(bytes);
  EXPECT_EQ(text(file, "B"), "b");
  EXPECT_TRUE(hasMessage(file, CsfMessage::Level::Warning, "Missing extra length of label 'B'"));

  auto badExtra = writeCsf(doc);
  // Offset 47 is the low byte of the extra length, which goes from 11 to 255. The label is dropped
  // although its text is intact.
  badExtra[24 + 12 + 1 + 8 + 2] = 0xFF;  // extra length of "A" far past the end
  const auto damaged = CsfFile::read(badExtra);
  EXPECT_EQ(damaged.find("A"), nullptr);
  EXPECT_TRUE(hasMessage(damaged, CsfMessage::Level::Error, "Extra length 255 of label 'A' would read past EOF"));
}
