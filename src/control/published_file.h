#pragma once

#include "platform/server_request.h"
#include "platform/server_response.h"
#include "platform/synced_text.h"

namespace vantrel {

// The file server's handler for "/1": answers every request, whatever its
// query, with the file most recently published. False (and a 404) when
// nothing is published yet or the file can no longer be opened.
bool ServePublishedFile(const SyncedText& publishedFilePath, const ServerRequest& request,
                        ServerResponse& response);

}  // namespace vantrel
