/*
 * Checks INI files from text to typed values and back: parsing, writing, the section accessors and
 * the merging of one file into another. Most tests are tables of cases. Parsing and merging cases
 * turn the result back into text and compare it whole, so order and spelling of sections and keys
 * count as much as values. Accessor cases put one raw value into a section and read it, and often
 * check the logged warnings too, since a bad value is answered with a default and a warning and
 * not with an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/log.h"
#include "data/ini/ini_file.h"

using namespace kestrum;
using namespace kestrum::data;

namespace {

// Serialisation of a file, with CR LF shown as "|" so that expectations stay
// on one line.
std::string shown(const IniFile& file) {
  std::string text = file.toString();
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the pair becomes a bar. A CR or LF on its own is copied as it is and so makes the
    // comparison fail, and the length test keeps a CR at the very end from reading past the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.push_back('|');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

struct ParseCase {
  const char* what;
  const char* text;
  const char* expected;
};

}  // namespace

// Parsed text always has a `__ROOT__` section, even with no key before the first header, so the
// expectations name it. A single bar ends a line, and a double one is that line end plus the blank
// line between sections.
TEST(IniParse, LinesCommentsQuotesAndHeaders) {
  // Two rows show that headers are gathered in two steps. Equal spellings are joined first, and
  // only then are sections that differ in case merged in, so c=3 under the second [General] comes
  // before b=2 from [GENERAL]. That merge follows the rules for numbered lists, which is why the
  // second 0=B turns into 1=B. In the last row only plain numbers up to 4294967294 are sorted to
  // the front; 02 and 4294967295 stay in file order among the names.
  const ParseCase cases[] = {
      {"comment after a value", "[A]\nKey = a ; comment", "[__ROOT__]||[A]|Key=a|"},
      {"hash comment after a value", "[A]\nKey=a#b", "[__ROOT__]||[A]|Key=a|"},
      {"quoted value is cut at its semicolon", "[A]\nKey=\"a;b\"", "[__ROOT__]||[A]|Key=a|"},
      {"quotes removed, inner spaces kept", "[A]\nKey=' x y '", "[__ROOT__]||[A]|Key=x y|"},
      {"unmatched quotes stay", "[A]\nKey=\"a'", "[__ROOT__]||[A]|Key=\"a'|"},
      {"a key alone has an empty value", "[A]\nKey", "[__ROOT__]||[A]|Key=|"},
      {"only the first = splits", "[A]\nKey=a=b", "[__ROOT__]||[A]|Key=a=b|"},
      {"comment lines, = lines and blank runs", "[A]\r\n; x=1\r\n# y=2\r\n=3\r\r\n\n  \nK=v", "[__ROOT__]||[A]|K=v|"},
      {"lone CR splits lines", "[A]\rK=1\rL=2", "[__ROOT__]||[A]|K=1|L=2|"},
      {"header comment", "[Section] ; note\nK=1", "[__ROOT__]||[Section]|K=1|"},
      {"header comments of every kind", "[S1]// a\n[S2]#b\n[ S3 ]\t;c", "[__ROOT__]||[S1]||[S2]||[S3]|"},
      {"[Section]junk is a key of the current section", "[A]\n[Section]junk", "[__ROOT__]||[A]|[Section]junk=|"},
      {"header with a second bracket is a key", "[A]\n[B]]", "[__ROOT__]||[A]|[B]]=|"},
      {"lines before the first header go to __ROOT__", "x=1\n[A]\ny=2", "[__ROOT__]|x=1||[A]|y=2|"},
      {"list keys", "[A]\nList[]=a\nList[]=b", "[__ROOT__]||[A]|List[]=a|List[]=b|"},
      {"a text becomes the first list item", "[A]\nList=x\nList[]=y", "[__ROOT__]||[A]|List[]=x|List[]=y|"},
      {"a later text replaces a list", "[A]\nL[]=x\nL=y", "[__ROOT__]||[A]|L=y|"},
      {"keys keep their first spelling", "[A]\nFoo=1\nBar=2\nFOO=3", "[__ROOT__]||[A]|Foo=3|Bar=2|"},
      {"headers that differ in case form one section", "[General]\na=1\n[GENERAL]\nb=2\n[General]\nc=3",
       "[__ROOT__]||[General]|a=1|c=3|b=2|"},
      {"case-differing index lists are appended", "[BuildingTypes]\n0=A\n[buildingtypes]\n0=B",
       "[__ROOT__]||[BuildingTypes]|0=A|1=B|"},
      {"#include in any case", "[#Include]\n1=a.ini\n[\"Q\"]\n[N;x]", "[__ROOT__]||[#include]|1=a.ini||[Q]||[N]|"},
      {"array-index sections first, ascending", "[B]\n[10]\n[2]\n[02]\n[4294967295]\n[4294967294]",
       "[2]||[10]||[4294967294]||[__ROOT__]||[B]||[02]||[4294967295]|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(IniFile::fromText(c.text)), c.expected) << c.what;
  }
}

TEST(IniParse, WhiteSpaceFollowsTheTextEncoding) {
  // Latin-1: 0xA0 is a no-break space and is trimmed.
  const IniFile latin1 = IniFile::fromText("[A]\nK=\xA0v\xA0");
  EXPECT_EQ(latin1.getSection("A")->getString("K"), "v");
  // UTF-8: U+00A0 and U+3000 are trimmed, while "à" (C3 A0) keeps its 0xA0.
  const IniFile utf8 = IniFile::fromText("[A]\nK=\xC2\xA0v\xE3\x80\x80\nL=\xC3\xA0", IniTextEncoding::Utf8);
  EXPECT_EQ(utf8.getSection("A")->getString("K"), "v");
  EXPECT_EQ(utf8.getSection("A")->getString("L"), "\xC3\xA0");
}

TEST(IniParse, SectionsAndKeysAreFoundInAnyCase) {
  const IniFile file = IniFile::fromText("[General]\nParadropPlane=PDPLANE");
  ASSERT_NE(file.getSection("general"), nullptr);
  EXPECT_EQ(file.getSection("GENERAL")->getString("paradropplane"), "PDPLANE");
  // A missing section is a null pointer, so callers must test it before use.
  EXPECT_EQ(file.getSection("Missing"), nullptr);
}

TEST(IniSerialise, SubsectionsAndStructuredData) {
  LogCapture warnings;
  // Nested objects become sections of their own, named by the path with dots, and follow their
  // parent's own keys. A list is written as one line per item. "7" stands third in the data but is
  // written first because it is a plain number. The unsupported entry inside "Keys" vanishes
  // without a word, while the text "Broken" in place of a section is dropped with a warning. No
  // `__ROOT__` appears, since only parsing adds it.
  const IniFile file = IniFile::fromJson(IniData::object(
      "", {IniData::object("Keys", {IniData::ofText("Stop", "83"), IniData::ofList("Group", {"1", "2"}),
                                    IniData::object("Alt", {IniData::ofText("Stop", "84"),
                                                            IniData::object("Deep", {IniData::ofText("x", "y")})}),
                                    IniData::other("Ignored")}),
           IniData::ofText("Broken", "text"), IniData::object("7"), IniData::object("", {IniData::object("Sub")})}));
  EXPECT_EQ(shown(file),
            "[7]||[Keys]|Stop=83|Group[]=1|Group[]=2||[Keys.Alt]|Stop=84||[Keys.Alt.Deep]|x=y||[]||[.Sub]|");
  EXPECT_EQ(warnings.messages(),
            (std::vector<std::string>{"IniFile.fromJson: Section data for \"Broken\" is not a valid object or "
                                      "IniSection instance."}));
  // Forgets the warning about "Broken", so the last check sees only the one for a source that is
  // no object at all.
  warnings.clear();
  EXPECT_EQ(IniFile::fromJson(IniData::ofText("", "x")).sectionCount(), 0u);
  EXPECT_EQ(warnings.messages(), std::vector<std::string>{"IniFile: Constructor called with unknown source type."});
}

TEST(IniSerialise, ParsedTextRoundTrips) {
  const std::string text = "[__ROOT__]\r\n\r\n[General]\r\nA=1\r\nL[]=x\r\nL[]=y\r\n\r\n[Empty]\r\n";
  // The text has to start with `__ROOT__` to come back unchanged, because parsing would add that
  // section anyway.
  EXPECT_EQ(IniFile::fromText(text).toString(), text);
  EXPECT_EQ(IniFile().toString(), "");
}

// --- accessors ---------------------------------------------------------------

namespace {

// `warns` is separate from `expected` because getting the default does not imply a warning: an
// empty value returns it silently.
struct NumberCase {
  const char* value;
  double expected;
  bool warns;
};

const std::string kWarnPrefix = "[IniSection: S] ";

// The value goes in raw, without the trimming and comment handling of the parser, so blanks around
// it reach the accessor. The section's name S is the one in the warning prefix above.
IniSection sectionWith(const char* key, const char* value) {
  IniSection s("S");
  s.set(key, std::string(value));
  return s;
}

}  // namespace

TEST(IniAccessors, NumbersAndPercentages) {
  const double inf = std::numeric_limits<double>::infinity();
  // No row spells the number 7, so a result of 7 means that the default was used. Percentages are
  // divided by 100, so -12.5% is -0.125. A sign is accepted for decimals but not before 0x,
  // "Infinity" needs its capital, and a number too large for a double becomes infinity and is not
  // refused.
  const NumberCase cases[] = {
      {"12", 12, false},     {" 1.5 ", 1.5, false},    {".5", 0.5, false},
      {"5.", 5, false},      {"+5", 5, false},         {"-1e3", -1000, false},
      {"1E-2", 0.01, false}, {"Infinity", inf, false}, {"-Infinity", -inf, false},
      {"0x1F", 31, false},   {"0X1f", 31, false},      {"0o17", 15, false},
      {"0b101", 5, false},   {"50%", 0.5, false},      {"-12.5%", -0.125, false},
      {"1e400", inf, false}, {"", 7, false},           {"12abc", 7, true},
      {"1,5", 7, true},      {"-0x10", 7, true},       {"abc", 7, true},
      {".", 7, true},        {"e5", 7, true},          {"0x", 7, true},
      {"%", 7, true},        {"5%%", 7, true},         {"infinity", 7, true},
      {"0b102", 7, true},    {"1e", 7, true},          {"0x1.8", 7, true},
  };
  for (const auto& c : cases) {
    LogCapture warnings;
    EXPECT_EQ(sectionWith("K", c.value).getNumber("K", 7), c.expected) << c.value;
    EXPECT_EQ(warnings.messages().size(), c.warns ? 1u : 0u) << c.value;
  }
  LogCapture warnings;
  // The warning quotes the key as the caller wrote it, "k", and not as the section stores it, "K".
  EXPECT_EQ(sectionWith("K", "abc").getNumber("k", 3), 3);
  EXPECT_EQ(warnings.messages(),
            std::vector<std::string>{
                kWarnPrefix + "Invalid value for key \"k\". \"abc\" is not a valid number or percentage string."});
  EXPECT_EQ(IniSection("S").getNumber("Absent"), 0);
  // Hexadecimal beyond 2^53 rounds to the nearest double.
  EXPECT_EQ(sectionWith("K", "0x20000000000001").getNumber("K"), 9007199254740992.0);
}

// Values are kept in steps of 1/65536 and pass through a signed 32-bit integer. 0.1 * 65536 =
// 6553.6 loses its fraction towards zero, hence 6553 and -6553. 32768 * 65536 is 2^31, which wraps
// to -2^31 and reads as -32768; 65536 * 65536 is 2^32, which wraps to 0.
TEST(IniAccessors, FixedPointTruncatesAndWrapsThroughInt32) {
  struct Case {
    const char* value;
    double expected;
  } cases[] = {
      {"0.1", 6553.0 / 65536},
      {"-0.1", -6553.0 / 65536},
      {"1.5", 1.5},
      {"10%", 6553.0 / 65536},
      {"32767.99999", 32767 + 65535.0 / 65536},
      {"32768", -32768},
      {"65536", 0},
      {"Infinity", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(sectionWith("K", c.value).getFixed("K"), c.expected) << c.value;
  EXPECT_EQ(IniSection("S").getFixed("Absent", 0.1), 0.1);  // an absent key gives the default as it is
  LogCapture warnings;
  // Unlike the default for an absent key, the default for an unreadable value is rounded to the
  // same steps, so 0.1 does not come back exactly.
  EXPECT_EQ(sectionWith("K", "x").getFixed("K", 0.1), 6553.0 / 65536);
  EXPECT_EQ(sectionWith("K", "0.1,0.5").getFixedArray("K"), (std::vector<double>{6553.0 / 65536, 0.5}));
}

TEST(IniAccessors, Booleans) {
  struct Case {
    const char* value;
    bool whenDefaultFalse;
    bool whenDefaultTrue;
  } cases[] = {
      {"yes", true, true},   {" Yes ", true, true},       {"1", true, true},   {"TRUE", true, true},
      {"on", true, true},    {"no", false, false},        {"0", false, false}, {"False", false, false},
      {"OFF", false, false}, {"Y", false, true},          {"N", false, true},  {"", false, true},
      {"2", false, true},    {"yes please", false, true},
  };
  for (const auto& c : cases) {
    const IniSection s = sectionWith("K", c.value);
    EXPECT_EQ(s.getBool("K", false), c.whenDefaultFalse) << c.value;
    EXPECT_EQ(s.getBool("K", true), c.whenDefaultTrue) << c.value;
  }
}

TEST(IniAccessors, ArraysOfTexts) {
  struct Case {
    const char* value;
    IniList expected;
  } cases[] = {
      {"a, b,c", {"a", "b", "c"}}, {"a,,b,", {"a", "b"}}, {" a,b , ", {"a", "b "}},
      {"a,,,", {"a", ""}},         {",", {"dflt"}},       {"", {"dflt"}},
      {"single", {"single"}},
  };
  // Without a separator the split is at commas and drops the blanks after a comma but not those
  // before one, so "b " keeps its blank. One comma at the end adds no item, and a text that yields
  // nothing gives the default.
  for (const auto& c : cases)
    EXPECT_EQ(sectionWith("K", c.value).getArray("K", std::nullopt, {"dflt"}), c.expected) << c.value;
  // A separator passed in is used as it is, and an empty item between two of them is kept.
  EXPECT_EQ(sectionWith("K", "a|b||c").getArray("K", "|"), (IniList{"a", "b", "", "c"}));
  EXPECT_EQ(IniSection("S").getArray("Absent"), IniList{});
}

TEST(IniAccessors, ArraysOfNumbersWarnOnEmptyAndInvalidItems) {
  const std::vector<double> fallback{-1};
  // A doubled comma and a comma at the end are let through here. They run before the capture
  // below, which is to hold only the messages of the two failing calls.
  EXPECT_EQ(sectionWith("K", "1, 2,3").getNumberArray("K"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(sectionWith("K", "1,,2,").getNumberArray("K"), (std::vector<double>{1, 2}));
  EXPECT_EQ(sectionWith("K", "10%,0x10").getNumberArray("K"), (std::vector<double>{0.1, 16}));

  LogCapture warnings;
  // One bad item discards the whole array: the result is the default, not the numbers that could
  // be read. A blank between commas counts as an empty item, though two adjacent commas do not.
  EXPECT_EQ(sectionWith("K", "1, ,2").getNumberArray("K", std::nullopt, fallback), fallback);
  EXPECT_EQ(sectionWith("K", "1,x").getNumberArray("K", std::nullopt, fallback), fallback);
  EXPECT_EQ(warnings.messages(),
            (std::vector<std::string>{
                kWarnPrefix + "Invalid empty value in array for key \"K\". Original string: \"1, ,2\"",
                kWarnPrefix +
                    "Invalid value in array for key \"K\". \"x\" is not a valid number. Original string: \"1,x\""}));
}

TEST(IniAccessors, TextsListsAndConcatenation) {
  // The last line, 3[]==, splits at its first =, so its value is a single =.
  const IniFile file = IniFile::fromText("[S]\nT=text\nL[]=a\nL[]=b\n[P]\n1=QUJD\n2=REVG\n3[]=Rw\n3[]==");
  const IniSection& s = *file.getSection("S");
  EXPECT_EQ(s.getString("T"), "text");
  // Texts and lists are not converted into each other: asking for the wrong kind gives the
  // default, here and for `getKeyArray` on T.
  EXPECT_EQ(s.getString("L", "dflt"), "dflt");
  EXPECT_EQ(s.getKeyArray("L"), (IniList{"a", "b"}));
  EXPECT_EQ(s.getKeyArray("T", {"dflt"}), IniList{"dflt"});
  // Values are joined in key order with nothing between them, and a list adds its items one by
  // one, which puts Rw and = at the end.
  EXPECT_EQ(file.getSection("P")->getConcatenatedValues(), "QUJDREVGRw=");
}

namespace {

// The numbers have gaps on purpose, so a position in the table cannot pass for a value. The table
// below has to repeat them exactly, because its numbers are what comes back as the enum.
enum class Speed { Slow = 0, Fast = 2, Warp = 5 };
constexpr IniEnumMember kSpeeds[] = {{"Slow", 0}, {"Fast", 2}, {"Warp", 5}};
constexpr IniEnumAlias kSpeedAliases[] = {{"Quick", "Fast"}};

}  // namespace

TEST(IniAccessors, Enumerations) {
  struct Case {
    const char* value;
    bool ignoreCase;
    Speed expected;
    bool warns;
  } cases[] = {
      {"Fast", false, Speed::Fast, false},    {" Warp ", false, Speed::Warp, false}, {"fast", false, Speed::Slow, true},
      {"fast", true, Speed::Fast, false},     {"Quick", false, Speed::Fast, false},  {"quick", true, Speed::Slow, true},
      {"Ludicrous", true, Speed::Slow, true}, {"", false, Speed::Slow, true},
  };
  // Ignoring case applies to member names only: "fast" is then found, but the alias "quick" is
  // still unknown. An empty value warns here, unlike an empty number.
  for (const auto& c : cases) {
    LogCapture warnings;
    EXPECT_EQ(sectionWith("K", c.value).getEnum("K", kSpeeds, Speed::Slow, c.ignoreCase, kSpeedAliases), c.expected)
        << c.value;
    EXPECT_EQ(warnings.messages().size(), c.warns ? 1u : 0u) << c.value;
  }

  LogCapture warnings;
  EXPECT_EQ(sectionWith("K", "Ludicrous").getEnum("K", kSpeeds, Speed::Slow), Speed::Slow);
  EXPECT_EQ(sectionWith("K", "5").getEnumNumeric("K", kSpeeds, Speed::Slow), Speed::Warp);
  // 3 lies between two members but is none, so the default is returned with a warning.
  EXPECT_EQ(sectionWith("K", "3").getEnumNumeric("K", kSpeeds, Speed::Fast), Speed::Fast);
  EXPECT_EQ(sectionWith("K", "Fast, Warp").getEnumArray("K", kSpeeds, std::nullopt, {}), (std::vector<int>{2, 5}));
  // As with number arrays, one unknown name gives the whole default. Results are the members'
  // numbers, so the line before expects 2 and 5.
  EXPECT_EQ(sectionWith("K", "Fast, Nope").getEnumArray("K", kSpeeds, std::nullopt, {9}), std::vector<int>{9});
  EXPECT_EQ(warnings.messages(),
            (std::vector<std::string>{
                kWarnPrefix + "Invalid value for key \"K\". \"Ludicrous\" is not an accepted enum value.",
                kWarnPrefix + "Invalid value for key \"K\". \"3\" is not an accepted numeric enum value.",
                kWarnPrefix + "Invalid value in enum array for key \"K\". \"Nope\" is not an accepted enum value. "
                              "Original string: \"Fast, Nope\""}));
}

TEST(IniSection, RawAccessKeepsFirstSpellingAndPosition) {
  IniSection s("S");
  s.set("Alpha", std::string("1"));
  s.set("Beta", std::string("2"));
  // Writing a key in another case changes the value but neither the spelling nor the place of the
  // first one.
  s.set("ALPHA", std::string("3"));
  EXPECT_EQ(s.toString(), "[S]\r\nAlpha=3\r\nBeta=2\r\n");
  EXPECT_TRUE(s.deleteKey("alpha"));
  EXPECT_FALSE(s.has("Alpha"));
  EXPECT_FALSE(s.deleteKey("alpha"));
  // Looks up a key that stood behind the deleted one, to show that it can still be found after the
  // removal.
  EXPECT_EQ(s.getString("beta"), "2");
  s.set("Alpha", std::string("4"));  // a deleted key comes back at the end
  EXPECT_EQ(s.toString(), "[S]\r\nBeta=2\r\nAlpha=4\r\n");
}

// --- merging -----------------------------------------------------------------

TEST(IniMerge, NumberedListsAreExtendedOtherKeysOverridden) {
  std::string rules = "[BuildingTypes]\n";
  // The upper bound is included, so the list ends at 250 and the first appended entry must become
  // 251, whatever number it has in the patch.
  for (int i = 0; i <= 250; ++i) rules += std::to_string(i) + "=B" + std::to_string(i) + "\n";
  rules += "[GAPOWR]\nStrength=750\nCost=800\n";
  IniFile target = IniFile::fromText(rules);
  const IniFile patch = IniFile::fromText(
      "[BuildingTypes]\n10000=GAGATE_A\n10001[]=LISTED\nName=kept\n[GAPOWR]\nStrength=900\n[NEW]\nX=1");
  target.mergeWith(patch);

  const IniSection& types = *target.getSection("BuildingTypes");
  EXPECT_EQ(types.getString("251"), "GAGATE_A");
  EXPECT_FALSE(types.has("10000"));
  // Only numbered texts are given new keys. The named key and the numbered list in the same
  // section are taken over under their own keys and do not stop it from counting as a numbered
  // list.
  EXPECT_EQ(types.getKeyArray("10001"), IniList{"LISTED"});  // a list keeps its own key
  EXPECT_EQ(types.getString("Name"), "kept");
  EXPECT_EQ(types.getString("250"), "B250");
  // Parses the section's own text again so that `shown` can print this one section; that is where
  // the `__ROOT__` heading comes from. Strength is replaced in place and Cost survives.
  EXPECT_EQ(shown(IniFile::fromText(target.getSection("GAPOWR")->toString())),
            "[__ROOT__]||[GAPOWR]|Strength=900|Cost=800|");
  EXPECT_EQ(target.getSection("NEW")->getString("X"), "1");
}

TEST(IniMerge, IndexListsRules) {
  struct Case {
    const char* what;
    const char* target;
    const char* source;
    const char* expected;
  } cases[] = {
      {"both lists: appended after the highest plain index", "[L]\n3=A\n007=B", "[L]\n1=C\n2=D",
       "[__ROOT__]||[L]|3=A|007=B|4=C|5=D|"},
      {"leading-zero keys alone start at 0", "[L]\n007=B", "[L]\n1=C", "[__ROOT__]||[L]|007=B|0=C|"},
      {"target not a list: keys overridden", "[L]\nA=1", "[L]\n1=C\nA=2", "[__ROOT__]||[L]|A=2|1=C|"},
      {"source not a list: keys overridden", "[L]\n1=A", "[L]\nB=2", "[__ROOT__]||[L]|1=A|B=2|"},
  };
  for (const auto& c : cases) {
    IniFile target = IniFile::fromText(c.target);
    target.mergeWith(IniFile::fromText(c.source));
    EXPECT_EQ(shown(target), c.expected) << c.what;
  }
}

TEST(IniMerge, CloneIsDeepAndListsAreCopied) {
  IniFile original = IniFile::fromText("[A]\nL[]=x");
  IniFile copy = original.clone();
  // The three files are changed at different times: "y" goes into the clone before the merge and
  // "z" into the original after it. A list shared between any two of them would show the other's
  // item.
  copy.getSection("A")->appendToList("L", "y");
  IniFile merged;
  merged.mergeWith(original);
  original.getSection("A")->appendToList("L", "z");
  EXPECT_EQ(copy.getSection("A")->getKeyArray("L"), (IniList{"x", "y"}));
  EXPECT_EQ(merged.getSection("A")->getKeyArray("L"), IniList{"x"});
  EXPECT_EQ(original.getSection("A")->getKeyArray("L"), (IniList{"x", "z"}));
}

TEST(IniMerge, BountyKeysDroppedAndSectionsReplaced) {
  IniFile rules = IniFile::fromText(
      "[E1]\nBounty.Value=10\nBounty.RookieValue=1\nBounty.VeteranValue=2\nBounty.EliteValue=3\nCost=100\n"
      "[E2]\nBounty.RookieValue=1\n"
      "[Countries]\n0=Americans\n1=Alliance\n2=French\n"
      "[Sides]\nGDI=Americans\n");
  const std::vector<std::string> replace{"Countries", "Sides", "Absent"};
  // A patch that sets Bounty.Value for a unit removes the target's rookie, veteran and elite
  // values, as for E1. E2 gets only a Cost, so its RookieValue stays. Sections named in `replace`
  // are swapped whole, which leaves two countries and not five, but only if the patch has them:
  // Sides is kept, and the unknown name is ignored.
  mergeBountyAware(rules, IniFile::fromText("[E1]\nBounty.Value=20\n[E2]\nCost=5\n[Countries]\n0=Confed\n1=Soviets"),
                   replace);
  EXPECT_EQ(shown(rules),
            "[__ROOT__]||[E1]|Bounty.Value=20|Cost=100||[E2]|Bounty.RookieValue=1|Cost=5||"
            "[Countries]|0=Confed|1=Soviets||[Sides]|GDI=Americans|");
}
