// The text utilities, the SUBSCRIBE callback check, media times and the
// TIMEOUT of a subscription's answer, with every argument from the input.
#include "control/event_subscription.h"
#include "control/playback_state.h"
#include "fuzz_input.h"
#include "platform/text_search.h"
#include "platform/url_parts.h"
#include "renderer/event_publisher.h"
#include "support/placeholders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = vantrel::fuzz::Parts(vantrel::fuzz::Text(data, size), 4);
    const int number = parts[3].empty() ? 0 : static_cast<signed char>(parts[3][0]);
    vantrel::TextBetween(parts[0], parts[1], parts[2], number, number % 2 == 0);
    vantrel::PlaceholderOptions options;
    options.count = number % 5 - 1;
    options.start = number;
    options.caseSensitive = number % 3 == 0;
    vantrel::ReplacePlaceholders(parts[0], {{parts[1], parts[2]}, {parts[2], parts[1]}}, options);
    vantrel::UrlHost(parts[0], true);
    vantrel::UrlPort(parts[0]);
    vantrel::UrlPath(parts[0]);
    vantrel::AcceptableCallback(parts[0], parts[1]);
    vantrel::ParseMediaTime(parts[0]);
    vantrel::SubscriptionSeconds(parts[1], number);
    return 0;
}
