#pragma once
// printf-style text for labels and log lines, as long as the text is: no fixed buffer cuts it.
#include <string>

namespace ui {

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ui
