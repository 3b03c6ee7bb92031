#pragma once

#include <string>

namespace vantrel {

// A DIDL-Lite document describing `mediaAddress` as one item: a title, a
// upnp:class and a res element whose protocolInfo names the MIME type ("*"
// when there is none we know). Title and type come from `localPath`, the file
// the address serves, when given (its name, not the server's "/1"); else
// from the address's last path segment; `title`, when given, instead. Values
// are XML-escaped inside the document; as a SOAP argument the whole
// document is escaped once more, like any text.
std::string DidlLiteFor(const std::string& mediaAddress, const std::string& localPath = {},
                        const std::string& title = {});

// The MIME type of a path's extension without parameters ("video/mp4"), or
// "*" when the extension is unknown.
std::string MimeTypeOfPath(const std::string& path);

}  // namespace vantrel
