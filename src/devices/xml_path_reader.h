#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One element of a loaded document, read by paths relative to it: every step
// names a child element, or "@n" the n-th one. Valid while its reader lives
// and loads nothing else.
class XmlElement {
public:
    // The name as written, prefix included.
    std::string Name() const;
    // The text of the element at `path` below this one; this one's own text
    // for an empty path.
    std::string Text(std::string_view path = {}) const;

private:
    friend class XmlPathReader;
    explicit XmlElement(pugi::xml_node node) : node_(node) {}

    pugi::xml_node node_;
};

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
    // The first `limit` child elements of the element at `path`, in order,
    // found in one pass (reading "path/@1", "path/@2", ... one by one walks
    // the list again for each).
    std::vector<XmlElement> Children(std::string_view path, size_t limit) const;

private:
    pugi::xml_node Find(std::string_view path) const;

    pugi::xml_document document_;
};

}  // namespace vantrel
