/*
 * Reads a device's source and sink protocol lists through GetProtocolInfo and splits each
 * comma-separated list into trimmed entries.
 */
#include "control/connection_manager_client.h"

namespace vantrel {

std::vector<std::string> SplitProtocolList(const std::string& list) {
    std::vector<std::string> entries;
    size_t from = 0;
    // "<=" makes one pass past the last comma, so the final entry is taken; " a , ,b" gives "a"
    // and "b", and "" gives nothing.
    while (from <= list.size()) {
        size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        const size_t first = list.find_first_not_of(" \t\r\n", from);
        if (first != std::string::npos && first < comma) {
            // Because first < comma here, comma is at least 1, so comma - 1 cannot wrap.
            const size_t last = list.find_last_not_of(" \t\r\n", comma - 1);
            entries.push_back(list.substr(first, last - first + 1));
        }
        from = comma + 1;
    }
    return entries;
}

ActionResult<ProtocolInfo> ConnectionManagerClient::GetProtocolInfo() const {
    const ActionResult<SoapMessage> answer = service_.Call("GetProtocolInfo", {});
    if (!answer) return answer.Failure();
    return ProtocolInfo{SplitProtocolList(answer->Value("Source")),
                        SplitProtocolList(answer->Value("Sink"))};
}

}  // namespace vantrel
