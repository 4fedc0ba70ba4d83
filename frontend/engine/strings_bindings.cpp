// Bindings of the string tables: CSF files and the layered table `Strings`.
// Texts cross as JavaScript strings; CSF bytes cross once, as a Uint8Array.
// Every method answers with the envelope of door.h; the values are described
// at each method.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/strings/csf_file.h"
#include "data/strings/strings.h"
#include "engine/door.h"
#include "engine/door_codec.h"

namespace {

using emscripten::val;
using kestrum::data::strings::CsfFile;
using kestrum::data::strings::FormatArg;
using kestrum::data::strings::StringCandidate;
using kestrum::data::strings::StringLayer;
using kestrum::data::strings::Strings;
using kestrum::data::strings::StringSource;
using kestrum::door::guard;

StringLayer layerOf(const std::string& name) {
  const auto layer = kestrum::data::strings::layerFromName(name);
  if (!layer) throw std::invalid_argument("Unknown string layer: " + name);
  return *layer;
}

val candidateObject(const StringCandidate& candidate) {
  val out = val::object();
  out.set("text", candidate.text);
  out.set("layer", std::string(kestrum::data::strings::layerName(candidate.layer)));
  out.set("file", candidate.source.file);
  out.set("archive", candidate.source.archive);
  return out;
}

class StringTable {
 public:
  // Reads a CSF file and merges its labels into `layer`. Value:
  // {added, newKeys, language, locale} (locale null for a language without
  // one); a CsfFormatError when the bytes are not a CSF file.
  val mergeCsf(val bytes, const std::string& layer, const std::string& file, const std::string& archive) {
    return guard([&] {
      const auto target = layerOf(layer);
      const auto data = emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
      const CsfFile csf = CsfFile::read(data);
      const auto merged = strings_.fromCsf(csf, target, StringSource{file, archive});
      val out = val::object();
      out.set("added", static_cast<double>(merged.added));
      out.set("newKeys", static_cast<double>(merged.newKeys));
      out.set("language", csf.language());
      const auto locale = csf.getIsoLocale();
      out.set("locale", locale ? val(std::string(*locale)) : val::null());
      return out;
    });
  }

  // Merges a flat {key: text} object (a locale file); members whose value is
  // not a string are skipped. Value: {added, newKeys}.
  val mergeEntries(val object, const std::string& layer, const std::string& file) {
    return guard([&] { return mergeEntriesOf(object, layer, file); });
  }

  val setValue(const std::string& key, const std::string& text, const std::string& layer) {
    return guard([&] { strings_.setValue(key, text, layerOf(layer)); });
  }

  val has(const std::string& key) const {
    return guard([&] { return strings_.has(key); });
  }

  // `args` is an array of the values to format with; numbers keep the text
  // the page gives them, so "%s" of a number reads as the page writes it.
  val get(const std::string& key, val args) const {
    return guard([&] { return getText(key, args); });
  }

  // Every key, as one JSON array text (thousands of keys cross in one call).
  val getKeys() const {
    return guard([&] {
      std::string out = "[";
      for (const auto& key : strings_.getKeys()) {
        if (out.size() > 1) out += ',';
        kestrum::door::appendJsonString(out, key);
      }
      out += ']';
      return out;
    });
  }

  val explain(const std::string& key) const {
    return guard([&] { return explanationOf(key); });
  }

 private:
  val mergeEntriesOf(const val& object, const std::string& layer, const std::string& file) {
    const auto target = layerOf(layer);
    const val entries = val::global("Object").call<val>("entries", object);
    const auto count = entries["length"].as<unsigned>();
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      const val entry = entries[i];
      const val text = entry[1];
      if (text.typeOf().as<std::string>() != "string") continue;
      pairs.emplace_back(entry[0].as<std::string>(), text.as<std::string>());
    }
    const auto merged = strings_.fromEntries(pairs, target, StringSource{file, ""});
    val out = val::object();
    out.set("added", static_cast<double>(merged.added));
    out.set("newKeys", static_cast<double>(merged.newKeys));
    return out;
  }

  std::string getText(const std::string& key, const val& args) const {
    std::vector<FormatArg> values;
    if (!args.isUndefined() && !args.isNull()) {
      const auto count = args["length"].as<unsigned>();
      const val toText = val::global("String");
      for (unsigned i = 0; i < count; ++i) {
        const val item = args[i];
        std::string text = toText(item).as<std::string>();
        if (item.typeOf().as<std::string>() == "number") {
          values.push_back(FormatArg::ofNumber(item.as<double>(), std::move(text)));
        } else {
          values.push_back(FormatArg::ofText(std::move(text)));
        }
      }
    }
    return strings_.get(key, values);
  }

  val explanationOf(const std::string& key) const {
    const auto why = strings_.explain(key);
    val out = val::object();
    out.set("requestedKey", why.requestedKey);
    out.set("lookupKey", why.lookupKey);
    out.set("found", why.found);
    out.set("winner", why.winner ? candidateObject(*why.winner) : val::null());
    val shadowed = val::array();
    for (const auto& candidate : why.shadowed) shadowed.call<void>("push", candidateObject(candidate));
    out.set("shadowed", shadowed);
    return out;
  }

  Strings strings_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(kestrum_strings) {
  emscripten::class_<StringTable>("StringTable")
      .constructor<>()
      .function("mergeCsf", &StringTable::mergeCsf)
      .function("mergeEntries", &StringTable::mergeEntries)
      .function("setValue", &StringTable::setValue)
      .function("has", &StringTable::has)
      .function("get", &StringTable::get)
      .function("getKeys", &StringTable::getKeys)
      .function("explain", &StringTable::explain);
}
