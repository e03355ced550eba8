#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel {

// SHA-256 (FIPS 180-4), fed in pieces of any size: the run log names the file a run
// programmed by its digest.
class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    void Update(const void* data, std::size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything fed so far; the object starts over afterwards.
    Digest Finish();
    // The digest as 64 lower-case hexadecimal digits, as sha256sum prints it.
    std::string FinishHex();

private:
    void Compress(const uint8_t* block);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_block = {};
    std::size_t m_blockFill = 0;
    uint64_t m_totalBytes = 0;
};

}  // namespace brivel
