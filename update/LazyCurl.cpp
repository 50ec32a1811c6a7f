// The network library (libcurl) opened on the first request: the program is linked without it,
// so a start that makes no request never loads it and the thirty-odd libraries it pulls in (TLS,
// HTTP/2, SSH, LDAP, Kerberos). Each function the update uses forwards to the library's own;
// when it cannot be loaded, a handle cannot be made and a request fails as curl reports failure.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "engine/base/LazyLibrary.h"

namespace {
engine::LazyLibrary curl("libcurl.so.4");
}  // namespace

#define CURL_FN(name) QUIZ_LAZY_FUNCTION(curl, decltype(name), #name)

extern "C" {

CURLcode curl_global_init(long flags) {
    auto* f = CURL_FN(curl_global_init);
    return f ? f(flags) : CURLE_FAILED_INIT;
}
CURL* curl_easy_init(void) {
    auto* f = CURL_FN(curl_easy_init);
    return f ? f() : nullptr;
}
void curl_easy_cleanup(CURL* handle) {
    if (auto* f = CURL_FN(curl_easy_cleanup))
        f(handle);
}
CURLcode curl_easy_perform(CURL* handle) {
    auto* f = CURL_FN(curl_easy_perform);
    return f ? f(handle) : CURLE_FAILED_INIT;
}
const char* curl_easy_strerror(CURLcode code) {
    auto* f = CURL_FN(curl_easy_strerror);
    return f ? f(code) : "the network library (libcurl.so.4) cannot be loaded";
}
curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    auto* f = CURL_FN(curl_slist_append);
    return f ? f(list, text) : nullptr;
}
void curl_slist_free_all(curl_slist* list) {
    if (auto* f = CURL_FN(curl_slist_free_all))
        f(list);
}

// An option takes one value whose type its number tells, as curl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    auto* f = CURL_FN(curl_easy_setopt);
    if (!f)
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = f(handle, option, va_arg(values, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = f(handle, option, va_arg(values, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = f(handle, option, va_arg(values, void (*)(void)));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = f(handle, option, va_arg(values, curl_off_t));
    } else {
        result = f(handle, option, va_arg(values, void*));
    }
    va_end(values);
    return result;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    auto* f = CURL_FN(curl_easy_getinfo);
    if (!f)
        return CURLE_FAILED_INIT;
    va_list values;
    va_start(values, info);
    CURLcode result = f(handle, info, va_arg(values, void*));
    va_end(values);
    return result;
}

}  // extern "C"
