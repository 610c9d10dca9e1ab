// Every element and attribute that a reader of demotest.xml takes, in one table: the
// show checker (demo --check) tells unknown names from known ones by it, and
// docs/script.md describes the same names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vocabulary {

struct ElementWords {
    const char* parent;       // the element it sits in ("" for the root)
    const char* name;
    const char* attributes;   // the attributes read, separated by spaces
    const char* meaning;      // one line, as the reference says it
};

// The element of that name inside parent, or nullptr when no reader knows it there.
const ElementWords* FindElement(std::string_view parent, std::string_view name);
// True when a reader of element takes the attribute.
bool KnowsAttribute(const ElementWords& element, std::string_view attribute);
// The names of the elements a reader takes inside parent.
std::vector<std::string> ChildNames(std::string_view parent);
// The attributes of element, one name each.
std::vector<std::string> AttributeNames(const ElementWords& element);
// The candidate closest to word when it is close enough to be a slip of the keyboard
// (letters swapped, left out, added or mistyped); empty otherwise.
std::string NearestName(std::string_view word, const std::vector<std::string>& candidates);
// True when the attribute of the element ("engine2D/object": its parent's name and its own)
// may name a value track instead of giving a number.
bool TakesTrack(std::string_view element, std::string_view attribute);
// Every entry, for the reference's test.
const std::vector<ElementWords>& AllElements();

}  // namespace vocabulary
