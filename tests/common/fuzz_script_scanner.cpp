// Reads arbitrary text with the script scanner and with the parser: they must agree on
// whether it parses and, when it does, on every element, parent and attribute value; and
// every range the scanner gives must hold the bytes it names.
#include "ScriptTreeMatch.h"
#include "VEK_ScriptDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {
// True when range is not inverted and lies inside outer, with both ends inclusive, so an empty
// range sitting at outer.end still counts as inside.
bool Within(const scriptscan::Range& range, const scriptscan::Range& outer)
{
    return outer.begin <= range.begin && range.begin <= range.end && range.end <= outer.end;
}

// Checks one scanned element against the raw text. The start tag must open the element and be
// bracketed by '<' and '>'. The end tag must be empty exactly when the element is self-closing;
// otherwise it must start with "</", and the whole element must end with '>'. Each attribute's
// name must appear before its value, and the attribute must lie inside the start tag, no further
// than attributes_end.
bool RangesHoldTheirBytes(const std::string& text, const scriptscan::Element& element)
{
    const scriptscan::Range all{0, text.size()};
    // The bounds are checked first, so the indexing and compare calls below read only inside text.
    if (!Within(element.whole, all) || !Within(element.start_tag, element.whole) || !Within(element.end_tag, element.whole))
        return false;
    if (element.start_tag.begin != element.whole.begin || text[element.start_tag.begin] != '<' ||
        text[element.start_tag.end - 1] != '>')
        return false;
    if (element.self_closing != (element.end_tag.begin == element.end_tag.end)) return false;
    if (!element.self_closing && (text.compare(element.end_tag.begin, 2, "</") != 0 || text[element.whole.end - 1] != '>'))
        return false;
    for (const scriptscan::Attribute& attribute : element.attributes)
        if (!Within(attribute.value_range, attribute.whole) || !Within(attribute.whole, element.start_tag) ||
            std::string_view(text)
                    .substr(attribute.whole.begin, attribute.value_range.begin - attribute.whole.begin)
                    .find(attribute.name) == std::string_view::npos ||
            attribute.whole.end > element.attributes_end)
            return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const scriptscan::Scan scan = scriptscan::ScanText(text);
    TiXmlDocument document;
    const char* failure = ParseScriptText(document, text);
    // The two readers must agree on success: a null failure from the parser means it parsed, and
    // an empty error from the scanner means the same.
    if ((failure == nullptr) != scan.error.empty()) __builtin_trap();
    // When both reject the text, there is nothing left to compare.
    if (failure) return 0;
    if (!scripttreematch::TreeDifference(scan, document).empty()) __builtin_trap();
    for (const scriptscan::Element& element : scan.elements)
        if (!RangesHoldTheirBytes(text, element)) __builtin_trap();
    return 0;
}
