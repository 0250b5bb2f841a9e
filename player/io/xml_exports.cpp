// The exported xml routine family: thin wrappers that turn byte strings and zero-terminated strings
// into views for the library and results into new byte strings or the xmlz buffer.
#include <string>

#include "core/export_api.h"
#include "io/byte_string.h"
#include "io/ll_library.h"
#include "io/xml_library.h"
#include "io/xml_text.h"
#include "platform/whole_file.h"

using namespace vespra::io;

namespace {

// Every z-prefixed routine returns its text through gZ.hold, so all of them share this one buffer.
ZBuffer gZ;

// Longer XML files are refused unread.
constexpr uint64_t kMaxXmlFileBytes = uint64_t{1} << 30;

xmlNode* parseFile(std::string_view path) {
  const std::string p(path);
  const vespra::platform::WholeFile f = vespra::platform::readWholeFile(p, kMaxXmlFileBytes);
  // A missing file and any other open failure get different messages; only the second carries the
  // OS error number.
  switch (f.status) {
    case vespra::platform::WholeFile::kOk: break;
    case vespra::platform::WholeFile::kMissing: xmlError() = "Cannot locate xml file " + p; return nullptr;
    default: xmlError() = "Error opening xml file " + p + " error=" + std::to_string(f.error); return nullptr;
  }
  // An empty file gets its own message instead of reaching the parser, which would report "Empty
  // xml send to xml parser".
  if (f.bytes.empty()) {
    xmlError() = "File " + p + " is empty.";
    return nullptr;
  }
  return parseXml(f.bytes);
}

// Every char* result of this family is a new byte string made from the library's text.
char* result(std::string_view text) { return makeByteString(text); }

std::string treeOrEmpty(xmlNode* node, int32_t indent) {
  std::string out;
  // When the tree text would be too long the result is empty and the last-error text says so.
  if (!treeText(node, indent != 0, &out)) out.clear();
  return out;
}

}  // namespace

// A null pointer parses an empty view, which the parser refuses, leaving its message in the
// last-error text.
VESPRA_EXPORT xmlNode* xmlParse(char** text) { return parseXml(text ? byteStringView(*text) : std::string_view()); }
VESPRA_EXPORT xmlNode* xmlzParse(const char* text) { return parseXml(zView(text)); }
VESPRA_EXPORT xmlNode* xmlParseFile(char** path) {
  return parseFile(path ? asText(byteStringView(*path)) : std::string_view());
}
VESPRA_EXPORT xmlNode* xmlzParseFile(const char* path) { return parseFile(zView(path)); }
// Both free the whole creation chain from node onward, together with the adopted nodes hung off
// each node on that chain.
VESPRA_EXPORT void xmlFree(xmlNode* node) { freeXml(node); }
VESPRA_EXPORT void xmlFreePointers(xmlNode* node) { freeXml(node); }

VESPRA_EXPORT char* xmlLastError(void) { return result(xmlError()); }
VESPRA_EXPORT const char* xmlzLastError(void) { return gZ.hold(xmlError()); }

VESPRA_EXPORT char* xmlClean(char* text) {
  TakenByteString t(text);
  return result(xmlClean(t.view()));
}
VESPRA_EXPORT const char* xmlzClean(const char* text) { return gZ.hold(xmlClean(zView(text))); }
VESPRA_EXPORT char* xmlUnClean(char* text) {
  TakenByteString t(text);
  return result(xmlUnClean(t.view()));
}
VESPRA_EXPORT const char* xmlzUnClean(const char* text) { return gZ.hold(xmlUnClean(zView(text))); }

