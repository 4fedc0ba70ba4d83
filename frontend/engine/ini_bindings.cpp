// Bindings of the INI reader for the page's own settings files (config.ini,
// mods.ini, keyboard.ini): the page parses and writes INI through the
// engine, so both halves read a file the same way.
//
// Both answer with the envelope of door.h and cross in bulk (door_codec.h);
// engine_module.ts encodes and decodes, so the page sees:
//
//   parseIni(text) -> [{ name, entries: [{ key, value }], sections? }]
//       sections in file order ("__ROOT__" included); a value is a string,
//       or an array of strings for "key[]=" lists. The text goes in as UTF-8
//       bytes, the sections come out as JSON text.
//   serializeIni(data) -> string
//       data is either that array shape (a section may also carry
//       `sections`, an array of subsections of the same shape) or a plain
//       object {Section: {key: "text" | ["items"], Sub: {...}}}. The page
//       packs it into one buffer of nodes:
//         kind u32 (0 text, 1 list, 2 object, 3 other), name,
//         then for text: the text; list: count, items; object: count, nodes.
//       The text is the engine's exact serialisation (CR LF line ends).
//
// Texts are UTF-8 on the C++ side.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <utility>
#include <vector>

#include "data/ini/ini_file.h"
#include "engine/door.h"
#include "engine/door_codec.h"

namespace {

using emscripten::val;
using kestrum::data::IniData;
using kestrum::data::IniFile;
using kestrum::data::IniList;
using kestrum::data::IniSection;
using kestrum::data::IniTextEncoding;
using kestrum::door::appendJsonString;
using kestrum::door::PackedReader;

// Deeper nesting than any settings file has; refused rather than recursed into.
constexpr int kMaxDepth = 64;

IniData nodeOf(PackedReader& in, int depth) {
  if (depth > kMaxDepth) PackedReader::fail();
  const std::uint32_t kind = in.number();
  std::string name = in.text();
  switch (kind) {
    case 0:
      return IniData::ofText(std::move(name), in.text());
    case 1: {
      IniList items(in.count(4));
      for (auto& item : items) item = in.text();
      return IniData::ofList(std::move(name), std::move(items));
    }
    case 2: {
      IniData data = IniData::object(std::move(name));
      const std::uint32_t members = in.count(8);
      data.members.reserve(members);
      for (std::uint32_t i = 0; i < members; ++i) data.members.push_back(nodeOf(in, depth + 1));
      return data;
    }
    case 3:
      return IniData::other(std::move(name));
    default:
      PackedReader::fail();
  }
}

void appendValue(std::string& out, const kestrum::data::IniValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    appendJsonString(out, *text);
    return;
  }
  out += '[';
  bool first = true;
  for (const auto& item : std::get<IniList>(value)) {
    if (!first) out += ',';
    first = false;
    appendJsonString(out, item);
  }
  out += ']';
}

void appendSection(std::string& out, const IniSection& section) {
  out += "{\"name\":";
  appendJsonString(out, section.name());
  out += ",\"entries\":[";
  bool first = true;
  for (const auto& entry : section.entries()) {
    if (!first) out += ',';
    first = false;
    out += "{\"key\":";
    appendJsonString(out, entry.key);
    out += ",\"value\":";
    appendValue(out, entry.value);
    out += '}';
  }
  out += ']';
  const auto subsections = section.sections();
  if (!subsections.empty()) {
    out += ",\"sections\":[";
    for (std::size_t i = 0; i < subsections.size(); ++i) {
      if (i) out += ',';
      appendSection(out, *subsections[i]);
    }
    out += ']';
  }
  out += '}';
}

// The text arrives as UTF-8 bytes: the page's TextEncoder is many times
// faster than embind's character-by-character string conversion.
val parseIni(const val& utf8) {
  return kestrum::door::guard([&] {
    const auto bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(utf8);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const IniFile file = IniFile::fromText(text, IniTextEncoding::Utf8);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    out += '[';
    bool first = true;
    for (const IniSection* section : file.getOrderedSections()) {
      if (!first) out += ',';
      first = false;
      appendSection(out, *section);
    }
    out += ']';
    return out;
  });
}

val serializeIni(const val& packed) {
  return kestrum::door::guard([&] {
    const auto bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(packed);
    PackedReader in(bytes);
    IniData data = nodeOf(in, 0);
    if (!in.atEnd()) PackedReader::fail();
    return IniFile::fromJson(data).toString();
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_ini) {
  emscripten::function("parseIni", &parseIni);
  emscripten::function("serializeIni", &serializeIni);
}
