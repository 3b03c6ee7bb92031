#include "devices/xml_path_reader.h"

#include <charconv>

namespace vantrel {

bool XmlPathReader::Load(std::string_view bytes) {
    // parse_default decodes the predefined and numeric entities and leaves
    // DOCTYPE declarations unexpanded, so an entity bomb is just text.
    const pugi::xml_parse_result result =
        document_.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) document_.reset();
    return static_cast<bool>(result);
}

namespace {

// The child element that `step` names: the first of that name, or with
// `indexAllowed` and "@n" the n-th element whatever its name.
pugi::xml_node Step(pugi::xml_node node, std::string_view step, bool indexAllowed) {
    if (step.starts_with('@') && indexAllowed) {
        int wanted = 0;
        const auto [end, error] =
            std::from_chars(step.data() + 1, step.data() + step.size(), wanted);
        if (error != std::errc() || end != step.data() + step.size() || wanted < 1) return {};
        int index = 0;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && ++index == wanted) return child;
        }
        return {};
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && step == child.name()) return child;
    }
    return {};
}

// Follows `path` down from `node`; "@n" is an index from the second step on,
// or from the first with `indexFirst`.
pugi::xml_node Walk(pugi::xml_node node, std::string_view path, bool indexFirst) {
    bool first = true;
    while (!path.empty() && node) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        node = Step(node, step, indexFirst || !first);
        first = false;
    }
    return node;
}

}  // namespace

std::string XmlElement::Name() const {
    return node_.name();
}

std::string XmlElement::Text(std::string_view path) const {
    return Walk(node_, path, true).text().get();
}

pugi::xml_node XmlPathReader::Find(std::string_view path) const {
    // The first step names the root element; the document itself is no answer.
    return path.empty() ? pugi::xml_node() : Walk(document_, path, false);
}

std::vector<XmlElement> XmlPathReader::Children(std::string_view path, size_t limit) const {
    std::vector<XmlElement> children;
    for (pugi::xml_node child = Find(path).first_child(); child && children.size() < limit;
         child = child.next_sibling()) {
        if (child.type() == pugi::node_element) children.push_back(XmlElement(child));
    }
    return children;
}

std::string XmlPathReader::Text(std::string_view path) const {
    return Find(path).text().get();
}

int XmlPathReader::ChildCount(std::string_view path) const {
    int count = 0;
    for (pugi::xml_node child = Find(path).first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) ++count;
    }
    return count;
}

}  // namespace vantrel

namespace vantrel {

std::string XmlPathReader::Name(std::string_view path) const {
    return Find(path).name();
}

}  // namespace vantrel
