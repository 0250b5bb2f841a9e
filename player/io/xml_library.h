// The XML library seen from C++: the parser, queries, edits and writing behind the exported xml
// routines and the xml class. Nodes are the public xmlNode records in GetMem blocks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "vespra/xml.h"

namespace vespra::io {

// The library-wide last-error text.
std::string& xmlError();

// The root of a new document; null with the last-error text set when the text is refused, and null
// without a message when the text holds no node.
xmlNode* parseXml(std::string_view text);
// Frees the node and every node after it on the creation chain, with the nodes adopted by them.
void freeXml(xmlNode* node);

std::string_view nodeName(const xmlNode* node);
int32_t attribCount(const xmlNode* node);
std::string_view attribName(const xmlNode* node, int32_t index);
xmlAttrib* findAttrib(const xmlNode* node, std::string_view name);
std::string_view attribValue(const xmlNode* node, std::string_view name);
// 0 for a blank name; 1 after setting or appending; -1 when memory runs out.
int32_t setAttrib(xmlNode* node, std::string_view name, std::string_view value);
std::string attribText(const xmlNode* node);

xmlNode* findDataChild(const xmlNode* node);
std::string_view childData(const xmlNode* node);
xmlNode* findNode(xmlNode* start, int32_t depth, std::string_view tag, std::string_view attribName,
                  std::string_view attribValue);
xmlNode* findNodeRecursive(xmlNode* start, int32_t depth, std::string_view tag, std::string_view attribName,
                           std::string_view attribValue);
std::string_view childTagData(xmlNode* node, std::string_view tag, bool oneLevelDown);

// False (nothing done) for a null node or parent, or when node is parent or one of its ancestors.
bool addChild(xmlNode* parent, xmlNode* node);
xmlNode* addSimpleChild(xmlNode* parent, std::string_view tag, std::string_view data);

std::string nodeMarkup(const xmlNode* node, bool indent);
// The tree text; false with the last-error text set when it would be larger than any text may be.
bool treeText(const xmlNode* node, bool indent, std::string* out);
// Writes the unindented tree text as a file; false with the last-error text set.
bool treeToFile(const xmlNode* node, std::string_view path, bool overwrite, bool nodeMessages);

llItem* xmlToList(xmlNode* node);
std::string listToXml(const llItem* list, std::string_view listName);
llItem* attribsToList(const xmlNode* node);

}  // namespace vespra::io
