// JSON texts and member paths: KvMap and JsonDocument.
#include "fuzz_input.h"
#include "platform/kv_map.h"
#include "support/json_document.h"

// The input is split at its first "\x01": the first part is parsed as JSON by both KvMap and
// JsonDocument, and the second is used as the member looked up in both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = vantrel::fuzz::Parts(vantrel::fuzz::Text(data, size), 2);
    vantrel::KvMap map;
    map.FromJSON(parts[0]);
    map.GetString(parts[1]);
    map.Count(parts[1]);
    // Serialises whatever FromJSON kept, even from a text it could not fully read.
    map.ToJSON(false);
    vantrel::JsonDocument document;
    document.Load(parts[0]);
    document.GetText(parts[1]);
    document.GetText(parts[1], true);
    return 0;
}