VESPRA_EXPORT int32_t xmlNodeType(xmlNode* node) { return node ? node->type : -1; }
VESPRA_EXPORT char* xmlGetTag(xmlNode* node) { return result(nodeName(node)); }
VESPRA_EXPORT const char* xmlzGetTag(xmlNode* node) { return gZ.hold(nodeName(node)); }
VESPRA_EXPORT xmlNode* xmlChild(xmlNode* node) { return node ? node->child : nullptr; }
VESPRA_EXPORT xmlNode* xmlParent(xmlNode* node) { return node ? node->parent : nullptr; }
VESPRA_EXPORT xmlNode* xmlNextSibling(xmlNode* node) { return node ? node->next : nullptr; }

VESPRA_EXPORT int32_t xmlAttribCount(xmlNode* node) { return attribCount(node); }
VESPRA_EXPORT char* xmlAttribName(xmlNode* node, int32_t index) { return result(attribName(node, index)); }
VESPRA_EXPORT const char* xmlzAttribName(xmlNode* node, int32_t index) { return gZ.hold(attribName(node, index)); }
// The record itself is returned, null when absent; findAttrib trims both names before comparing.
VESPRA_EXPORT xmlAttrib* xmlAttribExists(xmlNode* node, char* name) {
  TakenByteString n(name);
  return findAttrib(node, n.text());
}
VESPRA_EXPORT xmlAttrib* xmlzAttribExists(xmlNode* node, const char* name) { return findAttrib(node, zView(name)); }
VESPRA_EXPORT char* xmlAttribValue(xmlNode* node, char* name) {
  TakenByteString n(name);
  return result(attribValue(node, n.text()));
}
VESPRA_EXPORT const char* xmlzAttribValue(xmlNode* node, const char* name) {
  return gZ.hold(attribValue(node, zView(name)));
}
VESPRA_EXPORT int32_t xmlSetAttrib(xmlNode* node, char* name, char* value) {
  TakenByteString n(name), v(value);
  // setAttrib gives 1 when the value was stored, 0 for a blank name or a null node and -1 when
  // memory runs out; the last two both become 0 here.
  return setAttrib(node, n.text(), v.text()) > 0 ? 1 : 0;
}
VESPRA_EXPORT int32_t xmlzSetAttrib(xmlNode* node, const char* name, const char* value) {
  return setAttrib(node, zView(name), zView(value)) > 0 ? 1 : 0;
}
VESPRA_EXPORT char* xmlAttribToString(xmlNode* node) { return result(attribText(node)); }
VESPRA_EXPORT const char* xmlzAttribToString(xmlNode* node) { return gZ.hold(attribText(node)); }

VESPRA_EXPORT char* xmlChildData(xmlNode* node) { return result(childData(node)); }
VESPRA_EXPORT const char* xmlzChildData(xmlNode* node) { return gZ.hold(childData(node)); }
// Only the chain of first children is searched, so a text node that is a later sibling is not
// found.
VESPRA_EXPORT xmlNode* xmlFindDataChild(xmlNode* node) { return findDataChild(node); }

VESPRA_EXPORT xmlNode* xmlFindNode(xmlNode* start, int32_t depth, char* tag, char* attribName, char* attribValue) {
  TakenByteString t(tag), n(attribName), v(attribValue);
  // The search runs in creation order from start and skips nodes shallower than start without
  // stopping, so it can match past start's subtree; nodes made by xmlAddSimpleChild are on no
  // creation chain and are reached only when passed as start.
  return findNode(start, depth, t.text(), n.text(), v.text());
}
VESPRA_EXPORT xmlNode* xmlzFindNode(xmlNode* start, int32_t depth, const char* tag, const char* attribName,
                                    const char* attribValue) {
  return findNode(start, depth, zView(tag), zView(attribName), zView(attribValue));
}
VESPRA_EXPORT xmlNode* xmlFindNodeRecursive(xmlNode* start, int32_t depth, char* tag, char* attribName,
                                            char* attribValue) {
  TakenByteString t(tag), n(attribName), v(attribValue);
  // This form follows child and sibling links instead, so it also sees nodes added by
  // xmlAddSimpleChild and nodes moved by xmlAddChild; the siblings after start are searched too.
  return findNodeRecursive(start, depth, t.text(), n.text(), v.text());
}
VESPRA_EXPORT char* xmlGetChildTagData(xmlNode* node, char* tag) {
  TakenByteString t(tag);
  // false allows a match at any depth; the Extract forms below pass true, which asks for exactly
  // one level below node.
  return result(childTagData(node, t.text(), false));
}
VESPRA_EXPORT const char* xmlzGetChildTagData(xmlNode* node, const char* tag) {
  return gZ.hold(childTagData(node, zView(tag), false));
}
VESPRA_EXPORT char* xmlExtractSimpleChildData(xmlNode* node, char* tag) {
  TakenByteString t(tag);
  return result(childTagData(node, t.text(), true));
}
VESPRA_EXPORT const char* xmlzExtractSimpleChildData(xmlNode* node, const char* tag) {
  return gZ.hold(childTagData(node, zView(tag), true));
}

