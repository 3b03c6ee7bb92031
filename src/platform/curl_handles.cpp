/*
 * Runs libcurl's global initialization at most once per process, however many threads call it.
 */
#include "platform/curl_handles.h"

#include <mutex>

namespace vantrel {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace vantrel
