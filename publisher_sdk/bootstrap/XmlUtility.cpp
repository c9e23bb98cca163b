// The SDK's XML helpers.
#include "publisher_sdk/bootstrap/XmlUtility.h"

#include "engine/assets/Resources.h"

namespace publisher_sdk {
namespace {

// Loads XML from text assets or files, finds and edits nodes, and extracts their text. The loaders
// return an owning document, while the nodes handed out are pugixml handles into it, so the
// document must outlive them. A failed lookup gives an empty handle, which can be tested as false
// or passed on: TextOf, for one, turns it into an empty string.
void CollectText(pugi::xml_node node, std::string& out) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            CollectText(child, out);
        }
    }
}

std::string_view Trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n";
    std::size_t first = s.find_first_not_of(kSpace);
    // Text of white space alone, or none at all, leaves here, so the second search below is
    // certain to find a character.
    if (first == std::string_view::npos)
        return {};
    std::size_t last = s.find_last_not_of(kSpace);
    // For "\n  ab12\n", first is 3 and last is 6, so four characters remain. The result is a view
    // into `s` and lives no longer than its buffer.
    return s.substr(first, last - first + 1);
}

}  // namespace

std::unique_ptr<pugi::xml_document> XmlUtility::LoadXmlFromResources(std::string_view name,
                                                                     std::string* error) {
    // `error` is written only on a parse failure. A caller that passes an empty string can
    // therefore tell a missing asset from a malformed one, although both return null.
    if (!engine::Resources::Exists<engine::TextAsset>(name))
        return nullptr;
    engine::TextAsset* text = engine::Resources::LoadText(name);
    if (!text)
        return nullptr;
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result result = document->load_buffer(text->text().data(), text->text().size());
    if (!result) {
        if (error) {
            *error =
                std::string(result.description()) + " at offset " + std::to_string(result.offset);
        }
        return nullptr;
    }
    return document;
}

std::unique_ptr<pugi::xml_document> XmlUtility::TryGetXmlDocument(
    const std::filesystem::path& path) {
    auto document = std::make_unique<pugi::xml_document>();
    // By default pugixml drops text nodes that hold only white space; the extra flag keeps them,
    // so line breaks and indentation become siblings of the elements.
    if (!document->load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
        return nullptr;
    return document;
}

// Searches the whole tree depth first, in document order. Passing an xml_document selects this
// overload, while a plain xml_node selects the one that looks at direct children only.
pugi::xml_node XmlUtility::GetNode(const pugi::xml_document& document, std::string_view name) {
    return document.find_node(
        [&](pugi::xml_node n) { return n.type() == pugi::node_element && name == n.name(); });
}

pugi::xml_node XmlUtility::GetNode(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && name == child.name())
            return child;
    }
    return {};
}

pugi::xml_node XmlUtility::GetNode(pugi::xml_node parent, std::string_view name,
                                   std::string_view attributeName,
                                   std::string_view attributeValue) {
    for (pugi::xml_node child : parent.children()) {
        // The type check skips text nodes, which can sit between elements when white space was
        // kept. A child with the right name but another attribute value does not end the search.
        if (child.type() != pugi::node_element || name != child.name())
            continue;
        for (pugi::xml_attribute a : child.attributes()) {
            if (attributeName == a.name() && attributeValue == a.value())
                return child;
        }
    }
    return {};
}

pugi::xml_node XmlUtility::AddNode(pugi::xml_node parent, std::string_view name) {
    // The copy supplies the terminating null that pugixml expects and a string_view does not
    // guarantee.
    return parent.append_child(std::string(name).c_str());
}

void XmlUtility::SetNodeAttribute(pugi::xml_node node, std::string_view prefix,
                                  std::string_view localName, std::string_view,
                                  std::string_view value) {
    std::string qualified = std::string(prefix) + ":" + std::string(localName);
    // Looking the attribute up first means that a repeated call replaces the value instead of
    // adding a duplicate. The lookup compares plain text, so prefix "a" and local name "b" match
    // only an attribute written "a:b".
    pugi::xml_attribute a = node.attribute(qualified.c_str());
    if (!a)
        a = node.append_attribute(qualified.c_str());
    a.set_value(std::string(value).c_str());
}

std::string XmlUtility::TextOf(pugi::xml_node node) {
    std::string all;
    CollectText(node, all);
    return std::string(Trim(all));
}

}  // namespace publisher_sdk
