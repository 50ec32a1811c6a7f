#pragma once
// The platform log: printf-style lines, thread-safe. Lines go to standard error unless a sink
// takes them; tests and the automation runner capture them.
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

class LogSink {
public:
    virtual ~LogSink() = default;
    // Called with one line, without its newline, under the log's lock.
    virtual void write(const std::string& line) = 0;
};

// Installs a sink for the life of the process part that holds it; the previous sink comes back
// when it is destroyed. Passing null restores standard error.
void setLogSink(LogSink* sink);
LogSink* getLogSink();

// Keeps every line; optionally still echoes to standard error. Installs itself on construction.
class CapturingLog : public LogSink {
public:
    explicit CapturingLog(bool echo = false);
    ~CapturingLog() override;
    void write(const std::string& line) override;

    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;  // any line containing text
    void clear();

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    LogSink* mPrevious = nullptr;
    bool mEcho;
};

}  // namespace engine
