#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace vantrel {

// Reads an XML document by slash-separated paths: the first step names the
// root element, each further step a child element (the first of that name,
// compared exactly, namespace prefix included, as "dlna:X_DLNADOC"), and
// "@n" the n-th child element counted from 1 whatever its name. A path that
// leads nowhere gives empty text and 0 children; a document that does not
// load behaves as an empty one. Entities are decoded; DTD entity
// declarations are never expanded.
class XmlPathReader {
public:
    bool Load(std::string_view bytes);
    std::string Text(std::string_view path) const;
    int ChildCount(std::string_view path) const;
    // The element's name as written, prefix included; empty when none.
    std::string Name(std::string_view path) const;

private:
    pugi::xml_node Find(std::string_view path) const;

    pugi::xml_document document_;
};

}  // namespace vantrel
