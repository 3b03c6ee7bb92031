/*
 * Answers any request by sending the file at the path currently held in publishedFilePath.
 */
#include "control/published_file.h"

namespace vantrel {

bool ServePublishedFile(const SyncedText& publishedFilePath, const ServerRequest& /*request*/,
                        ServerResponse& response) {
    return response.SendFile(publishedFilePath.Get());
}

}  // namespace vantrel
