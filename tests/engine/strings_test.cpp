/*
 * Checks the string table and its formatter from the outside. Texts enter the table through
 * fromEntries, fromCsf or setValue, each on a layer, and come out through get, which picks one
 * winner per key, or explain, which also lists the texts that lost. A key with no text comes back
 * as itself with a logged message, and arguments that don't fit a text are appended to it. The
 * last test calls formatText directly, with one row for each placeholder rule.
 */
#include <gtest/gtest.h>

#include "base/log.h"
#include "data/strings/csf_file.h"
#include "data/strings/strings.h"
#include "data/strings/text_format.h"
#include "gamegen/writers/csf_writer.h"

using namespace kestrum;
using namespace kestrum::data::strings;

namespace {

std::vector<FormatArg> args(std::initializer_list<FormatArg> list) { return list; }

}  // namespace

TEST(Strings, LayersDecideTheWinnerAndKeysIgnoreCase) {
  Strings strings;
  // GUI:LoadingEx is also in the CSF file below and loses to it. The keys gui:ok and ts:only have
  // no CSF text, so they show the fallback layer answering.
  const std::vector<std::pair<std::string, std::string>> locale{
      {"GUI:LoadingEx", "Loading (locale)..."}, {"gui:ok", "OK"}, {"ts:only", "engine text"}};
  strings.fromEntries(locale, StringLayer::ApplicationFallback, {"res/locale/en-US.json", ""});
  const auto csf = CsfFile::read(kestrum::gamegen::writeCsf(
      kestrum::gamegen::csfDocument(0, {{"GUI:LoadingEx", "Loading..."}, {"Name:Para", "Paratroopers"}})));
  const auto merged = strings.fromCsf(csf, StringLayer::RetailBase, {"ra2.csf", "language.mix"});
  // Both CSF entries are added, but just Name:Para is a new key, since the locale already brought
  // GUI:LoadingEx.
  EXPECT_EQ(merged.added, 2u);
  EXPECT_EQ(merged.newKeys, 1u);

  EXPECT_EQ(strings.get("gui:loadingex"), "Loading...");  // the game's text wins over the locale's
  EXPECT_EQ(strings.get("name:para"), "Paratroopers");
  EXPECT_EQ(strings.get("TS:ONLY"), "engine text");
  EXPECT_TRUE(strings.has("Gui:Ok"));

  // Within a layer the later text wins; a higher layer wins whenever it came.
  strings.setValue("gui:ok", "Runtime OK");
  // A setValue without a layer ranks above ApplicationOverride: this text is set later and still
  // loses.
  strings.setValue("GUI:OK", "Override OK", StringLayer::ApplicationOverride);
  EXPECT_EQ(strings.get("gui:ok"), "Runtime OK");
  strings.setValue("Gui:Ok", "Runtime OK 2");
  EXPECT_EQ(strings.get("gui:ok"), "Runtime OK 2");

  const auto why = strings.explain("GUI:OK");
  EXPECT_TRUE(why.found);
  EXPECT_EQ(why.lookupKey, "gui:ok");
  ASSERT_TRUE(why.winner);
  EXPECT_EQ(why.winner->text, "Runtime OK 2");
  // Four texts were stored under this key, so three are shadowed. They come in order of
  // precedence: the earlier runtime text, the override, then the locale's.
  ASSERT_EQ(why.shadowed.size(), 3u);
  EXPECT_EQ(why.shadowed[0].text, "Runtime OK");
  EXPECT_EQ(why.shadowed[1].layer, StringLayer::ApplicationOverride);
  EXPECT_EQ(why.shadowed[2].source.file, "res/locale/en-US.json");
  EXPECT_EQ(strings.explain("GUI:LoadingEx").winner->source.archive, "language.mix");

  // Keys are listed once each in the order they first came in. The CSF label given as Name:Para is
  // listed in capitals.
  const std::vector<std::string> keys{"GUI:LoadingEx", "gui:ok", "ts:only", "NAME:PARA"};
  EXPECT_EQ(strings.getKeys(), keys);
}

TEST(Strings, MissingKeysShowTheKeyAndNostrCarriesPlainText) {
  kestrum::LogCapture log;
  Strings strings;
  // The prefix matches in either case, and the text behind it is returned without a message.
  EXPECT_EQ(strings.get("NOSTR:My own map"), "My own map");
  EXPECT_EQ(strings.get("nostr:x"), "x");
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(strings.get("GUI:Nowhere"), "GUI:Nowhere");
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "[Strings] String with name \"GUI:Nowhere\" not found\"");
  EXPECT_FALSE(strings.has("GUI:Nowhere"));
  EXPECT_FALSE(strings.explain("GUI:Nowhere").found);

  // A NOSTR: key that is in the table is an ordinary key.
  strings.setValue("NOSTR:x", "defined");
  EXPECT_EQ(strings.get("nostr:X"), "defined");
}

