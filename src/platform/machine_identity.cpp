/*
 * Reads this machine's identifier from the machine-id files or the host name, and turns it into
 * 16-byte values, one per purpose, by HMAC, so callers can use those bytes in place of the
 * identifier.
 */
#include "platform/machine_identity.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace vantrel {
namespace {

std::string FirstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    // Spaces and carriage returns are removed; a missing file reads as an empty line, so the next
    // source is tried.
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\r'; }),
               line.end());
    return line;
}

}  // namespace

std::string MachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (std::string id = FirstLine(path); !id.empty()) return id;
    }
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when it is
    // cut.
    if (gethostname(host, sizeof host - 1) == 0) return host;
    return {};
}

std::array<uint8_t, 16> MachineSpecificBytes(std::string_view machineId, std::string_view purpose) {
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    unsigned int length = 0;
    HMAC(EVP_sha256(), machineId.data(), static_cast<int>(machineId.size()),
         reinterpret_cast<const unsigned char*>(purpose.data()), purpose.size(), digest, &length);
    std::array<uint8_t, 16> bytes{};
    // SHA-256 yields 32 bytes; only the first 16 are kept.
    std::copy_n(digest, bytes.size(), bytes.begin());
    return bytes;
}

}  // namespace vantrel
