/*
 * Turns raw C++ text into the channels, tokens and include list that the checks read. A Splitter
 * goes through the text once and keeps every offset unchanged, so one table of line starts serves
 * the original and both channels. readSourceText has to fill that table before it calls tokenize
 * and findIncludes, which use it to number lines. Unclosed comments and strings raise no error.
 */
#include "source-check/source_text.h"

#include <cctype>

namespace kestrum::checks {
namespace {

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits `text` into the code and comment channels. Every character of the
// input lands at the same offset in both outputs: in the channel it belongs
// to, and as a space (or the same newline) in the other.
class Splitter {
 public:
  // Both channels start as spaces, so only characters that belong to one, and newlines, need
  // writing.
  explicit Splitter(std::string_view text) : in_(text), code_(text.size(), ' '), comments_(text.size(), ' ') {}

  // Each branch consumes a whole comment or literal, so a `//` inside a string opens no comment
  // and a quote inside a comment opens no string.
  void run() {
    while (i_ < in_.size()) {
      const char c = in_[i_];
      if (c == '/' && peek(1) == '/') lineComment();
      else if (c == '/' && peek(1) == '*') blockComment();
      else if (c == '"') stringLiteral();
      else if (c == '\'' && !isDigitSeparator()) charLiteral();
      else keepCode();
    }
  }

  // Moves the channel out, so it is called once, after run().
  std::string takeCode() { return std::move(code_); }
  std::string takeComments() { return std::move(comments_); }

 private:
  // Past the end it gives '\0', which equals none of the characters it is compared with.
  char peek(std::size_t ahead) const { return i_ + ahead < in_.size() ? in_[i_ + ahead] : '\0'; }

  void keepCode() {
    code_[i_] = in_[i_];
    if (in_[i_] == '\n') comments_[i_] = '\n';
    ++i_;
  }
  void keepComment() {
    comments_[i_] = in_[i_];
    if (in_[i_] == '\n') code_[i_] = '\n';
    ++i_;
  }
  void blank() {  // literal contents: neither channel, but lines stay lines
    if (in_[i_] == '\n') code_[i_] = comments_[i_] = '\n';
    ++i_;
  }

  void lineComment() {
    // The newline itself is left to run(), which writes it to both channels.
    while (i_ < in_.size() && in_[i_] != '\n') {
      if (in_[i_] == '\\' && peek(1) == '\n') keepComment();  // a spliced line continues the comment
      keepComment();
    }
  }

  void blockComment() {
    keepComment();
    keepComment();
    while (i_ < in_.size() && !(in_[i_] == '*' && peek(1) == '/')) keepComment();
    if (i_ < in_.size()) {
      keepComment();
      keepComment();
    }
  }

  // A quote inside a number (1'000'000) separates digits; it opens nothing.
  bool isDigitSeparator() const {
    // Walks back to the start of the word. At the first quote of `1'000` that is `1`, a digit, so
    // the quote stays in the code. In `u'x'` it is `u`, so a literal begins.
    std::size_t start = i_;
    while (start > 0 && (isIdentifierChar(in_[start - 1]) || in_[start - 1] == '.')) --start;
    return start < i_ && std::isdigit(static_cast<unsigned char>(in_[start]));
  }

  // R"delim( ... )delim", with an optional u8/u/U/L prefix before the R.
  bool isRawStringStart() const {
    if (i_ == 0 || in_[i_ - 1] != 'R') return false;
    // Finds the start of the word that ends in R. `u8R` leaves the prefix `u8` and is raw; in a
    // word such as `FOOR` the prefix is no known one, and the string is ordinary.
    std::size_t start = i_ - 1;
    while (start > 0 && isIdentifierChar(in_[start - 1])) --start;
    const std::string_view prefix = in_.substr(start, i_ - 1 - start);
    return prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L";
  }

  void stringLiteral() {
    if (isRawStringStart()) return rawStringLiteral();
    keepCode();
    while (i_ < in_.size() && in_[i_] != '"' && in_[i_] != '\n') {
      // An escape takes two characters, so `\"` does not close the string and a backslash at the
      // end of a line carries it on to the next.
      if (in_[i_] == '\\' && i_ + 1 < in_.size()) blank();
      blank();
    }
    if (i_ < in_.size() && in_[i_] == '"') keepCode();
  }