TEST(Strings, FormatsArgumentsAndReportsMismatches) {
  kestrum::LogCapture log;
  Strings strings;
  strings.setValue("TXT_TWO", "%d of %d");
  strings.setValue("TXT_HS", "Player %hs joined");
  strings.setValue("TXT_PLAIN", "100% sure");

  EXPECT_EQ(strings.get("txt_two", args({FormatArg::ofNumber(3), FormatArg::ofNumber(8)})), "3 of 8");
  EXPECT_EQ(strings.get("txt_hs", args({FormatArg::ofText("Ann")})), "Player Ann joined");
  EXPECT_EQ(strings.get("txt_plain"), "100% sure");  // no arguments: the text as stored
  EXPECT_TRUE(log.records().empty());

  // With too few arguments the stored text stays unformatted and the arguments follow it,
  // separated by spaces.
  EXPECT_EQ(strings.get("TXT_TWO", args({FormatArg::ofNumber(3)})), "%d of %d 3");
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], "[Strings] Format mismatch for \"TXT_TWO\" (\"%d of %d\")");
  // The count fits here, but "many" can't be read as a number for %d, which is a mismatch too.
  EXPECT_EQ(strings.get("TXT_TWO", args({FormatArg::ofText("many"), FormatArg::ofNumber(2)})), "%d of %d many 2");
}

TEST(TextFormat, Placeholders) {
  // An empty expected means that formatText refuses: an argument is missing, or %d gets text that
  // is no number.
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
    std::optional<std::string> expected;
  };
  // %d cuts toward zero (42.9 gives 42, -3.7 gives -3), and 1e300 is held to the largest double
  // below 2^63. A precision on %s counts characters: two of the three 3-byte ones remain. A huge
  // width is limited to 4096 characters, here 4095 spaces and the digit. Surplus arguments are
  // ignored.
  const Case cases[] = {
      {"%s and %s", {FormatArg::ofText("a"), FormatArg::ofText("b")}, "a and b"},
      {"%s", {FormatArg::ofNumber(2.5)}, "2.5"},
      {"%s", {FormatArg::ofNumber(0.1 + 0.2)}, "0.30000000000000004"},
      {"%s", {FormatArg::ofNumber(1e20)}, "100000000000000000000"},
      {"%s", {FormatArg::ofNumber(7, "7.0 from the page")}, "7.0 from the page"},
      {"%d%%", {FormatArg::ofNumber(42.9)}, "42%"},
      {"%d", {FormatArg::ofNumber(-3.7)}, "-3"},
      {"%d", {FormatArg::ofText(" 12 ")}, "12"},
      {"%d", {FormatArg::ofText("twelve")}, std::nullopt},
      {"%d", {FormatArg::ofNumber(1e300)}, "9223372036854774784"},
      {"%02d:%02d", {FormatArg::ofNumber(5), FormatArg::ofNumber(7)}, "05:07"},
      {"%.1d", {FormatArg::ofNumber(4)}, "4"},
      {"%.1f%%", {FormatArg::ofNumber(99.25)}, "99.2%"},
      {"%.0f", {FormatArg::ofNumber(2.6)}, "3"},
      {"%5s|%-5s|", {FormatArg::ofText("ab"), FormatArg::ofText("cd")}, "   ab|cd   |"},
      {"%.2s", {FormatArg::ofText("\xE5\xBC\x80\xE5\x9C\xBA\xE5\x9C\xBA")}, "\xE5\xBC\x80\xE5\x9C\xBA"},
      {"%ld %hu %x %X",
       {FormatArg::ofNumber(1), FormatArg::ofNumber(2), FormatArg::ofNumber(255), FormatArg::ofNumber(255)},
       "1 2 ff FF"},
      {"%#d", {FormatArg::ofNumber(9)}, "9"},
      {"%c%c", {FormatArg::ofNumber(65), FormatArg::ofNumber(0x5F00)}, "A\xE5\xBC\x80"},
      {"100% %s", {FormatArg::ofText("sure")}, "100% sure"},
      {"ends with %", {FormatArg::ofText("x")}, "ends with %"},
      {"%n%s", {FormatArg::ofText("x")}, "%nx"},  // never a write through %n
      {"%s %s", {FormatArg::ofText("only one")}, std::nullopt},
      {"%99999999999d", {FormatArg::ofNumber(1)}, std::string(4095, ' ') + "1"},
      {"no placeholders", {FormatArg::ofText("ignored")}, "no placeholders"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatText(c.format, c.args), c.expected) << c.format;
  }
}
