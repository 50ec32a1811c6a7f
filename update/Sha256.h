#pragma once
// SHA-256 fed a piece at a time, for a pack's checksum where the pack arrives in pieces and no
// library digest is at hand (the web page hashes each piece of the download as it comes, so that
// no task of the page hashes the whole archive).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    Sha256();
    void update(const void* data, std::size_t size);
    // The digest of everything given, in lower-case hexadecimal. Ends the hashing: a further
    // update or digest is not meaningful.
    std::string hexDigest();

private:
    void block(const std::uint8_t* bytes);
    std::array<std::uint32_t, 8> mState{};
    std::array<std::uint8_t, 64> mBuffer{};
    std::size_t mBuffered = 0;
    std::uint64_t mLength = 0;
};
