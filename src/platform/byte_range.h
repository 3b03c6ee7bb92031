#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

// What to send for a file of `size` bytes given a request's Range header.
struct ByteRangeDecision {
    enum class Kind { Whole, Partial, Unsatisfiable };
    Kind kind = Kind::Whole;
    uint64_t offset = 0;
    uint64_t length = 0;
};

// Honours one "bytes=first-last", "bytes=first-" or "bytes=-suffix" range.
// A missing, malformed or multi-range header gives the whole file (a server may
// ignore Range); a range that starts past the end gives Unsatisfiable.
ByteRangeDecision DecideByteRange(std::string_view rangeHeader, uint64_t size);

}  // namespace vantrel
