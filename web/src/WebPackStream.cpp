#include "web/src/WebPackStream.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <set>

#include "engine/base/Log.h"
#include "engine/platform/web/WebDriver.h"
#include "update/Sha256.h"
#include "web/src/WebMarks.h"

using engine::log;

// The browser's fetch, its body read piece by piece; each piece is cut to 32 KB and handed to
// quiz_stream_piece in a task of its own. A stream stopped from the program (quiz_stream_stop)
// calls nothing more.
EM_JS(void, quiz_stream_start, (const char* url, void* job), {
    var streams = Module.quizStreams || (Module.quizStreams = new Map());
    var stream = {controller : new AbortController()};
    streams.set(job, stream);
    var live = function() {
        return streams.get(job) == stream;
    };
    var end = function(status, ok) {
        if (!live())
            return;
        streams.delete(job);
        Module._quiz_stream_end(job, status, ok ? 1 : 0);
    };
    fetch(UTF8ToString(url), {signal : stream.controller.signal})
        .then(
            function(response) {
                if (!live())
                    return;
                if (!response.ok || !response.body) {
                    end(response.status, false);
                    return;
                }
                // A body the browser decodes (a server that compresses every type) is longer
                // than the length it came with: its size is not known.
                var coding = response.headers.get("Content-Encoding");
                var total = coding && coding != "identity"
                                ? 0
                                : Number(response.headers.get("Content-Length")) || 0;
                if (!Module._quiz_stream_begin(job, total))
                    return;
                // A reader that fills a buffer of ours takes the body 32 KB a read; the plain
                // one may hand over all that has arrived at once, in one long task.
                var reader, buffer = null;
                try {
                    reader = response.body.getReader({mode : "byob"});
                    buffer = new ArrayBuffer(32768);
                } catch (e) {
                    reader = response.body.getReader();
                }
                var give;
                var read = function() {
                    return buffer ? reader.read(new Uint8Array(buffer)) : reader.read();
                };
                var next = function() {
                    read().then(
                        function(part) {
                            if (!live())
                                return;
                            if (part.done) {
                                end(response.status, true);
                                return;
                            }
                            if (buffer)
                                buffer = part.value.buffer;
                            give(part.value, 0);
                        },
                        function() { end(response.status, false); });
                };
                give = function(bytes, from) {
                    if (!live())
                        return;
                    var size = Math.min(bytes.length - from, 32768);
                    var at = _malloc(Math.max(size, 1));
                    HEAPU8.set(bytes.subarray(from, from + size), at);
                    var goOn = Module._quiz_stream_piece(job, at, size, total);
                    _free(at);
                    if (!goOn || !live())
                        return;
                    // 2: the last frame was costly, and the next piece waits for the next frame.
                    var wait = goOn == 2 ? 16 : 0;
                    if (from + size < bytes.length)
                        setTimeout(
                            function() { give(bytes, from + size); }, wait);
                    else
                        setTimeout(next, wait);
                };
                setTimeout(next, 0);
            },
            function() { end(0, false); });
});

EM_JS(void, quiz_stream_stop, (void* job), {
    var streams = Module.quizStreams;
    var stream = streams && streams.get(job);
    if (!stream)
        return;
    streams.delete(job);
    stream.controller.abort();
});

