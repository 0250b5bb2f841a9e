// Class xml: one parsed document per object. Scripts address its nodes through handles of the
// resource table (kind 43, stamped with the object), never through pointers; handle 0 is the root.
#include <unordered_map>

#include "core/builtin_classes.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/runtime.h"
#include "io/xml_library.h"
#include "io/xml_text.h"

namespace vespra {

namespace {

using namespace io;

// create, lookupAs and freeAll below all pass this kind together with the object handle, so drop
// can release every handle that returnNode registered for this document in one call.
constexpr int32_t kNodeHandleKind = kClassXml;

// Native state of one constructed xml object: the parsed tree and the map from nodes to their
// script handles; the runtime reference is kept because drop may run from the destructor.
struct XmlState : NativeState {
  XmlState(Runtime& r, ObjectHandle o, xmlNode* document) : rt(r), self(o), root(document) {}
  ~XmlState() override { drop(); }

  // Frees the document and its handles.
  void drop() {
    rt.resources.freeAll(kNodeHandleKind, self);
    handles.clear();
    // root becomes null so that a second drop, such as the destructor running after free(), passes
    // null to freeXml, whose loop then does nothing.
    freeXml(root);
    root = nullptr;
  }

  Runtime& rt;
  ObjectHandle self;
  xmlNode* root;
  // One handle per node, so that asking twice for a node gives the same number and a script walking
  // a large document does not fill the resource table.
  std::unordered_map<const xmlNode*, ResourceHandle> handles;
};

XmlState* stateOf(NativeCall& call) { return call.rt.objects->nativeAs<XmlState>(call.self); }

// The node of argument n: 0 is the root (null for an empty document) unless rootAllowed is false;
// any other number must be a handle of this document's nodes, or the call fails with 400.
bool nodeArg(NativeCall& call, int n, xmlNode** node, bool rootAllowed = true) {
  XmlState* s = stateOf(call);
  const auto h = static_cast<ResourceHandle>(call.intArg(n));
  // With rootAllowed false, 0 falls through to the lookup branch, where h is 0, so the node is
  // null and the call raises 400: addchild cannot take the root as the node it moves.
  if (h == 0 && rootAllowed) {
    *node = s ? s->root : nullptr;
    return true;
  }
  *node = s && h ? call.rt.resources.lookupAs<xmlNode>(h, kNodeHandleKind, call.self) : nullptr;
  if (!*node) call.raise(kErrBadHandle);
  return *node != nullptr;
}

void returnNode(NativeCall& call, xmlNode* node) {
  XmlState* s = stateOf(call);
  if (!node || !s) {
    call.returnInt(0);
    return;
  }
  auto it = s->handles.find(node);
  if (it == s->handles.end()) {
    const ResourceHandle h = call.rt.resources.create(node, kNodeHandleKind, call.self);
    // A failed registration raises out-of-memory and stores nothing, so a later call for the same
    // node tries again.
    if (!h) {
      call.raise(kErrOutOfMemory);
      return;
    }
    it = s->handles.emplace(node, h).first;
  }
  call.returnInt(static_cast<int32_t>(it->second));
}

// Every method runs its library call with the last-error text cleared; a text left behind is the
// call's failure (1000) in place of its result.
template <void (*Body)(NativeCall&)>
int32_t libraryCall(NativeCall& call) {
  // Cleared first so that a text left by an earlier call is not blamed on this one.
  xmlError().clear();
  Body(call);
  // The runtime's error is checked so that a failure the body already raised, such as 400 from
  // nodeArg, keeps its own code instead of becoming 1000.
  if (!xmlError().empty() && !call.rt.error) call.raise(kErrXml, xmlError());
  // Results go back through call.returnInt and the like; the 0 returned here carries none of them.
  return 0;
}

void construct(NativeCall& call) {
  ObjectRecord* r = call.rt.objects->find(call.self);
  if (!r) {
    call.raise(kErrBadHandle);
    return;
  }
  if (r->native) {  // constructed already: a second document would orphan the first one's handles
    call.raise(kErrDenied);
    return;
  }
  // The parser refuses an empty text with a message, so that case takes the failure branch; text
  // such as "<a" with no finished tag gives a null root and no message, and so an empty document.
  xmlNode* root = parseXml(call.textArg(1));
  if (!xmlError().empty()) {
    call.raise(kErrXml, xmlError());
    // The object is released and 0 returned, so a failed constructor leaves no object behind; the
    // raised error makes libraryCall skip its own check.
    call.rt.objects->release(call.self);
    call.returnInt(0);
    return;
  }
  r->native = std::make_unique<XmlState>(call.rt, call.self, root);
  call.returnInt(static_cast<int32_t>(call.self));
}

void freeDocument(NativeCall& call) {
  // Only the tree and its handles go; the state stays, so later calls see an empty document in
  // which handle 0 gives a null node.
  if (XmlState* s = stateOf(call)) s->drop();
}

void addChildMethod(NativeCall& call) {
  xmlNode *parent, *node;
  // The library's addChild refuses loops and the document's first node by returning false; that
  // result is dropped here, so such a call changes nothing and raises nothing.
  if (nodeArg(call, 1, &parent) && nodeArg(call, 2, &node, false)) addChild(parent, node);
}

void addSimpleChildMethod(NativeCall& call) {
  xmlNode* parent;
  // Only the new element gets a handle; its text child is reached through child().
  if (nodeArg(call, 1, &parent)) returnNode(call, addSimpleChild(parent, call.textArg(2), call.textArg(3)));
}

void attribCountMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnInt(attribCount(node));
}

void attribExistsMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnBool(findAttrib(node, call.textArg(2)) != nullptr);
}

void attribNameMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnText(attribName(node, call.intArg(2)));
}

void attribToStringMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnText(attribText(node));
}

void attribValueMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnText(attribValue(node, call.textArg(2)));
}

void childMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) returnNode(call, node ? node->child : nullptr);
}

void parentMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) returnNode(call, node ? node->parent : nullptr);
}

void nextSiblingMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) returnNode(call, node ? node->next : nullptr);
}

void childDataMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnText(childData(node));
}

void findNodeMethod(NativeCall& call) {
  xmlNode* start;
  // Depth -1 matches any depth, and an empty attribute name skips the attribute test.
  if (nodeArg(call, 1, &start))
    returnNode(call, findNode(start, call.intArg(2), call.textArg(3), call.textArg(4), call.textArg(5)));
}

void getChildTagDataMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnText(childTagData(node, call.textArg(2), false));
}

void getTagMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnText(nodeName(node));
}

void nodeToStringMethod(NativeCall& call) {
  xmlNode* node;
  if (nodeArg(call, 1, &node)) call.returnText(nodeMarkup(node, call.intArg(2) != 0));
}

void treeToStringMethod(NativeCall& call) {
  xmlNode* node;
  std::string text;
  // treeText fails only when the text would pass the length limit; it then sets the last-error
  // text, which libraryCall raises as 1000.
  if (nodeArg(call, 1, &node) && treeText(node, call.intArg(2) != 0, &text)) call.returnText(text);
}

void setAttribMethod(NativeCall& call) {
  xmlNode* node;
  // setAttrib gives 0, ignored here, for a blank name, and -1 only when memory runs out.
  if (nodeArg(call, 1, &node) && setAttrib(node, call.textArg(2), call.textArg(3)) < 0)
    call.raise(kErrOutOfMemory);
}

void cleanMethod(NativeCall& call) { call.returnText(xmlClean(call.textArg(1))); }
void uncleanMethod(NativeCall& call) { call.returnText(xmlUnClean(call.textArg(1))); }

// Each body runs inside libraryCall; the signature text names the return type before the colon,
// empty for none, then the method and its argument types.
const NativeBindings kBindings{
    {"xml", ":addchild(int,int)", libraryCall<addChildMethod>},
    {"xml", "int:addsimplechild(int,string,string)", libraryCall<addSimpleChildMethod>},
    {"xml", "int:attribcount(int)", libraryCall<attribCountMethod>},
    {"xml", "boolean:attribexists(int,string)", libraryCall<attribExistsMethod>},
    {"xml", "string:attribname(int,int)", libraryCall<attribNameMethod>},
    {"xml", "string:attribtostring(int)", libraryCall<attribToStringMethod>},
    {"xml", "string:attribvalue(int,string)", libraryCall<attribValueMethod>},
    {"xml", "int:child(int)", libraryCall<childMethod>},
    {"xml", "string:childdata(int)", libraryCall<childDataMethod>},
    {"xml", "string:clean(string)", libraryCall<cleanMethod>},
    {"xml", "int:findnode(int,int,string,string,string)", libraryCall<findNodeMethod>},
    {"xml", "string:getchildtagdata(int,string)", libraryCall<getChildTagDataMethod>},
    {"xml", "string:gettag(int)", libraryCall<getTagMethod>},
    {"xml", "int:nextsibling(int)", libraryCall<nextSiblingMethod>},
    {"xml", "string:nodetostring(int,int)", libraryCall<nodeToStringMethod>},
    {"xml", "int:parent(int)", libraryCall<parentMethod>},
    {"xml", ":setattrib(int,string,string)", libraryCall<setAttribMethod>},
    {"xml", "string:treetostring(int,boolean)", libraryCall<treeToStringMethod>},
    {"xml", "string:unclean(string)", libraryCall<uncleanMethod>},
    {"xml", ":constructor(string)", libraryCall<construct>},
    {"xml", ":free()", libraryCall<freeDocument>},
};

}  // namespace

}  // namespace vespra
