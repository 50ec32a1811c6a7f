#pragma once
// SHA-256 through the browser's Web Crypto, for the pack's optional checksum (the other platforms
// use OpenSSL's). The digest is computed asynchronously; the bytes come back with it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace WebDigest {

// Calls `done` on the main thread with the bytes and their digest in lower-case hexadecimal, or
// an empty digest when the browser could not compute one.
void sha256(std::vector<std::uint8_t> bytes,
            std::function<void(std::vector<std::uint8_t>, const std::string&)> done);
// Whether a digest equals the offered one, compared without regard to case.
bool matches(const std::string& actual, const std::string& offered);

}  // namespace WebDigest
