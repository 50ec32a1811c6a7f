#pragma once
// The settings document the settings server answers with, and how its entries overwrite values in
// the settings store.
//
// The top level is an object {"success": true, "message": [entry, ...]}. Each entry is an object
// carrying one setting: the entry keys of the rule table are tried in table order and the first
// one present is applied, and only that one. An entry of the wrong shape or value type is
// skipped. The document is refused before parsing when it is larger than kMaxBytes or nests
// deeper than kMaxDepth.
#include <cstddef>
#include <string>

namespace engine {
class SettingsStore;
}

namespace SettingsDocument {

constexpr std::size_t kMaxBytes = 1 << 20;
constexpr int kMaxDepth = 32;

enum class Outcome {
    Applied,        // success was true; the entries were applied and the store flushed
    NotSuccessful,  // the root is not an object or success is not true: nothing changed
    Unusable,       // empty, too large, too deep or not JSON: nothing changed
};

// The package name the settings request names.
constexpr const char* kPackageName = "com.pinwheelapp.games.vuvaroviza";
constexpr const char* kRequestPath = "/our-contents/quiz-manager/api/get_app_settings";

// The request address for a stored content version: base + path + the query asking for the
// version after it.
std::string requestUrl(const std::string& baseUrl, int storedVersion);
// "v%d_message" for the version after the stored one.
std::string messageKey(int storedVersion);

// Applies the document to the store; `storedVersion` is RESOURCE_VERSION_CODE. Logs "some problem
// occured" for an unusable document.
Outcome apply(const std::string& text, int storedVersion, engine::SettingsStore& store);

// The nesting depth of the JSON text's arrays and objects, counted outside strings; stops
// counting past `limit`.
int nestingDepth(const std::string& text, int limit);

}  // namespace SettingsDocument
