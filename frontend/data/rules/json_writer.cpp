/*
 * Builds JSON by appending to one string, with a stack holding one flag per open container to
 * decide where commas go. Keys, values and opening brackets pass through separate first; key then
 * sets afterKey_, so its value follows the colon directly. Begin and end calls must pair up,
 * because nothing checks them.
 */
#include "data/rules/json_writer.h"

#include <cmath>
#include <cstdio>

#include "base/js_number.h"

namespace kestrum::data {

void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // The stack is empty at top level, so a lone value gets no comma. In [1,2] the flag is true
  // before 1 and false before 2.
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::beginObject() {
  separate();
  out_ += '{';
  first_.push_back(true);
}

void JsonWriter::endObject() {
  out_ += '}';
  first_.pop_back();
}

void JsonWriter::beginArray() {
  separate();
  out_ += '[';
  first_.push_back(true);
}

void JsonWriter::endArray() {
  out_ += ']';
  first_.pop_back();
}

void JsonWriter::key(std::string_view name) {
  separate();
  writeString(name);
  out_ += ':';
  afterKey_ = true;
}

void JsonWriter::value(double number) {
  separate();
  out_ += std::isfinite(number) ? numberToString(number) : "null";
}

void JsonWriter::value(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::value(std::string_view text) {
  separate();
  writeString(text);
}

void JsonWriter::writeString(std::string_view text) {
  out_ += '"';
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the < 0x20 test;
    // unsigned, they are copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out_ += escape;
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
}

void JsonWriter::value(const std::vector<std::string>& texts) {
  beginArray();
  for (const auto& t : texts) value(std::string_view(t));
  endArray();
}

void JsonWriter::value(const std::vector<double>& numbers) {
  beginArray();
  for (const double n : numbers) value(n);
  endArray();
}

void JsonWriter::value(const std::vector<int>& numbers) {
  beginArray();
  for (const int n : numbers) value(n);
  endArray();
}

}  // namespace kestrum::data
