#pragma once
// Writes CSF string files for the synthetic game: the same layout the engine
// reads (a 24-byte header, then labels whose texts are UTF-16 with every byte
// complemented). A label may carry any number of strings, and a string may
// carry an extra value, so tests can build every shape the game's files use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::gamegen {

struct CsfString {
  std::string text;                  // UTF-8
  std::optional<std::string> extra;  // written as a "STRW" string with this extra text
};

struct CsfLabel {
  std::string name;  // Latin-1 bytes as they go into the file
  std::vector<CsfString> strings;
};

struct CsfDocument {
  std::uint32_t version = 3;
  std::int32_t language = 0;
  std::vector<CsfLabel> labels;
};

std::vector<std::uint8_t> writeCsf(const CsfDocument& document);

// A document of single-string labels, in the given order.
CsfDocument csfDocument(std::int32_t language, const std::vector<std::pair<std::string, std::string>>& labels);

}  // namespace kestrum::gamegen
