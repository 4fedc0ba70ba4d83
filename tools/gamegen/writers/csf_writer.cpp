/*
 * Serialises a CsfDocument into the bytes of a CSF file, front to back. Numbers go through
 * putU32() and the four-letter marks through putTag(); csfDocument() builds the common document
 * with one string per label.
 */
#include "gamegen/writers/csf_writer.h"

#include "data/strings/utf.h"

namespace kestrum::gamegen {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Lowest byte first: 3 becomes 03 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  // Tags are stored so that they read as text backwards (" FSC", " LBL", " RTS").
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> writeCsf(const CsfDocument& document) {
  // The header holds the total number of strings ahead of the labels, so they are counted before
  // anything is written.
  std::uint32_t stringCount = 0;
  for (const auto& label : document.labels) stringCount += static_cast<std::uint32_t>(label.strings.size());

  std::vector<std::uint8_t> out;
  putTag(out, "CSF ");
  putU32(out, document.version);
  putU32(out, static_cast<std::uint32_t>(document.labels.size()));
  putU32(out, stringCount);
  putU32(out, 0);
  putU32(out, static_cast<std::uint32_t>(document.language));
  for (const auto& label : document.labels) {
    putTag(out, "LBL ");
    putU32(out, static_cast<std::uint32_t>(label.strings.size()));
    putU32(out, static_cast<std::uint32_t>(label.name.size()));
    out.insert(out.end(), label.name.begin(), label.name.end());
    for (const auto& string : label.strings) {
      if (string.extra) {
        putTag(out, "STRW");
      } else {
        putTag(out, "STR ");
      }
      const std::u16string units = data::strings::utf8ToUtf16(string.text);
      // The length counts UTF-16 units, not bytes or characters: a character outside the basic
      // plane counts as two.
      putU32(out, static_cast<std::uint32_t>(units.size()));
      for (char16_t unit : units) {
        // "A" is 0x0041 and is stored as BE FF, low byte first.
        out.push_back(static_cast<std::uint8_t>(~unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(~(unit >> 8) & 0xFF));
      }
      if (string.extra) {
        // Unlike the text, the extra value is stored as it is, with its length in bytes.
        putU32(out, static_cast<std::uint32_t>(string.extra->size()));
        out.insert(out.end(), string.extra->begin(), string.extra->end());
      }
    }
  }
  return out;
}

CsfDocument csfDocument(std::int32_t language, const std::vector<std::pair<std::string, std::string>>& labels) {
  CsfDocument document;
  document.language = language;
  for (const auto& [name, text] : labels) document.labels.push_back(CsfLabel{name, {CsfString{text, std::nullopt}}});
  return document;
}

}  // namespace kestrum::gamegen
