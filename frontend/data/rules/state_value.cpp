/*
 * Reads JSON text into a StateValue tree and writes such a tree back as JSON. StateValue::parse
 * runs a recursive descent Parser whose methods share one cursor, at_, and move it forward as they
 * accept text; the first problem throws std::invalid_argument with the cursor position. In the
 * other direction toJson walks the tree with write, which feeds a JsonWriter. Object members are
 * kept as a list in text order, so repeated keys stay in the tree.
 */
#include "data/rules/state_value.h"

#include <stdexcept>

#include "base/js_number.h"
#include "base/text/utf.h"
#include "data/rules/json_writer.h"

namespace kestrum::data {
namespace {

class Parser {
 public:
  // Only a view is kept, so the text must outlive the parser.
  explicit Parser(std::string_view text) : t_(text) {}

  StateValue document() {
    StateValue v = value();
    space();
    // Anything but whitespace after the value is an error: "1 2" stops with position 2.
    if (at_ != t_.size()) fail();
    return v;
  }

 private:
  [[noreturn]] void fail() const { throw std::invalid_argument("Invalid JSON at " + std::to_string(at_)); }
  void space() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
  }
  // Leading whitespace is skipped even when the character does not match, so a failed eat can
  // still move the cursor.
  bool eat(char c) {
    space();
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!eat(c)) fail();
  }
  // The cursor moves only on a full match, which lets value try one word after another from the
  // same place.
  bool word(std::string_view w) {
    if (t_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  StateValue value() {
    // Limits the recursion, and with it the stack used: 200 nested arrays are accepted, the next
    // level fails. The count is lowered again only on normal return, because a failure ends the
    // whole parse.
    if (++depth_ > 200) fail();
    space();
    if (at_ >= t_.size()) fail();
    StateValue out;
    const char c = t_[at_];
    if (c == '{') {
      ++at_;
      StateValue::Object object;
      if (!eat('}')) {
        do {
          // string expects the quote right at the cursor, so whitespace before a key is skipped
          // here. After a comma another key is required, which makes a trailing comma an error.
          space();
          std::string key = string();
          expect(':');
          object.emplace_back(std::move(key), value());
        } while (eat(','));
        expect('}');
      }
      out.value = std::move(object);
    } else if (c == '[') {
      ++at_;
      StateValue::Array array;
      if (!eat(']')) {
        do array.push_back(value());
        while (eat(','));
        expect(']');
      }
      out.value = std::move(array);
    } else if (c == '"') {
      out.value = string();
    } else if (word("true")) {
      out.value = true;
    } else if (word("false")) {
      out.value = false;
    } else if (word("null")) {
      out.value = nullptr;
    } else {
      // Everything not recognized above ends here, so an unknown word fails in number at its first
      // character.
      out.value = number();
    }
    --depth_;
    return out;
  }

  double number() {
    const std::size_t start = at_;
    if (at_ < t_.size() && t_[at_] == '-') ++at_;
    // Returns whether at least one digit was read. That rejects "-", "1." and "1e", while "-1.5e3"
    // is taken whole.
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < t_.size() && t_[at_] >= '0' && t_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (!digits()) fail();
    if (at_ < t_.size() && t_[at_] == '.') {
      ++at_;
      if (!digits()) fail();
    }
    if (at_ < t_.size() && (t_[at_] == 'e' || t_[at_] == 'E')) {
      ++at_;
      if (at_ < t_.size() && (t_[at_] == '+' || t_[at_] == '-')) ++at_;
      if (!digits()) fail();
    }
    return stringToNumber(t_.substr(start, at_ - start));
  }

  std::string string() {
    if (at_ >= t_.size() || t_[at_] != '"') fail();
    ++at_;
    std::string out;
    while (true) {
      if (at_ >= t_.size()) fail();
      const char c = t_[at_++];
      if (c == '"') return out;
      // Through unsigned char, since the UTF-8 bytes from 0x80 up would be negative in a signed
      // char and be mistaken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) fail();
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= t_.size()) fail();
      const char e = t_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          // Checked once for the four reads below. Each digit shifts the unit by four bits, so
          // 0041 gives 0x41, the letter A.
          if (at_ + 4 > t_.size()) fail();
          char32_t unit = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = t_[at_++];
            unit <<= 4;
            if (h >= '0' && h <= '9') unit |= static_cast<char32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') unit |= static_cast<char32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') unit |= static_cast<char32_t>(h - 'A' + 10);
            else fail();
          }
          // Surrogates are kept as replacement characters: names are plain text.
          appendCodePoint(out, unit >= 0xD800 && unit <= 0xDFFF ? U'\uFFFD' : unit);
          break;
        }
        default:
          fail();
      }
    }
  }

  std::string_view t_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

void write(JsonWriter& w, const StateValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Picked at compile time for each alternative of the variant; the last branch is the
        // object, written in stored order.
        if constexpr (std::is_same_v<T, std::nullptr_t>) w.null();
        else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, std::string>)
          w.value(x);
        else if constexpr (std::is_same_v<T, StateValue::Array>) {
          w.beginArray();
          for (const auto& item : x) write(w, item);
          w.endArray();
        } else {
          w.beginObject();
          for (const auto& [k, item] : x) {
            w.key(k);
            write(w, item);
          }
          w.endObject();
        }
      },
      v.value);
}

}  // namespace

const StateValue* StateValue::member(std::string_view name) const {
  const auto* object = std::get_if<Object>(&value);
  if (!object) return nullptr;
  // The first match wins: with "a" stored as 1 and again as 2, this gives 1. The pointer refers
  // into this value and lasts no longer than it.
  for (const auto& [k, v] : *object)
    if (k == name) return &v;
  return nullptr;
}

StateValue StateValue::parse(std::string_view json) { return Parser(json).document(); }

std::string StateValue::toJson() const {
  JsonWriter w;
  write(w, *this);
  return w.take();
}

}  // namespace kestrum::data