  void rawStringLiteral() {
    keepCode();
    const std::size_t open = in_.find('(', i_);
    if (open == std::string_view::npos) return;
    // For `R"x(a)x"` the closing text is `)x"`. `end` is then its start plus 2, the offset of the
    // final quote, which is kept as code like the opening one.
    const std::string closing = ")" + std::string(in_.substr(i_, open - i_)) + "\"";
    const std::size_t close = in_.find(closing, open);
    const std::size_t end = close == std::string_view::npos ? in_.size() : close + closing.size() - 1;
    while (i_ < end) blank();
    if (i_ < in_.size()) keepCode();
  }

  void charLiteral() {
    keepCode();
    while (i_ < in_.size() && in_[i_] != '\'' && in_[i_] != '\n') {
      if (in_[i_] == '\\' && i_ + 1 < in_.size()) blank();
      blank();
    }
    if (i_ < in_.size() && in_[i_] == '\'') keepCode();
  }

  std::string_view in_;
  std::string code_;
  std::string comments_;
  std::size_t i_ = 0;
};

int lineOf(const std::vector<std::size_t>& lineStarts, std::size_t offset) {
  std::size_t lo = 0, hi = lineStarts.size();
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    (lineStarts[mid] <= offset ? lo : hi) = mid;
  }
  return static_cast<int>(lo) + 1;
}

std::vector<Token> tokenize(std::string_view code, const std::vector<std::size_t>& lineStarts) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    TokenKind kind = TokenKind::Punctuation;
    // Must come before the identifier test, which accepts digits as well.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      kind = TokenKind::Number;
      while (i < code.size() && (isIdentifierChar(code[i]) || code[i] == '.' || code[i] == '\'')) ++i;
    } else if (isIdentifierChar(c)) {
      kind = TokenKind::Identifier;
      while (i < code.size() && isIdentifierChar(code[i])) ++i;
    } else if ((c == ':' && i + 1 < code.size() && code[i + 1] == ':') ||
               (c == '-' && i + 1 < code.size() && code[i + 1] == '>')) {
      // Only `::` and `->` are joined. `>>` stays two tokens, and skipTemplateArguments relies on
      // that to close nested arguments.
      i += 2;
    } else {
      ++i;
    }
    tokens.push_back({kind, std::string(code.substr(start, i - start)), lineOf(lineStarts, start)});
  }
  return tokens;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// "#include" directives whose '#' is code; the header name comes from the
// original text, since the code channel has blanked the quoted name.
std::vector<Include> findIncludes(std::string_view original, const SourceText& source) {
  std::vector<Include> includes;
  for (std::size_t n = 0; n < source.lineStarts.size(); ++n) {
    const std::size_t begin = source.lineStarts[n];
    const std::size_t end = n + 1 < source.lineStarts.size() ? source.lineStarts[n + 1] : source.code.size();
    std::string_view code = trimmed(std::string_view(source.code).substr(begin, end - begin));
    if (code.empty() || code.front() != '#') continue;
    code = trimmed(code.substr(1));
    // The character after the word is checked so that `#include_next` is not taken for an include.
    if (code.substr(0, 7) != "include" || (code.size() > 7 && isIdentifierChar(code[7]))) continue;
    const std::string_view line = original.substr(begin, end - begin);
    // Offsets agree between the channels and the original, so the same line can be cut from it. A
    // directive that names a macro has no opening quote or bracket and is skipped.
    const std::size_t open = line.find_first_of("\"<", line.find("include") + 7);
    if (open == std::string_view::npos) continue;
    const char closer = line[open] == '"' ? '"' : '>';
    const std::size_t close = line.find(closer, open + 1);
    if (close == std::string_view::npos) continue;
    includes.push_back({std::string(line.substr(open + 1, close - open - 1)), closer == '"', static_cast<int>(n) + 1});
  }
  return includes;
}

}  // namespace

std::string_view SourceText::commentsOn(int line) const {
  // Lines count from 1; a number outside the text gives an empty view.
  if (line < 1 || static_cast<std::size_t>(line) > lineStarts.size()) return {};
  const std::size_t begin = lineStarts[static_cast<std::size_t>(line) - 1];
  const std::size_t end =
      static_cast<std::size_t>(line) < lineStarts.size() ? lineStarts[static_cast<std::size_t>(line)] : comments.size();
  return std::string_view(comments).substr(begin, end - begin);
}

SourceText readSourceText(std::string_view text) {
  SourceText source;
  Splitter splitter(text);
  splitter.run();
  source.code = splitter.takeCode();
  source.comments = splitter.takeComments();
  source.lineStarts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && i + 1 < text.size()) source.lineStarts.push_back(i + 1);
  source.tokens = tokenize(source.code, source.lineStarts);
  source.includes = findIncludes(text, source);
  return source;
}

}  // namespace kestrum::checks
