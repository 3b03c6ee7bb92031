#pragma once

#include <filesystem>
#include <string>

#include "platform/app_server.h"
#include "platform/port_search.h"

namespace vantrel::testing {

// Serves the files of `directory` (ranges, HEAD and all) on the first free
// port of ten from `firstPort`; 404 for anything else. The port, or -1.
inline int ServeDirectory(AppServer& server, const std::filesystem::path& directory,
                          int firstPort) {
    server.RouteOthers([directory](const ServerRequest& request, ServerResponse& response) {
        const std::string path = request.GetPath();
        if (path.find("..") == std::string::npos &&
            response.SendFile((directory / path.substr(1)).string())) {
            return true;
        }
        response.SetStatus(404);
        response.WriteText("not here");
        return true;
    });
    return StartOnFreePort(server, firstPort);
}

}  // namespace vantrel::testing
