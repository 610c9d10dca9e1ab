// Compares the scanner's elements with the tree TinyXML builds from the same text: the same
// elements in document order, under the same parents, with the same attribute values.
#pragma once

#include "VEK_ScriptScanner.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace scripttreematch {

// Appends the parser's elements in document order with the index of their parent.
inline void Flatten(const TiXmlNode* node, int parent, std::vector<std::pair<const TiXmlElement*, int>>& out)
{
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const int index = int(out.size());
        out.push_back({child, parent});
        Flatten(child, index, out);
    }
}

// "" when they agree; otherwise what differs first.
inline std::string TreeDifference(const scriptscan::Scan& scan, const TiXmlDocument& document)
{
    std::vector<std::pair<const TiXmlElement*, int>> parsed;
    Flatten(&document, -1, parsed);
    if (parsed.size() != scan.elements.size())
        return "elements: " + std::to_string(scan.elements.size()) + " scanned, " + std::to_string(parsed.size()) + " parsed";
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const scriptscan::Element& element = scan.elements[i];
        const TiXmlElement& other = *parsed[i].first;
        const std::string where = "element " + std::to_string(i) + " <" + other.ValueStr() + ">: ";
        if (element.name != other.ValueStr()) return where + "scanned as <" + element.name + ">";
        if (element.parent != parsed[i].second) return where + "another parent";
        std::size_t count = 0;
        for (const TiXmlAttribute* attribute = other.FirstAttribute(); attribute; attribute = attribute->Next(), ++count) {
            const scriptscan::Attribute* scanned = element.Find(attribute->Name());
            if (!scanned) return where + "no attribute " + attribute->Name();
            if (scanned->value != attribute->Value())
                return where + attribute->Name() + "=\"" + scanned->value + "\" scanned, \"" + attribute->Value() + "\" parsed";
        }
        if (count != element.attributes.size()) return where + "another number of attributes";
    }
    return "";
}

}  // namespace scripttreematch
