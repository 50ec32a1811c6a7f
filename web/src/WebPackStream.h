#pragma once
// The pack's download on the web, read as a stream: each piece the browser hands over is written
// to the archive's file and hashed as it comes, a piece of at most 32 KB a task. A download read
// whole (emscripten's fetch) arrives in one task that copies the archive twice, and its checksum
// and its write fill two more: each held the page for a frame or two on a phone.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace WebPackStream {

// The transfer's limits, as libcurl's options are elsewhere.
struct Rules {
    std::int64_t cap = 0;  // the most bytes the body may have; 0 for no cap
    // Abandoned when the bytes of the last lowSpeedTime seconds came slower than lowSpeedLimit a
    // second (a stall or a trickle), as libcurl abandons them.
    long lowSpeedLimit = 1, lowSpeedTime = 5;
    // Set when the player cancels; looked at with each piece and each second.
    std::atomic<bool>* cancel = nullptr;
};

// What `done` is told when the archive's file could not be written.
extern const char* const kWriteFailed;

// The bytes received so far and the body's size (0 when the answer does not say).
using Progress = std::function<void(double received, double total)>;
// Once, on the page's thread: whether the whole body arrived (with a 2xx status) and is in the
// file, why not, the HTTP status (0 without an answer) and the body's SHA-256 in lower-case
// hexadecimal (empty when it failed).
using Done = std::function<void(bool ok, const char* why, int status, const std::string& sha256)>;

// Streams the body of a GET of `url` to the file `path`: written beside it and renamed into
// place once whole; on a failure nothing is left at either name. False when it cannot start
// (`done` is not called then).
bool start(const std::string& url, const std::string& path, const Rules& rules, Progress progress,
           Done done);
// Ends every stream under way as cancelled (the end of the page's life).
void abandonAll();

}  // namespace WebPackStream
