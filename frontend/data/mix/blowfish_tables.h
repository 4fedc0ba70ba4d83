/*
 * Declares the starting tables that Blowfish key set-up copies and changes.
 */
#pragma once
#include <cstdint>

namespace kestrum::data::blowfish_tables {

extern const std::uint32_t kInitialP[18];
extern const std::uint32_t kInitialS[4][256];

}  // namespace kestrum::data::blowfish_tables
