#pragma once
// SourceText: a C++ source file as the checks read it.
//
// Model
// - `code` is the file with every comment and the contents of every string
//   and character literal (raw strings included) replaced by spaces. Quotes
//   stay, newlines stay, so offsets and line numbers are those of the file:
//   a forbidden name inside a comment or a message never counts.
// - `comments` is the complement: the comment text at the same offsets and
//   spaces elsewhere, so a marker comment is found on exactly its line.
// - `tokens` are the identifiers, numbers and punctuation of `code`, each
//   with its line (1-based). "::" and "->" are one token each; every other
//   punctuation character is a token of its own (so ">>" is two ">").
// - `includes` are the #include directives that are code (not commented
//   out), with the header name exactly as written and whether it was quoted.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::checks {

enum class TokenKind { Identifier, Number, Punctuation };

struct Token {
  TokenKind kind;
  std::string text;
  int line;
};

struct Include {
  std::string header;
  bool quoted;
  int line;
};

struct SourceText {
  std::string code;
  std::string comments;
  std::vector<Token> tokens;
  std::vector<Include> includes;
  std::vector<std::size_t> lineStarts;  // offset of each line's first character

  // The comment text on one line (1-based); empty past the end.
  std::string_view commentsOn(int line) const;
};

SourceText readSourceText(std::string_view text);

}  // namespace kestrum::checks
