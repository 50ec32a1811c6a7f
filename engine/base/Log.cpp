#include "engine/base/Log.h"

#include <cstdio>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's log lines wait in a list and go to the browser's console when the page is idle (at
// the latest a second later, and before the page goes or the program aborts): a console line
// costs a millisecond or more with the browser's tools attached, and a screen that comes in
// writes several in its frame.
EM_JS(void, quiz_log_line, (const char* line), {
    if (!Module.quizLog) {
        var log = {lines : [], waiting : false};
        log.flush = function() {
            log.waiting = false;
            var lines = log.lines;
            log.lines = [];
            for (var i = 0; i < lines.length; ++i)
                console.log(lines[i]);
        };
        addEventListener("pagehide", log.flush);
        Module.quizLog = log;
    }
    var log = Module.quizLog;
    log.lines.push(UTF8ToString(line));
    if (!log.waiting) {
        log.waiting = true;
        if (typeof requestIdleCallback == "function")
            requestIdleCallback(log.flush, {timeout : 1000});
        else
            setTimeout(log.flush, 0);
    }
});
#endif

namespace engine {

namespace {
// A line to the platform's log: stderr, or the page's console (see above).
void echo(const std::string& line) {
#ifdef __EMSCRIPTEN__
    quiz_log_line(line.c_str());
#else
    std::fprintf(stderr, "%s\n", line.c_str());
#endif
}

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSink* gSink = nullptr;
}  // namespace

void logv(const char* format, va_list args) {
    char stackBuffer[512];
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (length < 0)
        return;
    std::string line;
    if (static_cast<size_t>(length) < sizeof stackBuffer) {
        line.assign(stackBuffer, static_cast<size_t>(length));
    } else {
        line.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<size_t>(length));
    }
    while (!line.empty() && line.back() == '\n')
        line.pop_back();

    std::lock_guard lock(logMutex());
    if (gSink) {
        gSink->write(line);
    } else {
        echo(line);
    }
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

void setLogSink(LogSink* sink) {
    std::lock_guard lock(logMutex());
    gSink = sink;
}

LogSink* getLogSink() {
    std::lock_guard lock(logMutex());
    return gSink;
}

CapturingLog::CapturingLog(bool echo) : mEcho(echo) {
    std::lock_guard lock(logMutex());
    mPrevious = gSink;
    gSink = this;
}

CapturingLog::~CapturingLog() {
    std::lock_guard lock(logMutex());
    if (gSink == this)
        gSink = mPrevious;
}

void CapturingLog::write(const std::string& line) {
    {
        std::lock_guard lock(mMutex);
        mLines.push_back(line);
    }
    if (mEcho)
        echo(line);
}

std::vector<std::string> CapturingLog::lines() const {
    std::lock_guard lock(mMutex);
    return mLines;
}

bool CapturingLog::contains(const std::string& text) const {
    std::lock_guard lock(mMutex);
    for (const auto& line : mLines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void CapturingLog::clear() {
    std::lock_guard lock(mMutex);
    mLines.clear();
}

}  // namespace engine
