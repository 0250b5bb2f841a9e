// Class xml driven through its bindings, as the interpreter drives it: node handles, errors 400 and
// 1000, and the document's lifetime.
#include <gtest/gtest.h>

#include "../core/native_call_fixture.h"
#include "core/builtin_classes.h"
#include "core/class_table.h"
#include "core/pending_error.h"

namespace vespra::test {
namespace {

// Creates xml objects through the runtime's object table and calls their bindings directly; node
// handle 0 stands for the document root in the query calls.
class XmlClass : public NativeCallFixture {
 protected:
  // A new xml object constructed from the text; 0 when the constructor refused it.
  ObjectHandle make(std::string_view xml) {
    const ObjectHandle h = rt.objects->create(rt.classes->findByName("xml"));
    EXPECT_NE(h, 0u);
    // The constructor returns the object handle on success and 0 when it refused the text.
    return static_cast<ObjectHandle>(call("xml", ":constructor(string)", h, {text(xml)}));
  }
  int32_t node(ObjectHandle x, const char* sig, int32_t n) { return call("xml", sig, x, {n}); }
  std::string str(ObjectHandle x, const char* sig, std::initializer_list<int32_t> args) {
    const int32_t h = call("xml", sig, x, args);
    // When the call raised, there is no string handle to take, so a marker text is returned
    // instead.
    return rt.error ? "<error>" : takeText(h);
  }
};

TEST_F(XmlClass, AFailedParseRaisesAndYieldsNullThenANewDocumentWorks) {
  EXPECT_EQ(make("<a></b>"), 0u);
  EXPECT_EQ(rt.error.code, kErrXml);
  // (1:6) is the line and column of the mismatching end tag; messageFor adds the "XML error: "
  // prefix.
  EXPECT_EQ(rt.error.text, "(1:6) Nesting error. Expecing end tag=a, but found b");
  EXPECT_EQ(messageFor(rt.error.code, rt.error.text),
            "XML error: (1:6) Nesting error. Expecing end tag=a, but found b");
  const ObjectHandle x = make("<a>hi</a>");
  ASSERT_NE(x, 0u);
  // A successful construction leaves the error code at 0.
  EXPECT_EQ(rt.error.code, 0);
  EXPECT_EQ(str(x, "string:childdata(int)", {0}), "hi");
}

TEST_F(XmlClass, NodeHandlesWalkTheDocument) {
  const ObjectHandle x = make("<r k='v'><a>1</a><b/></r>");
  ASSERT_NE(x, 0u);
  EXPECT_EQ(str(x, "string:gettag(int)", {0}), "r");
  // The first child of r is the empty text node before <a>, which is why a is its next sibling.
  const int32_t t = node(x, "int:child(int)", 0);
  ASSERT_NE(t, 0);
  EXPECT_EQ(node(x, "int:child(int)", 0), t);  // the same node keeps its handle
  const int32_t a = node(x, "int:nextsibling(int)", t);
  EXPECT_EQ(str(x, "string:gettag(int)", {a}), "a");
  EXPECT_EQ(node(x, "int:parent(int)", a), node(x, "int:parent(int)", t));
  EXPECT_EQ(node(x, "int:parent(int)", 0), 0);
  // Depth -1 searches every depth; b sits two siblings after a because a text node lies between
  // them.
  EXPECT_EQ(call("xml", "int:findnode(int,int,string,string,string)", x, {0, -1, text("b"), text(""), text("")}),
            node(x, "int:nextsibling(int)", node(x, "int:nextsibling(int)", a)));
  EXPECT_EQ(call("xml", "int:attribcount(int)", x, {0}), 1);
  EXPECT_EQ(call("xml", "boolean:attribexists(int,string)", x, {0, text("k")}), 1);
  // Attribute indices start at 1.
  EXPECT_EQ(str(x, "string:attribname(int,int)", {0, 1}), "k");
  EXPECT_EQ(str(x, "string:attribvalue(int,string)", {0, text("k")}), "v");
  call("xml", ":setattrib(int,string,string)", x, {0, text("k"), text("<w>")});
  EXPECT_EQ(str(x, "string:attribtostring(int)", {0}), " k='&lt;w&gt;'");
  EXPECT_EQ(str(x, "string:getchildtagdata(int,string)", {0, text("a")}), "1");
  // With indent 1 the start tag gets one space per depth level and ends with CR LF.
  EXPECT_EQ(str(x, "string:nodetostring(int,int)", {a, 1}), " <a>\r\n");
  const int32_t s = call("xml", "int:addsimplechild(int,string,string)", x, {a, text("s"), text("d")});
  ASSERT_NE(s, 0);
  EXPECT_EQ(str(x, "string:treetostring(int,boolean)", {0, 0}), "<r k='&lt;w&gt;'><a>1<s>d</s></a><b /></r>");
  // addchild moves s from under a to the end of the root's children.
  call("xml", ":addchild(int,int)", x, {0, s});
  EXPECT_EQ(rt.error.code, 0);
  EXPECT_EQ(str(x, "string:treetostring(int,boolean)", {0, 0}), "<r k='&lt;w&gt;'><a>1</a><b /><s>d</s></r>");
  EXPECT_EQ(str(x, "string:clean(string)", {text("a&b")}), "a&amp;b");
  EXPECT_EQ(str(x, "string:unclean(string)", {text("a&amp;b")}), "a&b");
}

TEST_F(XmlClass, HandlesOfOtherDocumentsAndFreedDocumentsAreBad) {
  const ObjectHandle x = make("<r><a/></r>");
  const ObjectHandle y = make("<q/>");
  const int32_t fromX = node(x, "int:child(int)", 0);
  ASSERT_NE(fromX, 0);
  node(y, "int:child(int)", fromX);
  EXPECT_EQ(rt.error.code, kErrBadHandle);
  node(x, "int:child(int)", 12345);
  EXPECT_EQ(rt.error.code, kErrBadHandle);
  // For addchild, handle 0 is refused rather than read as the root.
  call("xml", ":addchild(int,int)", x, {fromX, 0});  // 0 does not stand for the root here
  EXPECT_EQ(rt.error.code, kErrBadHandle);
  const uint32_t live = rt.resources.liveCount();
  call("xml", ":free()", x);
  // free releases exactly one runtime resource, the document.
  EXPECT_EQ(rt.resources.liveCount(), live - 1);
  node(x, "int:child(int)", fromX);
  EXPECT_EQ(rt.error.code, kErrBadHandle);
  // After free the object holds an empty document: root calls return "" and old handles fail.
  EXPECT_EQ(str(x, "string:gettag(int)", {0}), "");  // an empty document
  // Freeing the object drops the document and its handles.
  const int32_t inY = node(y, "int:nextsibling(int)", 0);
  EXPECT_EQ(inY, 0);
  // destroyNow releases y and its document directly.
  rt.objects->destroyNow(y);
}

TEST_F(XmlClass, ADocumentTooLargeToWriteRaises1000) {
  // 30000 unclosed elements still parse. With indentation each line carries one space per level,
  // about 30000 x 29999 / 2, near 450 million spaces, and writing it raises error kErrXml with its
  // own text.
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += "<e>";
  const ObjectHandle x = make(deep);
  ASSERT_NE(x, 0u);
  call("xml", "string:treetostring(int,boolean)", x, {0, 1});
  EXPECT_EQ(rt.error.code, kErrXml);
  EXPECT_EQ(rt.error.text, "XML text too large");
}

}  // namespace
}  // namespace vespra::test
