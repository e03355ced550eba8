// Small text helpers of the inspector's report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/hex_text.h"

namespace quillon::inspect {

using format::Hex2;
using format::Hex4;
using format::Hex8;
using format::HexDigits;

// "0x0003F012": a flash address, spelt as the S-record lines spell it.
std::string FlashAddress(uint64_t address);

// Windows-1251 bytes from an area as UTF-8 in double quotes; control characters, quotes and
// backslashes are written as escapes, so nothing a file holds can steer the terminal.
std::string QuotedText(std::string_view cp1251);

}  // namespace quillon::inspect
