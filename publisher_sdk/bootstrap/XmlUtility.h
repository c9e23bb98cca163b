// Small XML helpers over pugixml for the SDK's configuration files.
//
// A document that does not parse counts as absent (one error line with the
// parser's message). pugixml never expands external or DTD-declared
// entities, so a configuration file cannot pull in outside content; keep it
// that way. A node's text is all its text and CDATA below it, trimmed, so a
// pretty-printed id with surrounding line breaks still reads as the id.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace publisher_sdk {

class XmlUtility {
public:
    // The text asset `name` parsed; null when there is none (nothing logged)
    // or it does not parse (`error` then holds the parser's message).
    static std::unique_ptr<pugi::xml_document> LoadXmlFromResources(std::string_view name,
                                                                    std::string* error = nullptr);
    // A file parsed with its whitespace kept; null on any failure.
    static std::unique_ptr<pugi::xml_document> TryGetXmlDocument(const std::filesystem::path& path);

    // The first element named `name` anywhere in the document.
    static pugi::xml_node GetNode(const pugi::xml_document& document, std::string_view name);
    // The direct child element named `name`.
    static pugi::xml_node GetNode(pugi::xml_node parent, std::string_view name);
    // The first child element named `name` carrying attribute
    // `attributeName` = `attributeValue`.
    static pugi::xml_node GetNode(pugi::xml_node parent, std::string_view name,
                                  std::string_view attributeName, std::string_view attributeValue);
    // Appends a new element under `parent` and returns it.
    static pugi::xml_node AddNode(pugi::xml_node parent, std::string_view name);
    // Sets attribute prefix:localName (creating it when absent). The
    // namespace URI is carried by the prefix's declaration in XML text, so
    // it is not stored on the attribute.
    static void SetNodeAttribute(pugi::xml_node node, std::string_view prefix,
                                 std::string_view localName, std::string_view namespaceURI,
                                 std::string_view value);

    // All text and CDATA below `node`, trimmed of surrounding white space.
    static std::string TextOf(pugi::xml_node node);
};

}  // namespace publisher_sdk
