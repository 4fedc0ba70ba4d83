#pragma once
// The 32-bit identifier of a file name inside a MIX archive.
//
// The name is upper-cased as the page's toUpperCase does (so "rules.ini",
// "RULES.INI" and "Rules.Ini" share one id, and "ß" becomes "SS"), padded to a
// multiple of four UTF-16 units (one character whose code is the length mod 4,
// then copies of the first character of the last incomplete group), turned
// into one byte per unit and hashed with the standard CRC-32. A name whose
// length is already a multiple of four is hashed as it is. With `debug` every
// step is logged under "[hashFilename]".
#include <cstdint>
#include <string_view>

namespace kestrum::data {

std::uint32_t hashFilename(std::string_view name, bool debug = false);

}  // namespace kestrum::data
