#pragma once
// Key tables: how a rules record reads its keys.
//
// Every record declares its keys once, in a list macro of entries
//   X(KIND, "IniKey", field, arguments...)
// in reading order. The same list declares the record's members (with their
// defaults) and builds a constexpr table of KeySpec, which one loop
// (readKeys) reads from the record's section and one loop (writeKeys) dumps
// as JSON. A key is therefore added, renamed or given a new default in one
// place, and the table itself can be listed and checked (keyTable below).
//
// Kinds and their arguments:
//   NUM   default               number (section accessor; invalid -> default)
//   NUMC  default, min, max     number clamped to [min, max]
//   INT   default               number rounded down
//   INTC  default, min, max     rounded down, then clamped
//   FIX   default               fixed-point number (IniSection::getFixed)
//   FLAG  yesFor                flag; its default is yes for the object types in the mask
//   FLAGO yesFor, readFor       flag read only for the types in readFor (no for the others)
//   FLAGN                       flag stored inverted (NotHuman in isHuman): the key's
//                               default is no, so the field's is yes
//   TEXT  default               text as written
//   NAME                        text where empty or "none" (any case) means none ("")
//   FTEXT default               text; missing or empty falls back to the context's
//                               fallback section, then to the default
//   LIST                        list of texts
//   NUMS                        list of numbers
//   ENUM  Type, members, default, ignoreCase   enumeration by name
//   ENUMZ Type, members, default, ignoreCase   the same, through the movement zone aliases
//   ENUMN Type, members, default               enumeration by number
//   ENUMS members, ignoreCase                  list of enumeration members (std::vector<int>)
//
// Defaults that depend on another key, on a global record or on derived
// values are not table defaults: the record sets them after the loop and
// says so next to the entry.
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/ini/ini_section.h"
#include "data/rules/json_writer.h"
#include "data/rules/rules_enums.h"

namespace kestrum::data {

enum class KeyKind : std::uint8_t {
  Number,
  Integer,
  Fixed,
  Flag,
  Text,
  Name,
  FallbackText,
  List,
  NumberList,
  Enum,
  EnumNumeric,
  EnumList,
  InvertedFlag
};

std::string_view keyKindName(KeyKind kind);

inline constexpr double kNoMin = -std::numeric_limits<double>::infinity();
inline constexpr double kNoMax = std::numeric_limits<double>::infinity();

// What a record is read as: the object type decides type-dependent defaults;
// `fallback` is the section FTEXT keys fall back to.
struct KeyContext {
  const IniSection& section;
  ObjectType type = ObjectType::None;
  const IniSection* fallback = nullptr;
};

template <class R>
struct KeySpec {
  std::string_view iniKey;
  std::string_view field;
  KeyKind kind;
  double number = 0;           // numeric default (flags: 0 or 1 unless yesFor says otherwise)
  std::string_view text = {};  // text default
  double min = kNoMin, max = kNoMax;
  std::span<const IniEnumMember> members = {};
  bool ignoreCase = false;
  std::span<const IniEnumAlias> aliases = {};
  TypeMask yesFor = kNoTypes;    // flags: default yes for these types
  TypeMask readFor = kAllTypes;  // flags: read only for these types
  void (*read)(R&, const KeyContext&, const KeySpec&) = nullptr;
  void (*write)(const R&, JsonWriter&) = nullptr;

