/*
 * Turns one HTTP byte-range header into an offset and a length within a file of known size. Trim
 * and ParseNumber read the pieces. DecideByteRange falls back to the whole file whenever the
 * header is absent or not understood, and gives Unsatisfiable only for a well-formed range it
 * cannot serve.
 */
#include "platform/byte_range.h"

#include "platform/ascii_case.h"

#include <limits>
#include <optional>

namespace vantrel {
namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only; values too large for 64 bits saturate, so that an
// absurd first byte position reads as "past the end".
std::optional<uint64_t> ParseNumber(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // This is exactly the case in which value * 10 + digit would pass the largest 64-bit
        // value.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            value = std::numeric_limits<uint64_t>::max();
        } else {
            value = value * 10 + digit;
        }
    }
    return value;
}

constexpr std::string_view kBytesUnit = "bytes=";

bool StartsWithBytesUnit(std::string_view text) {
    // substr clamps to a shorter text, which then differs in size and fails the comparison.
    return EqualsIgnoringAsciiCase(text.substr(0, kBytesUnit.size()), kBytesUnit);
}

}  // namespace

ByteRangeDecision DecideByteRange(std::string_view rangeHeader, uint64_t size) {
    using Kind = ByteRangeDecision::Kind;
    const ByteRangeDecision whole{Kind::Whole, 0, size};
    const ByteRangeDecision unsatisfiable{Kind::Unsatisfiable, 0, 0};

    rangeHeader = Trim(rangeHeader);
    if (!StartsWithBytesUnit(rangeHeader)) return whole;
    const std::string_view ranges = Trim(rangeHeader.substr(kBytesUnit.size()));
    if (ranges.find(',') != std::string_view::npos) return whole;
    const size_t dash = ranges.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view firstText = Trim(ranges.substr(0, dash));
    const std::string_view lastText = Trim(ranges.substr(dash + 1));

    if (firstText.empty()) {
        const auto suffix = ParseNumber(lastText);
        if (!suffix) return whole;
        // "bytes=-0" asks for nothing, and an empty file has no suffix: both give 416. A suffix
        // longer than the file gives it all as a 206, so "bytes=-500" on 300 bytes gives offset 0
        // and length 300.
        if (*suffix == 0 || size == 0) return unsatisfiable;
        const uint64_t length = *suffix < size ? *suffix : size;
        return {Kind::Partial, size - length, length};
    }

    const auto first = ParseNumber(firstText);
    if (!first) return whole;
    uint64_t last = std::numeric_limits<uint64_t>::max();
    if (!lastText.empty()) {
        const auto parsed = ParseNumber(lastText);
        // A last position before the first makes the header invalid, so the whole file is sent
        // rather than a 416.
        if (!parsed || *parsed < *first) return whole;
        last = *parsed;
    }
    // Example with a size of 1000: "bytes=900-2000" clamps last to 999 and gives offset 900,
    // length 100, while "bytes=1000-" is unsatisfiable.
    if (*first >= size) return unsatisfiable;
    if (last >= size) last = size - 1;
    return {Kind::Partial, *first, last - *first + 1};
}

}  // namespace vantrel
