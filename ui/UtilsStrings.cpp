// The string helpers of Utils.
#include "ui/Utils.h"

std::string& Utils::replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty())
        return text;
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Stepping over the inserted text lets replacing "a" with "aa" finish.
        position += to.size();
    }
    return text;
}

int Utils::countSubstring(const std::string& text, const std::string& sub) {
    if (sub.empty())
        return 0;
    int count = 0;
    // Resuming after the whole match counts "aa" twice in "aaaa" but once in "aaa".
    for (size_t position = text.find(sub); position != std::string::npos;
         position = text.find(sub, position + sub.size())) {
        ++count;
    }
    return count;
}

std::vector<std::string>& Utils::split(const std::string& text, char delim,
                                       std::vector<std::string>& out) {
    size_t start = 0;
    // "a,,b," gives "a", "" and "b": after the last comma, start equals the size and the loop
    // ends. Fields already in the vector stay.
    while (start < text.size()) {
        size_t end = text.find(delim, start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> Utils::split(const std::string& text, char delim) {
    std::vector<std::string> out;
    split(text, delim, out);
    return out;
}