  double numberDefault() const { return number; }
  bool flagDefault(ObjectType type) const { return (yesFor & typeBit(type)) != 0; }
};

// --- the readers every entry's read function calls --------------------------

template <class R>
void readKey(double& out, const KeyContext& c, const KeySpec<R>& k) {
  double v =
      k.kind == KeyKind::Fixed ? c.section.getFixed(k.iniKey, k.number) : c.section.getNumber(k.iniKey, k.number);
  if (k.kind == KeyKind::Integer) v = std::floor(v);
  if (v < k.min) v = k.min;
  if (v > k.max) v = k.max;
  out = v;
}

template <class R>
void readKey(bool& out, const KeyContext& c, const KeySpec<R>& k) {
  if ((k.readFor & typeBit(c.type)) == 0) {
    out = false;
    return;
  }
  const bool value = c.section.getBool(k.iniKey, k.flagDefault(c.type));
  out = k.kind == KeyKind::InvertedFlag ? !value : value;
}

bool isNoneName(std::string_view text);

template <class R>
void readKey(std::string& out, const KeyContext& c, const KeySpec<R>& k) {
  if (k.kind == KeyKind::FallbackText) {
    out = c.section.getString(k.iniKey);
    if (out.empty() && c.fallback) out = c.fallback->getString(k.iniKey);
    if (out.empty()) out = std::string(k.text);
    return;
  }
  out = c.section.getString(k.iniKey, k.text);
  if (k.kind == KeyKind::Name && isNoneName(out)) out.clear();
}

template <class R>
void readKey(std::vector<std::string>& out, const KeyContext& c, const KeySpec<R>& k) {
  out = c.section.getArray(k.iniKey);
}

template <class R>
void readKey(std::vector<double>& out, const KeyContext& c, const KeySpec<R>& k) {
  out = c.section.getNumberArray(k.iniKey);
}

template <class R>
void readKey(std::vector<int>& out, const KeyContext& c, const KeySpec<R>& k) {
  out = c.section.getEnumArray(k.iniKey, k.members, std::nullopt, {}, k.ignoreCase);
}

template <class R, class E>
requires std::is_enum_v<E>
void readKey(E& out, const KeyContext& c, const KeySpec<R>& k) {
  const int fallback = static_cast<int>(k.number);
  out = static_cast<E>(k.kind == KeyKind::EnumNumeric
                           ? c.section.getEnumNumeric(k.iniKey, k.members, fallback)
                           : c.section.getEnum(k.iniKey, k.members, fallback, k.ignoreCase, k.aliases));
}

template <class E>
requires std::is_enum_v<E>
void writeValue(JsonWriter& w, E value) { w.value(static_cast<int>(value)); }
template <class T>
requires(!std::is_enum_v<T>) void writeValue(JsonWriter& w, const T& value) { w.value(value); }

template <class R>
void readKeys(R& record, const KeyContext& context, std::span<const KeySpec<R>> table) {
  for (const auto& spec : table) spec.read(record, context, spec);
}

template <class R>
void writeKeys(const R& record, JsonWriter& w, std::span<const KeySpec<R>> table) {
  for (const auto& spec : table) {
    w.key(spec.field);
    spec.write(record, w);
  }
}

// One row of a table as data, for listing and checking tables.
struct KeyRow {
  std::string_view iniKey;
  std::string_view field;
  KeyKind kind;
  double number;
  std::string_view text;
  double min, max;
};

template <class R>
std::vector<KeyRow> keyRows(std::span<const KeySpec<R>> table) {
  std::vector<KeyRow> rows;
  rows.reserve(table.size());
  for (const auto& s : table) rows.push_back({s.iniKey, s.field, s.kind, s.number, s.text, s.min, s.max});
  return rows;
}

}  // namespace kestrum::data