namespace WebPackStream {

const char* const kWriteFailed = "the archive could not be written";

namespace {

struct Stream {
    std::string path, part;
    int fd = -1;
    // Pieces in a row that waited for a frame after a costly one.
    int waits = 0;
    Rules rules;
    Progress progress;
    Done done;
    Sha256 sha;
    std::uint64_t received = 0;
    bool sizeUnknown = false;
    // The watchdog's readings of the bytes received, each second: the oldest is the start of the
    // low-speed window, the newest reading at least a window old.
    struct Reading {
        double ms;
        std::uint64_t bytes;
    };
    std::deque<Reading> readings;
    long watchdog = 0;
};
std::set<Stream*> gStreams;

void end(Stream* s, bool ok, const char* why, int status) {
    if (!gStreams.erase(s))
        return;
    emscripten_clear_interval(s->watchdog);
    quiz_stream_stop(s);
    // The file holds what arrived, whatever size the answer gave; the data reaches the disk
    // before the name points at it.
    bool written = ::ftruncate(s->fd, static_cast<off_t>(s->received)) == 0;
    written = ::fsync(s->fd) == 0 && written;
    written = ::close(s->fd) == 0 && written;
    if (ok && !written) {
        ok = false;
        why = kWriteFailed;
    }
    ok = ok && ::rename(s->part.c_str(), s->path.c_str()) == 0;
    if (!ok)
        ::unlink(s->part.c_str());
    std::string sha = ok ? s->sha.hexDigest() : std::string();
    Done done = std::move(s->done);
    delete s;
    done(ok, ok ? nullptr : (why ? why : kWriteFailed), status, sha);
}

// The low-speed rule, as libcurl's: abandoned once the bytes of the last lowSpeedTime seconds
// (or more, when the page's timers were held back) came slower than lowSpeedLimit a second. A
// trickle is abandoned as a stall is, not only a transfer that stops.
void onWatchdog(void* data) {
    auto* s = static_cast<Stream*>(data);
    if (s->rules.cancel && s->rules.cancel->load()) {
        end(s, false, "cancelled", 0);
        return;
    }
    const double now = emscripten_get_now(), window = s->rules.lowSpeedTime * 1000.0;
    s->readings.push_back({now, s->received});
    while (s->readings.size() > 1 && now - s->readings[1].ms >= window)
        s->readings.pop_front();
    const Stream::Reading& from = s->readings.front();
    const double seconds = (now - from.ms) / 1000.0;
    if (now - from.ms >= window &&
        static_cast<double>(s->received - from.bytes) < s->rules.lowSpeedLimit * seconds)
        end(s, false, "the transfer was slower than the least speed", 0);
}

}  // namespace

bool start(const std::string& url, const std::string& path, const Rules& rules, Progress progress,
           Done done) {
    auto* s = new Stream{.path = path,
                         .part = path + ".part",
                         .rules = rules,
                         .progress = std::move(progress),
                         .done = std::move(done)};
    s->fd = ::open(s->part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s->fd < 0) {
        log("can not create file %s: %s", s->part.c_str(), std::strerror(errno));
        delete s;
        return false;
    }
    gStreams.insert(s);
    s->readings.push_back({emscripten_get_now(), 0});
    s->watchdog = emscripten_set_interval(onWatchdog, 1000, s);
    quiz_stream_start(url.c_str(), s);
    return true;
}

void abandonAll() {
    std::set<Stream*> open = gStreams;
    for (Stream* s : open)
        end(s, false, "cancelled", 0);
}

}  // namespace WebPackStream

// One piece of the body: written, hashed, counted against the limits. Returns 0 when the stream
// ended here, 2 when the next piece is to wait for the next frame, else 1.
extern "C" EMSCRIPTEN_KEEPALIVE int quiz_stream_piece(void* data, const std::uint8_t* bytes,
                                                      int size, double total) {
    auto* s = static_cast<WebPackStream::Stream*>(data);
    double start = emscripten_get_now();
    if (s->rules.cancel && s->rules.cancel->load()) {
        WebPackStream::end(s, false, "cancelled", 0);
        return 0;
    }
    const std::uint64_t received = s->received + static_cast<std::uint64_t>(size);
    if (s->rules.cap > 0 && (received > static_cast<std::uint64_t>(s->rules.cap) ||
                             total > static_cast<double>(s->rules.cap))) {
        log("pack larger than %lld bytes, abandoned", static_cast<long long>(s->rules.cap));
        WebPackStream::end(s, false, "too large", 0);
        return 0;
    }
    for (int done = 0; done < size;) {
        ssize_t wrote = ::write(s->fd, bytes + done, static_cast<std::size_t>(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            log("can not write the archive: %s", std::strerror(errno));
            WebPackStream::end(s, false, WebPackStream::kWriteFailed, 0);
            return 0;
        }
        done += static_cast<int>(wrote);
    }
    s->sha.update(bytes, static_cast<std::size_t>(size));
    s->received = received;
    // More than the length given (a body decoded on the way whose coding the page cannot read,
    // from another origin): the size is not known, and no percentage is told from here on.
    if (total > 0 && static_cast<double>(received) > total)
        s->sizeUnknown = true;
    if (s->progress)
        s->progress(static_cast<double>(received), s->sizeUnknown ? 0 : total);
    if (emscripten_get_now() - start > 3)
        WebMarks::measure("quiz: download piece", start);
    // After a costly frame the next piece waits for the next frame, at most four times in a row.
    const engine::WebDriver* driver = engine::WebDriver::current();
    if (driver && driver->lastFrameCostly() && s->waits < 4) {
        ++s->waits;
        return 2;
    }
    s->waits = 0;
    return 1;
}

// The answer's headers: the body's size is checked against the cap, and the file is given it
// before the first piece (in a task of its own): grown piece by piece, the page's file system
// would copy what it holds again and again. Returns 0 when the stream ended here.
extern "C" EMSCRIPTEN_KEEPALIVE int quiz_stream_begin(void* data, double total) {
    auto* s = static_cast<WebPackStream::Stream*>(data);
    if (s->rules.cap > 0 && total > static_cast<double>(s->rules.cap)) {
        log("pack larger than %lld bytes, abandoned", static_cast<long long>(s->rules.cap));
        WebPackStream::end(s, false, "too large", 0);
        return 0;
    }
    if (total > 0 && total <= static_cast<double>(1LL << 31))
        ::ftruncate(s->fd, static_cast<off_t>(total));
    return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE void quiz_stream_end(void* data, int status, int ok) {
    WebPackStream::end(static_cast<WebPackStream::Stream*>(data), ok != 0,
                       ok ? nullptr : "the request failed", status);
}
