#pragma once
// JsonWriter: compact JSON text of rules records, the same bytes natively and
// in WebAssembly. Numbers are written as JavaScript writes them (shortest
// round-trip digits, base/js_number.h); a non-finite number is written as
// null, as JSON.stringify does. Members come out in the order they are
// written, so a record's dump follows its reading order.
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::data {

class JsonWriter {
 public:
  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);

  void value(double number);
  void value(int number) { value(static_cast<double>(number)); }
  void value(bool flag);
  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(const std::string& text) { value(std::string_view(text)); }
  void value(const std::vector<std::string>& texts);
  void value(const std::vector<double>& numbers);
  void value(const std::vector<int>& numbers);
  void null();

  template <class T>
  void member(std::string_view name, const T& v) {
    key(name);
    value(v);
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();
  void writeString(std::string_view text);

  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool afterKey_ = false;
};

}  // namespace kestrum::data
