#pragma once
// CSF string files: the game's own texts, one label per key.
//
// Layout (little-endian): a 24-byte header (identifier " FSC", version, label
// count, string count, unused, language id), then the labels. A label is its
// identifier, string count, name length and Latin-1 name; each of its strings
// is an identifier ("STR " or, with an extra value, "STRW"), a length in UTF-16
// units, the text with every byte complemented, and for "STRW" a byte count
// and that many bytes of extra text, which the engine does not use.
//
// Reading is forgiving the way the game is: damaged data ends the read at the
// damage and keeps every label read before it (a "STRW" text whose extra
// length is cut off by the end of the data is kept, with a warning); each
// problem is logged as a warning through the engine log and kept in
// `messages`. Only a file that is not a CSF file at all (too short for a
// header, or a wrong identifier) is refused with CsfFormatError, so an HTML
// error page served in place of a string file never fills the table with
// rubbish.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrum::data {
class VirtualFile;
}

namespace kestrum::data::strings {

enum class CsfLanguage : std::int32_t {
  EnglishUS = 0,
  EnglishUK = 1,
  German = 2,
  French = 3,
  Spanish = 4,
  Italian = 5,
  Japanese = 6,
  Jabberwockie = 7,
  Korean = 8,
  Unknown = 9,
  ChineseCN = 100,
  ChineseTW = 101,
};

// The locale name of a language ("en-US", "zh-CN", ...); none for
// Jabberwockie, Unknown and ids the game never used.
std::optional<std::string_view> isoLocaleOf(std::int32_t language);

class CsfFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CsfMessage {
  enum class Level { Warning, Error };
  Level level;
  std::string text;
};

class CsfFile {
 public:
  // Reads a whole CSF file. Throws CsfFormatError only when the bytes are not
  // a CSF file; see above for damaged files.
  static CsfFile read(std::span<const std::uint8_t> bytes);
  static CsfFile read(const VirtualFile& file);

  std::int32_t language() const { return language_; }
  std::optional<std::string_view> getIsoLocale() const { return isoLocaleOf(language_); }

  // Label name upper-cased -> text (UTF-8), in the order the labels were
  // first met; a later label of the same name replaces the earlier text. The
  // Latin-1 name is upper-cased as file names are for the name hash
  // (base/text/upper_case.h): "café:x" is "CAFÉ:X", "straße:y" "STRASSE:Y".
  const std::vector<std::pair<std::string, std::string>>& data() const { return entries_; }
  const std::string* find(std::string_view upperName) const;

  const std::vector<CsfMessage>& messages() const { return messages_; }

 private:
  void put(std::string upperName, std::string text);

  std::int32_t language_ = 0;
  std::vector<std::pair<std::string, std::string>> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<CsfMessage> messages_;
};

}  // namespace kestrum::data::strings
