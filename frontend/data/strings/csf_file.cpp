/*
 * Parses a CSF string table into texts keyed by upper-cased label name. One Cursor runs through
 * the header and then the labels, so each record has to be consumed in full for the next to be
 * found. A bad header throws, while damage further on ends the loop and keeps the labels read so
 * far, with messages telling what went wrong. The language is settled last because it may depend
 * on a parsed text.
 */
#include "data/strings/csf_file.h"

#include "base/log.h"
#include "base/text/upper_case.h"
#include "data/streams/virtual_file.h"
#include "data/strings/utf.h"

namespace kestrum::data::strings {

namespace {

// Six 32-bit fields: identifier, version, label count, string count, an unused one and the
// language.
constexpr std::size_t kHeaderSize = 24;
constexpr std::int32_t kMaxLabelNameLength = 1024;
// "STRW" as stored: the four bytes read as a little-endian number.
constexpr std::uint32_t kStringWithExtra = 0x53545257;
constexpr std::uint32_t kFileIdentifier = 0x43534620;  // " FSC"

// A bounds-checked little-endian reader over the file's bytes.
class Cursor {
 public:
  // The cursor keeps pos_ <= bytes_.size(), without which remaining() would wrap around to a huge
  // value.
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return pos_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - pos_; }

  // Gives nothing and does not move when fewer than 4 bytes remain. The bytes 20 46 53 43 give
  // 0x43534620, the file identifier.
  std::optional<std::uint32_t> u32() {
    if (remaining() < 4) return std::nullopt;
    const auto* p = bytes_.data() + pos_;
    pos_ += 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::optional<std::int32_t> i32() {
    const auto value = u32();
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(*value);
  }
  // The caller must have checked count against remaining(): subspan does no checking of its own.
  std::span<const std::uint8_t> take(std::size_t count) {
    const auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

std::string entryPrefix(std::size_t index, std::size_t count) {
  return "[CsfFile] Entry " + std::to_string(index) + "/" + std::to_string(count) + ": ";
}

// Text is stored as little-endian 16-bit units with every bit inverted: the bytes BE FF become 41
// 00, which is "A".
std::string decodeText(std::span<const std::uint8_t> bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The ~ operator works on int, so the cast is needed to drop the high bits it sets.
    const auto lo = static_cast<std::uint8_t>(~bytes[2 * i]);
    const auto hi = static_cast<std::uint8_t>(~bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return utf16ToUtf8(units);
}

// One string record of a label; nothing (and an error message) when the data
// is damaged.
struct StringRecord {
  std::string text;
};

// Reads identifier, length, text and, for one identifier, an extra block. On damage it adds the
// error message itself, so callers only have to stop.
std::optional<StringRecord> readString(Cursor& in, const std::string& prefix, const std::string& label,
                                       std::vector<CsfMessage>& messages) {
  const auto fail = [&](const std::string& what) {
    messages.push_back({CsfMessage::Level::Error, prefix + what});
    return std::nullopt;
  };
  const auto identifier = in.u32();
  if (!identifier) return fail("Not enough data for STR magic of label '" + label + "'. Stopping.");
  const auto length = in.i32();
  if (!length) return fail("Not enough data for string length of label '" + label + "'. Stopping.");
  if (*length < 0)
    return fail("Invalid negative string length " + std::to_string(*length) + " of label '" + label +
                "'. Stopping parse.");
  // The length counts 16-bit units. Widening before doubling keeps a large length from overflowing
  // a signed 32-bit value.
  const auto textBytes = static_cast<std::size_t>(*length) * 2;
  if (textBytes > in.remaining()) {
    return fail("String length " + std::to_string(*length) + " of label '" + label + "' would read past EOF. Pos: " +
                std::to_string(in.position()) + ", Total: " + std::to_string(in.size()) + ". Stopping.");
  }
  StringRecord record{decodeText(in.take(textBytes))};
  // Only this identifier announces an extra block; a record with any other is taken to end after
  // its text.
  if (*identifier == kStringWithExtra) {
    const auto extraLength = in.i32();
    if (!extraLength) {
      // Some shipped files end right after a text, not always the last
      // announced one: the text is whole, so keep it. Whatever labels the
      // header still announces then stop the read as missing.
      messages.push_back(
          {CsfMessage::Level::Warning, prefix + "Missing extra length of label '" + label + "' at end of file."});
      return record;
    }
    if (*extraLength < 0)
      return fail("Invalid negative extra length " + std::to_string(*extraLength) + " of label '" + label +
                  "'. Stopping parse.");
    // Unlike the text length, the extra length counts bytes, so it is not doubled.
    if (static_cast<std::size_t>(*extraLength) > in.remaining()) {
      return fail("Extra length " + std::to_string(*extraLength) + " of label '" + label +
                  "' would read past EOF. Pos: " + std::to_string(in.position()) +
                  ", Total: " + std::to_string(in.size()) + ". Stopping.");
    }
    // The extra data is dropped, but must be stepped over to reach the next record.
    in.take(static_cast<std::size_t>(*extraLength));
  }
  return record;
}

}  // namespace

// Takes the raw number from the file, so values without a locale are expected and give nothing.
std::optional<std::string_view> isoLocaleOf(std::int32_t language) {
  switch (static_cast<CsfLanguage>(language)) {
    case CsfLanguage::EnglishUS:
      return "en-US";
    case CsfLanguage::EnglishUK:
      return "en-GB";
    case CsfLanguage::German:
      return "de-DE";
    case CsfLanguage::French:
      return "fr-FR";
    case CsfLanguage::Spanish:
      return "es-ES";
    case CsfLanguage::Italian:
      return "it-IT";
    case CsfLanguage::Japanese:
      return "ja-JP";
    case CsfLanguage::Korean:
      return "ko-KR";
    case CsfLanguage::ChineseCN:
      return "zh-CN";
    case CsfLanguage::ChineseTW:
      return "zh-TW";
    default:
      return std::nullopt;
  }
}

// Names are compared as given, so the caller must upper-case first. Returns null for an unknown
// label.
const std::string* CsfFile::find(std::string_view upperName) const {
  const auto it = index_.find(std::string(upperName));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

// index_ maps a name to its position in entries_. A repeated name replaces the text but keeps its
// first position, so entries_ stays in order of first appearance.
void CsfFile::put(std::string upperName, std::string text) {
  // The key is copied here, not moved, because upperName is still needed for the entry below.
  const auto [it, inserted] = index_.try_emplace(upperName, entries_.size());
  if (inserted) {
    entries_.emplace_back(std::move(upperName), std::move(text));
  } else {
    entries_[it->second].second = std::move(text);
  }
}

CsfFile CsfFile::read(const VirtualFile& file) { return read(file.getBytes()); }

CsfFile CsfFile::read(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  // This one check covers the whole header, which is why the reads up to the language are
  // dereferenced without a test.
  if (bytes.size() < kHeaderSize) throw CsfFormatError("Not a CSF file: too short for a header");
  if (*in.u32() != kFileIdentifier) throw CsfFormatError("Not a CSF file: wrong file identifier");
  in.u32();  // version
  const auto labelCount = *in.u32();
  in.u32();  // string count
  in.u32();  // unused
  CsfFile file;
  file.language_ = *in.i32();

  auto& messages = file.messages_;
  // Only records the message; each call site has to break out of the loop itself.
  const auto stop = [&](std::size_t index, const std::string& what) {
    messages.push_back({CsfMessage::Level::Error, entryPrefix(index, labelCount) + what});
  };
  // A labelCount far beyond the real content does no harm to the loop's length: each pass consumes
  // at least 12 bytes or stops.
  for (std::uint32_t i = 0; i < labelCount; ++i) {
    const auto prefix = entryPrefix(i, labelCount);
    if (!in.u32()) {
      stop(i, "Not enough data for LBL magic. Stopping.");
      break;
    }
    const auto pairs = in.i32();
    if (!pairs) {
      stop(i, "Not enough data for numPairs. Stopping.");
      break;
    }
    const auto nameLength = in.i32();
    if (!nameLength) {
      stop(i, "Not enough data for labelNameLength. Stopping.");
      break;
    }
    if (*nameLength < 0) {
      stop(i, "Invalid negative labelNameLength " + std::to_string(*nameLength) + ". Stopping parse.");
      break;
    }
    // Both limits must hold before take: the fixed cap, and the bytes actually left.
    if (*nameLength > kMaxLabelNameLength || static_cast<std::size_t>(*nameLength) > in.remaining()) {
      stop(i, "labelNameLength " + std::to_string(*nameLength) + " is invalid or would read past EOF. Pos: " +
                  std::to_string(in.position()) + ", Total: " + std::to_string(in.size()) + ". Stopping.");
      break;
    }
    const auto nameBytes = in.take(static_cast<std::size_t>(*nameLength));
    const std::string name = latin1ToUtf8(nameBytes);

    if (*pairs == 1) {
      // The text is read before put, so a label with a damaged string is not stored at all.
      const auto record = readString(in, prefix, name, messages);
      if (!record) break;
      file.put(toUpperCaseJs(name), record->text);
      continue;
    }
    messages.push_back({CsfMessage::Level::Warning, prefix + "Label '" + name + "' has " + std::to_string(*pairs) +
                                                        " pairs (expected 1). Treating as empty string."});
    // The surplus strings are laid out like any other: step over each, so
    // the labels after this one are read from the right place.
    bool damaged = false;
    // A zero or negative pair count skips this loop, and the label is still stored as empty.
    for (std::int32_t k = 0; k < *pairs && !damaged; ++k) {
      damaged = !readString(in, prefix, name, messages);
    }
    if (damaged) break;
    // If the name appeared earlier, this empties the text it had.
    file.put(toUpperCaseJs(name), std::string());
  }

  // Errors are logged as warnings too; their level survives in messages_.
  for (const auto& message : file.messages_) logWarning(message.text);

  const auto language = static_cast<CsfLanguage>(file.language_);
  // For these two codes the text of THEME:INTRO decides: either Chinese spelling selects its own
  // language, and any other text gives EnglishUS. Without that label the header's value stands.
  if (language == CsfLanguage::EnglishUS || language == CsfLanguage::Unknown) {
    if (const auto* intro = file.find("THEME:INTRO")) {
      if (*intro == "\xE9\x96\x8B\xE5\xA0\xB4") {  // 開場
        file.language_ = static_cast<std::int32_t>(CsfLanguage::ChineseTW);
      } else if (*intro == "\xE5\xBC\x80\xE5\x9C\xBA") {  // 开场
        file.language_ = static_cast<std::int32_t>(CsfLanguage::ChineseCN);
      } else {
        file.language_ = static_cast<std::int32_t>(CsfLanguage::EnglishUS);
      }
    }
  }
  return file;
}

}  // namespace kestrum::data::strings
