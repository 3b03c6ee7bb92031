#pragma once

namespace vantrel {

// Raises this process's soft limit of open descriptors to the hard limit:
// each idle controller connection holds one, and the servers are meant to
// keep serving with a thousand of them open.
void RaiseOpenFileLimit();

}  // namespace vantrel
