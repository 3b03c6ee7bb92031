#pragma once

#include <ostream>
#include <string>

#include "support/failure.h"

namespace vantrel {

// How gtest shows a failure value that differs from the one expected.
inline void PrintTo(const Failure& failure, std::ostream* out) {
    *out << "{kind " << static_cast<int>(failure.kind) << ", \"" << failure.action << "\", "
         << failure.code << ", \"" << failure.text << "\", \"" << failure.detail << "\", \""
         << failure.typeNotListed << "\"}";
}

}  // namespace vantrel
