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

pugi::xml_node XmlPathReader::Find(std::string_view path) const {
    pugi::xml_node node = document_;
    bool first = true;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        pugi::xml_node next;
        if (step.starts_with('@') && !first) {
            int wanted = 0;
            const auto [end, error] =
                std::from_chars(step.data() + 1, step.data() + step.size(), wanted);
            if (error != std::errc() || end != step.data() + step.size() || wanted < 1) return {};
            int index = 0;
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_element && ++index == wanted) {
                    next = child;
                    break;
                }
            }
        } else {
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_element && step == child.name()) {
                    next = child;
                    break;
                }
            }
        }
        if (!next) return {};
        node = next;
        first = false;
    }
    return first ? pugi::xml_node() : node;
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
