// Bindings of the INI reader for the page's own settings files (config.ini,
// mods.ini, keyboard.ini): the page parses and writes INI through the
// engine, so both halves read a file the same way.
//
// Both answer with the envelope of door.h; the values are:
//
//   parseIni(text) -> [{ name, entries: [{ key, value }] }]
//       sections in file order ("__ROOT__" included); a value is a string,
//       or an array of strings for "key[]=" lists.
//   serializeIni(data) -> string
//       data is either that array shape (a section may also carry
//       `sections`, an array of subsections of the same shape) or a plain
//       object {Section: {key: "text" | ["items"], Sub: {...}}}. The text is
//       the engine's exact serialisation (CR LF line ends).
//
// Texts cross as JavaScript strings, so they are UTF-8 on the C++ side.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <utility>
#include <vector>

#include "data/ini/ini_file.h"
#include "engine/door.h"

namespace {

using emscripten::val;
using kestrum::data::IniData;
using kestrum::data::IniFile;
using kestrum::data::IniList;
using kestrum::data::IniSection;
using kestrum::data::IniTextEncoding;

bool isArray(const val& v) { return val::global("Array").call<bool>("isArray", v); }
bool isString(const val& v) { return v.typeOf().as<std::string>() == "string"; }
bool isPlainObject(const val& v) { return !v.isNull() && v.typeOf().as<std::string>() == "object" && !isArray(v); }
std::string textOf(const val& v) { return isString(v) ? v.as<std::string>() : val::global("String")(v).as<std::string>(); }

IniList listOf(const val& array) {
  IniList items;
  const auto length = array["length"].as<unsigned>();
  items.reserve(length);
  for (unsigned i = 0; i < length; ++i) items.push_back(textOf(array[i]));
  return items;
}

// A value of the plain-object form: a text, a list, a subsection or nothing.
IniData memberOf(std::string name, const val& value);

IniData objectOf(std::string name, const val& object) {
  IniData data = IniData::object(std::move(name));
  const val entries = val::global("Object").call<val>("entries", object);
  const auto length = entries["length"].as<unsigned>();
  for (unsigned i = 0; i < length; ++i) {
    const val entry = entries[i];
    data.members.push_back(memberOf(entry[0].as<std::string>(), entry[1]));
  }
  return data;
}

IniData memberOf(std::string name, const val& value) {
  if (isString(value)) return IniData::ofText(std::move(name), value.as<std::string>());
  if (isArray(value)) return IniData::ofList(std::move(name), listOf(value));
  if (isPlainObject(value)) return objectOf(std::move(name), value);
  return IniData::other(std::move(name));
}

// One section of the array form.
IniData sectionOf(const val& section) {
  if (!isPlainObject(section)) return IniData::other(isString(section) ? section.as<std::string>() : "");
  IniData data = IniData::object(textOf(section["name"]));
  const val entries = section["entries"];
  if (isArray(entries)) {
    const auto length = entries["length"].as<unsigned>();
    for (unsigned i = 0; i < length; ++i) {
      const val entry = entries[i];
      if (!isPlainObject(entry)) continue;
      data.members.push_back(memberOf(textOf(entry["key"]), entry["value"]));
    }
  }
  const val subsections = section["sections"];
  if (isArray(subsections)) {
    const auto length = subsections["length"].as<unsigned>();
    for (unsigned i = 0; i < length; ++i) {
      IniData sub = sectionOf(subsections[i]);
      if (sub.kind == IniData::Kind::Object) data.members.push_back(std::move(sub));
    }
  }
  return data;
}

IniData dataOf(const val& input) {
  if (isArray(input)) {
    IniData root = IniData::object("");
    const auto length = input["length"].as<unsigned>();
    for (unsigned i = 0; i < length; ++i) root.members.push_back(sectionOf(input[i]));
    return root;
  }
  if (isPlainObject(input)) return objectOf("", input);
  return IniData::other("");
}

val valueOf(const kestrum::data::IniValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return val(*text);
  val items = val::array();
  for (const auto& item : std::get<IniList>(value)) items.call<void>("push", item);
  return items;
}

val sectionValue(const IniSection& section) {
  val out = val::object();
  out.set("name", section.name());
  val entries = val::array();
  for (const auto& entry : section.entries()) {
    val e = val::object();
    e.set("key", entry.key);
    e.set("value", valueOf(entry.value));
    entries.call<void>("push", e);
  }
  out.set("entries", entries);
  const auto subsections = section.sections();
  if (!subsections.empty()) {
    val subs = val::array();
    for (const IniSection* sub : subsections) subs.call<void>("push", sectionValue(*sub));
    out.set("sections", subs);
  }
  return out;
}

val parseIni(const std::string& text) {
  return kestrum::door::guard([&] {
    const IniFile file = IniFile::fromText(text, IniTextEncoding::Utf8);
    val sections = val::array();
    for (const IniSection* section : file.getOrderedSections()) sections.call<void>("push", sectionValue(*section));
    return sections;
  });
}

val serializeIni(const val& data) {
  return kestrum::door::guard([&] { return IniFile::fromJson(dataOf(data)).toString(); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_ini) {
  emscripten::function("parseIni", &parseIni);
  emscripten::function("serializeIni", &serializeIni);
}