// The library's success flag is dropped; a refused move leaves the tree as it was.
VESPRA_EXPORT void xmlAddChild(xmlNode* parent, xmlNode* node) { addChild(parent, node); }
VESPRA_EXPORT xmlNode* xmlAddSimpleChild(xmlNode* parent, char* tag, char* data) {
  TakenByteString t(tag), d(data);
  // The new element and its text child are hung on the adopted chain of the document's first node
  // and freed with it.
  return addSimpleChild(parent, t.text(), d.text());
}
VESPRA_EXPORT xmlNode* xmlzAddSimpleChild(xmlNode* parent, const char* tag, const char* data) {
  return addSimpleChild(parent, zView(tag), zView(data));
}

// A nonzero indent puts depth spaces before the markup and CR LF after it.
VESPRA_EXPORT char* xmlNodeToString(xmlNode* node, int32_t indent) { return result(nodeMarkup(node, indent != 0)); }
VESPRA_EXPORT const char* xmlzNodeToString(xmlNode* node, int32_t indent) {
  return gZ.hold(nodeMarkup(node, indent != 0));
}
VESPRA_EXPORT char* xmlTreeToString(xmlNode* node, int32_t indent) { return result(treeOrEmpty(node, indent)); }
VESPRA_EXPORT const char* xmlzTreeToString(xmlNode* node, int32_t indent) {
  return gZ.hold(treeOrEmpty(node, indent));
}
VESPRA_EXPORT int32_t xmlTreeToFile(xmlNode* node, char* path, int32_t overwrite) {
  TakenByteString p(path);
  // The tree is written unindented; nodeMessages false picks this family's wording for the error
  // messages.
  return treeToFile(node, p.text(), overwrite != 0, false) ? 1 : 0;
}
VESPRA_EXPORT int32_t xmlNodeToFile(xmlNode* node, char* path) {
  TakenByteString p(path);
  // This form never overwrites an existing file and uses the other message wording.
  return treeToFile(node, p.text(), false, true) ? 1 : 0;
}
VESPRA_EXPORT int32_t xmlzNodeToFile(xmlNode* node, const char* path) {
  return treeToFile(node, zView(path), false, true) ? 1 : 0;
}

// Qualified because an unqualified call here would also find this export, which has the same name
// and parameters.
VESPRA_EXPORT llItem* xmlToList(xmlNode* node) { return vespra::io::xmlToList(node); }
VESPRA_EXPORT char* xmlFromList(llItem* list, char* listName) {
  TakenByteString n(listName);
  return result(listToXml(list, n.text()));
}
VESPRA_EXPORT const char* xmlzFromList(llItem* list, const char* listName) {
  return gZ.hold(listToXml(list, zView(listName)));
}
// Names and values are taken as stored, untrimmed, in attribute order; the result is null when an
// item cannot be added.
VESPRA_EXPORT llItem* XMLATTRIBTOLIST(xmlNode* node) { return attribsToList(node); }