// Defines keyTable, readKeys and writeKeys of a record declared with
// KESTRUM_KEY_RECORD (data/rules/global_rules.h) or by hand.
#define KESTRUM_DEFINE_KEY_TABLE_ONLY(Name, KEYS)                                \
  namespace Name##Keys {                                                         \
    using Record = Name;                                                         \
    constexpr ::kestrum::data::KeySpec<Name> table[] = {KEYS(KESTRUM_KEY_SPEC)}; \
  }                                                                              \
  std::span<const ::kestrum::data::KeySpec<Name>> Name::keyTable() { return Name##Keys::table; }
#define KESTRUM_DEFINE_KEY_TABLE(Name, KEYS)                                                                     \
  KESTRUM_DEFINE_KEY_TABLE_ONLY(Name, KEYS)                                                                      \
  void Name::readKeys(const ::kestrum::data::KeyContext& c) { ::kestrum::data::readKeys(*this, c, keyTable()); } \
  void Name::writeKeys(::kestrum::data::JsonWriter& w) const { ::kestrum::data::writeKeys(*this, w, keyTable()); }

// --- list-macro plumbing ------------------------------------------------------
// KESTRUM_DECLARE_KEY declares the member of one entry; KESTRUM_KEY_SPEC
// builds its table row for the record type named `Record` in scope.

#define KESTRUM_DECLARE_KEY(kind, key, field, ...) KESTRUM_DECL_##kind(field, __VA_ARGS__)
#define KESTRUM_DECL_NUM(field, def) double field = def;
#define KESTRUM_DECL_NUMC(field, def, lo, hi) double field = def;
#define KESTRUM_DECL_INT(field, def) double field = def;
#define KESTRUM_DECL_INTC(field, def, lo, hi) double field = def;
#define KESTRUM_DECL_FIX(field, def) double field = def;
#define KESTRUM_DECL_FLAG(field, yesFor) bool field = false;
#define KESTRUM_DECL_FLAGO(field, yesFor, readFor) bool field = false;
#define KESTRUM_DECL_FLAGN(field, unused) bool field = true;
#define KESTRUM_DECL_TEXT(field, def) std::string field = def;
#define KESTRUM_DECL_NAME(field, unused) std::string field;
#define KESTRUM_DECL_FTEXT(field, def) std::string field = def;
#define KESTRUM_DECL_LIST(field, unused) std::vector<std::string> field;
#define KESTRUM_DECL_NUMS(field, unused) std::vector<double> field;
#define KESTRUM_DECL_ENUM(field, Type, members, def, icase) Type field = def;
#define KESTRUM_DECL_ENUMN(field, Type, members, def) Type field = def;
#define KESTRUM_DECL_ENUMZ(field, Type, members, def, icase) Type field = def;
#define KESTRUM_DECL_ENUMS(field, members, icase) std::vector<int> field;

#define KESTRUM_KEY_IO(field)                                                                      \
  [](Record& r, const ::kestrum::data::KeyContext& c, const ::kestrum::data::KeySpec<Record>& k) { \
    ::kestrum::data::readKey(r.field, c, k);                                                       \
  },                                                                                               \
      [](const Record& r, ::kestrum::data::JsonWriter& w) { ::kestrum::data::writeValue(w, r.field); }

#define KESTRUM_KEY_SPEC(kind, key, field, ...) KESTRUM_SPEC_##kind(key, field, __VA_ARGS__),
#define KESTRUM_SPEC_ROW(key, field, kind, number, text, lo, hi, members, icase, aliases, yes, readFor)       \
  ::kestrum::data::KeySpec<Record> {                                                                          \
    key, #field, ::kestrum::data::KeyKind::kind, number, text, lo, hi, members, icase, aliases, yes, readFor, \
        KESTRUM_KEY_IO(field)                                                                                 \
  }
#define KESTRUM_SPEC_NUM(key, field, def)                                                                           \
  KESTRUM_SPEC_ROW(key, field, Number, def, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, 0, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_NUMC(key, field, def, lo, hi) \
  KESTRUM_SPEC_ROW(key, field, Number, def, {}, lo, hi, {}, false, {}, 0, ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_INT(key, field, def)                                                                            \
  KESTRUM_SPEC_ROW(key, field, Integer, def, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, 0, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_INTC(key, field, def, lo, hi) \
  KESTRUM_SPEC_ROW(key, field, Integer, def, {}, lo, hi, {}, false, {}, 0, ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_FIX(key, field, def)                                                                          \
  KESTRUM_SPEC_ROW(key, field, Fixed, def, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, 0, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_FLAG(key, field, yesFor)                                                                        \
  KESTRUM_SPEC_ROW(key, field, Flag, 0, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, yesFor, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_FLAGO(key, field, yesFor, readFor)                                                              \
  KESTRUM_SPEC_ROW(key, field, Flag, 0, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, yesFor, \
                   readFor)
#define KESTRUM_SPEC_FLAGN(key, field, unused)                                                                       \
  KESTRUM_SPEC_ROW(key, field, InvertedFlag, 0, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, \
                   0, ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_TEXT(key, field, def)                                                                       \
  KESTRUM_SPEC_ROW(key, field, Text, 0, def, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, 0, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_NAME(key, field, unused)                                                                   \
  KESTRUM_SPEC_ROW(key, field, Name, 0, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, 0, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_LIST(key, field, unused)                                                                   \
  KESTRUM_SPEC_ROW(key, field, List, 0, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, 0, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_NUMS(key, field, unused)                                                                         \
  KESTRUM_SPEC_ROW(key, field, NumberList, 0, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, 0, \
                   ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_ENUM(key, field, Type, members, def, icase)                                                  \
  KESTRUM_SPEC_ROW(key, field, Enum, static_cast<int>(def), {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, \
                   members, icase, {}, 0, ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_ENUMN(key, field, Type, members, def)                                      \
  KESTRUM_SPEC_ROW(key, field, EnumNumeric, static_cast<int>(def), {}, ::kestrum::data::kNoMin, \
                   ::kestrum::data::kNoMax, members, false, {}, 0, ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_ENUMS(key, field, members, icase)                                                                \
  KESTRUM_SPEC_ROW(key, field, EnumList, 0, {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, members, icase, {}, \
                   0, ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_FTEXT(key, field, def)                                                                           \
  KESTRUM_SPEC_ROW(key, field, FallbackText, 0, def, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, {}, false, {}, \
                   0, ::kestrum::data::kAllTypes)
#define KESTRUM_SPEC_ENUMZ(key, field, Type, members, def, icase)                                                 \
  KESTRUM_SPEC_ROW(key, field, Enum, static_cast<int>(def), {}, ::kestrum::data::kNoMin, ::kestrum::data::kNoMax, \
                   members, icase, ::kestrum::data::kMovementZoneAliases, 0, ::kestrum::data::kAllTypes)
