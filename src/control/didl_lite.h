#pragma once

#include <string>

namespace vantrel {

// A DIDL-Lite document describing `mediaAddress` as one item: a title (the
// address's last path segment), a upnp:class and a res element whose
// protocolInfo names the MIME type of the address's extension ("*" when it
// has none we know). Values are XML-escaped inside the document; as a SOAP
// argument the whole document is escaped once more, like any text.
std::string DidlLiteFor(const std::string& mediaAddress);

}  // namespace vantrel
