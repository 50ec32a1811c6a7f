#pragma once
// Spans of the page's own work on the browser's performance timeline (performance.measure), so
// that a trace of the frames names what held a long one: the benchmark reads them back with
// performance.getEntriesByType("measure").
#include <emscripten.h>

namespace WebMarks {

// Records `name` from `startMs` (emscripten_get_now() when the work began) to now.
void measure(const char* name, double startMs);

// Measures the scope it lives in.
class Span {
public:
    explicit Span(const char* name) : mName(name), mStart(emscripten_get_now()) {}
    ~Span() { measure(mName, mStart); }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    const char* mName;
    double mStart;
};

}  // namespace WebMarks
