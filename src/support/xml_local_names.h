#pragma once

#include <pugixml.hpp>
#include <string_view>

namespace vantrel {

// Reading SOAP by local names, whatever prefixes the other side writes
// (s:, SOAP-ENV:, m:, none).

// "SOAP-ENV:Body" gives "Body".
std::string_view LocalName(const pugi::xml_node& node);

// The first child element with that local name; with an empty name, the
// first child element. An empty node when there is none.
pugi::xml_node ElementChild(const pugi::xml_node& node, std::string_view localName = {});

// The first element below `from` in document order with that local name.
// pugixml walks the tree without recursion, so hostile nesting is harmless.
pugi::xml_node FindDescendant(const pugi::xml_node& from, std::string_view localName);

// The Body of a SOAP envelope, or an empty node.
pugi::xml_node SoapBody(const pugi::xml_document& document);

}  // namespace vantrel
