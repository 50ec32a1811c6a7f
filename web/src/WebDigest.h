#pragma once
// The pack's checksum against the one offered (the digest itself is taken as the pack arrives,
// update/Sha256.h; the other platforms use OpenSSL's).
#include <string>

namespace WebDigest {

// Whether a digest equals the offered one, compared without regard to case.
bool matches(const std::string& actual, const std::string& offered);

}  // namespace WebDigest
