/*
 * Hands a span's name and start time from C++ to the browser's performance timeline.
 */
#include "web/src/WebMarks.h"

EM_JS(void, quiz_measure, (const char* name, double start), {
    try {
        // If this throws, the span is lost and the caller carries on.
        performance.measure(UTF8ToString(name), {start : start, end : performance.now()});
    } catch (e) {
    }
});

namespace WebMarks {

void measure(const char* name, double startMs) {
    quiz_measure(name, startMs);
}

}  // namespace WebMarks
