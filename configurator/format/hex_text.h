// Numbers as upper-case hexadecimal text: the GID record's digits, and identifiers, codes and
// bytes in the texts of a record's problems.
#pragma once

#include <cstdint>
#include <string>

namespace quillon::format {

// Upper-case hexadecimal digits, zero-padded to the given count, without a prefix.
std::string HexDigits(uint64_t value, int digits);
// "0xFE".
std::string Hex2(uint32_t value);
// "0x0013": a section or item identifier, a group code, a checksum.
std::string Hex4(uint32_t value);
// "0x00000003": a mask.
std::string Hex8(uint32_t value);

}  // namespace quillon::format
