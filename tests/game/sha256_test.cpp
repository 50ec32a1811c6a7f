// The pack's checksum hashed a piece at a time: the digest OpenSSL gives for the same bytes,
// whatever the pieces, at the lengths where the padding changes form.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

#include "update/Sha256.h"

namespace {

// Hashes the whole buffer in one EVP_Digest call and writes each byte as two lower-case hex
// characters, high nibble first, so 0x0f becomes "0f" and the text compares directly with
// hexDigest().
std::string opensslDigest(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    static const char* digits = "0123456789abcdef";
    for (unsigned i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xf];
    }
    return hex;
}

}  // namespace

TEST(Sha256, GivesTheDigestOfTheWholeWhateverThePieces) {
    {
        Sha256 abc;
        abc.update("abc", 3);
        EXPECT_EQ(abc.hexDigest(),
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
    std::mt19937 random(7);
    // 55 bytes is the longest message whose 0x80 marker and 8-byte length still fit its last
    // 64-byte block (55 + 1 + 8 = 64); 56 spills into another. 119 and 120 are the same edge one
    // block later.
    for (std::size_t length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 1 << 20}) {
        std::vector<std::uint8_t> bytes(length);
        for (std::uint8_t& b : bytes)
            b = std::uint8_t(random());
        const std::string expected = opensslDigest(bytes);
        for (std::size_t piece : {1, 7, 63, 64, 65, 4096, 1 << 20}) {
            SCOPED_TRACE(std::to_string(length) + " bytes in pieces of " + std::to_string(piece));
            Sha256 sha;
            // The last piece is cut to what remains: 120 bytes in pieces of 63 go in as 63 and 57.
            // Length 0 makes no update call at all.
            for (std::size_t at = 0; at < length; at += piece)
                sha.update(bytes.data() + at, std::min(piece, length - at));
            EXPECT_EQ(sha.hexDigest(), expected);
        }
    }
}
