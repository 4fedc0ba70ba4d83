#pragma once
// printf-style formatting of texts from string files and locale tables.
//
// The format comes from game data, so it never reaches the C library's printf:
// this formatter parses each placeholder itself and only ever hands the C
// library a format it built from checked parts. Placeholders:
// %[flags -+ 0#][width][.precision][length h hh l ll L z j t]conversion with
// the conversions s, d, i, u, x, X, o, c, f, F, e, E, g, G and "%%". A "%" that
// starts none of these stays as it is.
//
// Formatting fails (nothing is returned) when a placeholder has no argument
// left or a numeric placeholder gets an argument that is not a number; extra
// arguments are ignored.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::data::strings {

// One argument as both texts and numbers see it. Values from the page carry
// the page's own text of the number, so "%s" shows a number exactly as the
// page would.
struct FormatArg {
  std::string text;
  std::optional<double> number;

  static FormatArg ofText(std::string text);
  static FormatArg ofNumber(double value);
  // A number with the text the page gave it.
  static FormatArg ofNumber(double value, std::string text);
};

std::optional<std::string> formatText(std::string_view format, std::span<const FormatArg> args);

}  // namespace kestrum::data::strings
