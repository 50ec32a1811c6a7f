#include "web/src/WebDigest.h"

#include <emscripten.h>

#include <cctype>

EM_JS(void, quiz_sha256, (const void* data, int size, void* job), {
    var bytes = HEAPU8.slice(data, data + size);
    var done = function(hex) {
        var length = lengthBytesUTF8(hex) + 1;
        var text = _malloc(length);
        stringToUTF8(hex, text, length);
        Module._quiz_web_digest_done(job, text);
        _free(text);
    };
    if (!(self.crypto && crypto.subtle)) {
        setTimeout(
            function() { done(""); }, 0);
        return;
    }
    // The answer is handed on in a task of its own: the digest may settle at the end of the
    // task that asked for it, which already read and hashed the whole archive.
    var later = function(hex) {
        setTimeout(
            function() { done(hex); }, 0);
    };
    crypto.subtle.digest("SHA-256", bytes)
        .then(
            function(digest) {
                later(Array
                          .from(
                              new Uint8Array(digest),
                              function(b) { return b.toString(16).padStart(2, "0"); })
                          .join(""));
            },
            function() { later(""); });
});

namespace WebDigest {

namespace {

struct Job {
    std::vector<std::uint8_t> bytes;
    std::function<void(std::vector<std::uint8_t>, const std::string&)> done;
};

}  // namespace

void sha256(std::vector<std::uint8_t> bytes,
            std::function<void(std::vector<std::uint8_t>, const std::string&)> done) {
    auto* job = new Job{std::move(bytes), std::move(done)};
    quiz_sha256(job->bytes.data(), static_cast<int>(job->bytes.size()), job);
}

bool matches(const std::string& actual, const std::string& offered) {
    if (actual.empty() || actual.size() != offered.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(actual[i])) !=
            std::tolower(static_cast<unsigned char>(offered[i])))
            return false;
    }
    return true;
}

}  // namespace WebDigest

extern "C" EMSCRIPTEN_KEEPALIVE void quiz_web_digest_done(void* data, const char* hex) {
    auto* job = static_cast<WebDigest::Job*>(data);
    job->done(std::move(job->bytes), hex ? hex : "");
    delete job;
}
