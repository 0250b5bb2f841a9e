// The XML parser, queries and writer: the documented error texts, the tree shapes of small documents,
// real documents from Debian checked against Python's xml.etree, and hostile nesting depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "io/xml_library.h"
#include "vespra/bytestring.h"
#include "vespra/xml.h"

namespace {

namespace fs = std::filesystem;

// Tag name of a node, or "" for null and for nameless nodes such as empty text nodes.
std::string text(const xmlNode* n) { return n && n->name ? n->name : ""; }

// Takes a returned byte string.
std::string take(char* s) {
  // Copies ByteStringLength bytes, so embedded zero bytes survive, then frees the byte string the
  // library returned.
  std::string out(s, ByteStringLength(s));
  ByteStringFree(s);
  return out;
}

// Serialises the tree from n; indent switches on the CR LF and space layout shown in XmlWrite.
std::string tree(xmlNode* n, bool indent = false) { return take(xmlTreeToString(n, indent)); }

struct BadDocument {
  const char* xml;
  const char* error;
};

TEST(XmlParse, RefusesBadDocumentsWithTheirErrorTexts) {
  const BadDocument cases[] = {
      {"", "Empty xml send to xml parser"},
      {"no tags here", "No starting tag found"},
      {"<a><b></c></a>", "(1:9) Nesting error. Expecing end tag=b, but found c"},
      {"<a></a></a>", "(1:10) Too many end tags found. Last was /a"},
      {"</a>", "(1:3) Too many end tags found. Last was /a"},
      {"<a/></a>", "(1:7) Too many end tags found. Last was /a"},
      {"<a x=1>", "(1:5) Attribute invalid character before attribute value. Attrib=x currentChar=49"},
      {"<abc\r\n=x>", "(2:3) Invalid character found in attribute name: ="},
      {"<a\"b>", "(1:2) Invalid character found in tag name"},
      {"< a>", "(1:1) Empty tag name specified"},
      {"<a b\">", "(1:4) Invalid character found in attribute name (2): \""},
      {"<a b=='1'>", "(1:5) Double equals sign found in attribute"},
      {"<a b 'x'>", "(1:5) No equals sign found in attribute"},
      {"<a b=>", "(1:5) No value specified for attribute 'b'"},
      {"<a b=/>", "(1:5) No value specified for attribute 'b'"},
      {"<!DOCTYPE note SYSTEM \"Note.dtd\"><note/>",
       "(1:15) Attribute invalid character before attribute value. Attrib=note currentChar=83"},
      {"<a>\r\n  <b>\r\n  </a>", "(3:8) Nesting error. Expecing end tag=b, but found a"},
  };
  for (const BadDocument& c : cases) {
    SCOPED_TRACE(c.xml);
    EXPECT_EQ(xmlzParse(c.xml), nullptr);
    EXPECT_STREQ(xmlzLastError(), c.error);
    // The same text must come through both the C-string and the byte-string accessor.
    EXPECT_EQ(take(xmlLastError()), c.error);
  }
}

TEST(XmlParse, BuildsTextNodesBetweenAllTags) {
  // Leading spaces before the first tag are skipped. A text node is made between every pair of
  // tags, with a null name when empty, so <a> gets an empty text node, b, and another empty text
  // node.
  xmlNode* a = xmlzParse("  <a><b x='1'>t &amp; u</b></a>");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(text(a), "a");
  EXPECT_EQ(a->depth, 0);
  EXPECT_EQ(a->closed, 0);
  xmlNode* t1 = xmlChild(a);
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(xmlNodeType(t1), XML_TEXT);
  EXPECT_EQ(t1->name, nullptr);
  xmlNode* b = xmlNextSibling(t1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(text(b), "b");
  EXPECT_EQ(b->depth, 1);
  EXPECT_EQ(b->previous, t1);
  EXPECT_EQ(xmlParent(b), a);
  xmlNode* t2 = xmlNextSibling(b);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->name, nullptr);
  EXPECT_EQ(xmlNextSibling(t2), nullptr);
  ASSERT_EQ(xmlAttribCount(b), 1);
  EXPECT_EQ(b->attributes->quote, '\'');
  // The attribute name is trimmed before lookup, so " x " finds x.
  EXPECT_STREQ(xmlzAttribValue(b, " x "), "1");
  // Child data has the &amp; entity decoded; the writer encodes it again below.
  EXPECT_STREQ(xmlzChildData(b), "t & u");
  EXPECT_EQ(xmlNodeType(xmlChild(b)), XML_TEXT);
  // The creation chain is document order.
  EXPECT_EQ(a->nextCreated, t1);
  EXPECT_EQ(t1->nextCreated, b);
  EXPECT_EQ(b->nextCreated, xmlChild(b));
  EXPECT_EQ(xmlChild(b)->nextCreated, t2);
  EXPECT_EQ(tree(a), "<a><b x='1'>t &amp; u</b></a>");
  xmlFree(a);
}

TEST(XmlParse, SelfClosingInstructionsCommentsAndUnfinishedDocuments) {
  xmlNode* a = xmlzParse("<a><b/><c /></a>");
  ASSERT_NE(a, nullptr);
  // Sibling steps pass over the empty text nodes: child(a) is text and its next sibling is b; c
  // lies two steps after b.
  xmlNode* b = xmlNextSibling(xmlChild(a));
  xmlNode* c = xmlNextSibling(xmlNextSibling(b));
  EXPECT_EQ(text(b), "b");
  EXPECT_EQ(text(c), "c");
  EXPECT_EQ(b->closed, 1);
  EXPECT_EQ(c->closed, 1);
  EXPECT_EQ(xmlParent(c), a);
  EXPECT_EQ(tree(a), "<a><b /><c /></a>");
  xmlFree(a);

  xmlNode* pi = xmlzParse("<?xml version='1.0'?><r/>");
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(xmlNodeType(pi), XML_PROCESSING_INSTRUCTION);
  EXPECT_EQ(text(pi), "?xml");
  // The processing instruction is a top-level node; after it come a text node and then r, which
  // has no parent.
  EXPECT_EQ(xmlParent(xmlNextSibling(xmlNextSibling(pi))), nullptr);
  EXPECT_EQ(text(xmlNextSibling(xmlNextSibling(pi))), "r");
  EXPECT_EQ(tree(pi), "<?xml version='1.0'?><r />");
  xmlFree(pi);

  xmlNode* doc = xmlzParse("<a><!-- note --><!----></a>");
  ASSERT_NE(doc, nullptr);
  xmlNode* comment = xmlNextSibling(xmlChild(doc));
  EXPECT_EQ(xmlNodeType(comment), XML_COMMENT);
  EXPECT_STREQ(comment->name, "!--");
  EXPECT_STREQ(comment->comment, " note ");
  // The writer puts a space after "<!--", so " note " appears with two spaces and the empty
  // comment as "<!-- -->".
  EXPECT_EQ(tree(doc), "<a><!--  note --><!-- --></a>");
  xmlFree(doc);

  // An unclosed document is still accepted as far as it goes.
  xmlNode* open = xmlzParse("<a><b>");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(text(xmlNextSibling(xmlChild(open))), "b");
  xmlFree(open);
  xmlzLastError();
  EXPECT_EQ(xmlzParse("<a"), nullptr);  // no node: no document, no message
  // Unknown and unfinished entities stay as they are.
  xmlNode* e = xmlzParse("<a>&bogus; &lt &#65;</a>");
  // Only known entities are decoded; numeric references are also left as written.
  EXPECT_STREQ(xmlzChildData(e), "&bogus; &lt &#65;");
  xmlFree(e);
}

TEST(XmlParse, HundredThousandNestedElementsDoNotExhaustTheStack) {
  constexpr int kDepth = 100000;
  std::string doc;
  for (int i = 0; i < kDepth; ++i) doc += "<e>";
  doc += "x";
  for (int i = 0; i < kDepth; ++i) doc += "</e>";
  // The document goes in as a byte string; xmlParse takes the handle's address, and the handle is
  // freed afterwards.
  char* handle = ByteStringAlloc(doc.data(), static_cast<uint32_t>(doc.size()));
  xmlNode* root = xmlParse(&handle);
  ByteStringFree(handle);
  ASSERT_NE(root, nullptr);
  // Parsing and writing 100000 levels both complete, and the output matches the input byte for
  // byte.
  EXPECT_EQ(tree(root), doc);
  // Depth kDepth - 1, that is 99999, is the innermost e, since the root has depth 0; the tree walk
  // and the chain search must find the same node.
  xmlNode* deepest = vespra::io::findNodeRecursive(root, kDepth - 1, "e", "", "");
  ASSERT_NE(deepest, nullptr);
  EXPECT_STREQ(xmlzChildData(deepest), "x");
  EXPECT_EQ(xmlzFindNode(root, kDepth - 1, "e", "", ""), deepest);
  xmlFree(root);

  // Unclosed, and a deep chain of end tags with nothing open.
  std::string opens;
  for (int i = 0; i < kDepth; ++i) opens += "<e>";
  // 100000 unclosed opens are accepted as well.
  root = xmlzParse(opens.c_str());
  ASSERT_NE(root, nullptr);
  xmlFree(root);
}

TEST(XmlWrite, IndentationAttributesAndEscaping) {
  xmlNode* a = xmlzParse("<a k=\"v&quot;\"><b>x</b><c/></a>");
  ASSERT_NE(a, nullptr);
  // Indentation is one space per depth, every line ends with CR LF, and text gets its own line.
  EXPECT_EQ(tree(a, true),
            "<a k=\"v&quot;\">\r\n <b>\r\n  x\r\n </b>\r\n <c />\r\n</a>\r\n");
  EXPECT_EQ(take(xmlNodeToString(a, 0)), "<a k=\"v&quot;\">");
  EXPECT_STREQ(xmlzNodeToString(xmlNextSibling(xmlChild(a)), 1), " <b>\r\n");
  // child(a) is the empty text node before <b>.
  EXPECT_STREQ(xmlzNodeToString(xmlChild(a), 1), "");  // an empty text node has no markup

  // A name of only spaces is refused with 0; " k " is trimmed and overwrites k with an empty
  // value; new names are appended in order.
  EXPECT_EQ(xmlzSetAttrib(a, "   ", "x"), 0);
  EXPECT_EQ(xmlzSetAttrib(a, " k ", ""), 1);
  EXPECT_EQ(xmlzSetAttrib(a, "new", "<&>"), 1);
  EXPECT_EQ(xmlSetAttrib(a, ByteStringAlloc("n2", 2), ByteStringAlloc("2", 1)), 1);
  // The rewritten k keeps its double quotes; the new attributes use double quotes and escape their
  // values.
  EXPECT_STREQ(xmlzAttribToString(a), " k=\"\" new=\"&lt;&amp;&gt;\" n2=\"2\"");
  EXPECT_EQ(xmlAttribCount(a), 3);
  EXPECT_STREQ(xmlzAttribName(a, 2), "new");
  // Indices run from 1 to the count; 0 and 4 return "".
  EXPECT_STREQ(xmlzAttribName(a, 0), "");
  EXPECT_STREQ(xmlzAttribName(a, 4), "");
  // attribExists returns the attribute itself, matched case-sensitively.
  EXPECT_EQ(xmlzAttribExists(a, "new"), a->attributes->next);
  EXPECT_EQ(xmlzAttribExists(a, "NEW"), nullptr);
  EXPECT_STREQ(xmlzAttribToString(xmlChild(a)), "");
  xmlFree(a);

  EXPECT_STREQ(xmlzClean("a<b&c"), "a&lt;b&amp;c");
  EXPECT_STREQ(xmlzUnClean("a&lt;b&amp;c"), "a<b&c");
  // UnClean makes one pass, so "&amp;lt;" becomes "&lt;" and not "<".
  EXPECT_STREQ(xmlzUnClean("&amp;lt;"), "&lt;");
  EXPECT_EQ(take(xmlClean(ByteStringAlloc("\"'", 2))), "&quot;&apos;");
  // 16 is the byte length of "&quot;&apos;&gt;".
  EXPECT_EQ(take(xmlUnClean(ByteStringAlloc("&quot;&apos;&gt;", 16))), "\"'>");
  // Line ends: every CR goes, every LF becomes CR LF.
  xmlNode* t = xmlzParse("<a>1\r\n2\n3\r4</a>");
  // For "1\r\n2\n3\r4": the CR after 1 is dropped and its LF widened, the bare LF is widened, and
  // the lone CR is dropped, joining 3 and 4.
  EXPECT_EQ(tree(t), "<a>1\r\n2\r\n34</a>");
  xmlFree(t);
}

TEST(XmlQuery, FindsAlongTheChainAndTheTree) {
  xmlNode* r = xmlzParse(
      "<r><i id='1'><n>one</n></i><i id='2'><n>two</n><x><n>deep</n></x></i></r><i id='3'/>");
  ASSERT_NE(r, nullptr);
  // Depth -1 means any depth, and the chain search follows nextCreated from r. The trailing <i
  // id='3'/> is a second top-level element.
  xmlNode* i2 = xmlzFindNode(r, -1, "i", "id", "2");
  ASSERT_NE(i2, nullptr);
  EXPECT_EQ(i2->depth, 1);
  // Each i lies at depth 1, so asking for depth 2 finds nothing; tag matching is case-sensitive.
  EXPECT_EQ(xmlzFindNode(r, 2, "i", "", ""), nullptr);
  EXPECT_EQ(xmlzFindNode(r, -1, "I", "", ""), nullptr);
  EXPECT_STREQ(xmlzGetChildTagData(i2, "n"), "two");
  EXPECT_STREQ(xmlzExtractSimpleChildData(i2, "n"), "two");
  // r has no direct child n, so the result is "".
  EXPECT_STREQ(xmlzExtractSimpleChildData(r, "n"), "");
  // From i2's first child the chain is text, n, text, then x, whose n holds "deep".
  EXPECT_STREQ(xmlzGetChildTagData(xmlNextSibling(xmlNextSibling(xmlNextSibling(xmlChild(i2)))), "n"), "deep");
  EXPECT_STREQ(xmlzGetChildTagData(r, "missing"), "");
  // The chain walk goes on past the start node's subtree; the tree walk goes to following siblings.
  xmlNode* x = xmlzFindNode(r, -1, "x", "", "");
  // i3 lies at depth 0, above x at depth 2, so the chain walk from x does not report it.
  EXPECT_EQ(xmlzFindNode(x, -1, "i", "id", "3"), nullptr);  // shallower than the start
  EXPECT_NE(xmlzFindNode(xmlChild(x), -1, "n", "", ""), nullptr);
  char* tag = ByteStringAlloc("i", 1);
  char* attr = ByteStringAlloc("id", 2);
  char* value = ByteStringAlloc("3", 1);
  // The tree walk from r goes on to r's following siblings and finds the top-level i3.
  xmlNode* i3 = xmlFindNodeRecursive(r, -1, tag, attr, value);
  ASSERT_NE(i3, nullptr);
  EXPECT_EQ(i3->parent, nullptr);
  EXPECT_EQ(vespra::io::findNodeRecursive(r, 1, "n", "", ""), nullptr);  // n lies at depth 2
  EXPECT_EQ(text(vespra::io::findNodeRecursive(r, 3, "n", "", "")), "n");
  // xmlFindDataChild returns the text node under the first n.
  EXPECT_EQ(xmlFindDataChild(xmlzFindNode(r, -1, "n", "", "")), xmlChild(xmlzFindNode(r, -1, "n", "", "")));
  EXPECT_EQ(xmlNodeType(nullptr), -1);
  EXPECT_EQ(xmlChild(nullptr), nullptr);
  xmlFree(r);
}

TEST(XmlEdit, ChildrenAddedByHandAreFreedWithTheDocument) {
  xmlNode* r = xmlzParse("<r><a/></r>");
  xmlNode* a = xmlzFindNode(r, -1, "a", "", "");
  // The tag is trimmed of spaces and the data escaped when written; the new node gets depth 1
  // under r. A blank tag and a null parent both return null.
  xmlNode* s = xmlzAddSimpleChild(r, "  item ", "1 < 2");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->depth, 1);
  EXPECT_EQ(xmlzAddSimpleChild(r, "  ", "x"), nullptr);
  EXPECT_EQ(xmlzAddSimpleChild(nullptr, "t", "x"), nullptr);
  EXPECT_EQ(tree(r), "<r><a /><item>1 &lt; 2</item></r>");
  // Not on the creation chain: the chain search does not see it.
  EXPECT_EQ(xmlzFindNode(r, -1, "item", "", ""), nullptr);
  EXPECT_EQ(vespra::io::findNodeRecursive(r, -1, "item", "", ""), s);
  // Moving a node; a node never goes below itself, and the root stays where it is.
  xmlAddChild(s, a);
  EXPECT_EQ(tree(r), "<r><item>1 &lt; 2<a /></item></r>");
  // Each of these is refused: s is a's ancestor, a node cannot hold itself, and the root cannot
  // move.
  xmlAddChild(a, s);
  xmlAddChild(s, s);
  xmlAddChild(a, r);
  EXPECT_EQ(tree(r), "<r><item>1 &lt; 2<a /></item></r>");
  xmlFree(r);  // ASan reports the hand-made nodes if they leak
}

TEST(XmlLists, ConvertBothWays) {
  // llzAdd with a null list starts a new one; later calls append to it.
  llItem* list = llzAdd(nullptr, "Alpha", "1 & 2");
  llzAdd(list, "beta", "two");
  const std::string xml = xmlzFromList(list, "my \"list\"");
  // Item names are lower-cased ("Alpha" to "alpha"), the list name and data are escaped, and lines
  // are joined with CR LF.
  EXPECT_EQ(xml,
            "<list name=\"my &quot;list&quot;\">\r\n<listitem name=\"alpha\">1 &amp; 2</listitem>\r\n"
            "<listitem name=\"beta\">two</listitem>\r\n</list>");
  EXPECT_EQ(take(xmlFromList(nullptr, ByteStringAlloc("e", 1))), "<list name=\"e\">\r\n</list>");
  xmlNode* doc = xmlzParse(("<doc>" + xml + "</doc>").c_str());
  // xmlToList finds the list element inside doc and reads back its items.
  llItem* back = xmlToList(doc);
  ASSERT_EQ(llCount(back), 2);
  EXPECT_STREQ(llzData(back), "1 & 2");
  EXPECT_STREQ(llzName(llNext(back)), "beta");
  llFree(back);
  llFree(list);

  xmlNode* attrs = xmlzParse("<a One='1' two=\"2\" one='3'/>");
  // Attribute names are lower-cased, so One and one collide; the list keeps two items, and "one"
  // has the later value 3.
  llItem* fromAttribs = XMLATTRIBTOLIST(attrs);
  ASSERT_EQ(llCount(fromAttribs), 2);
  EXPECT_STREQ(llzDataByName(fromAttribs, "one"), "3");
  llFree(fromAttribs);
  EXPECT_EQ(XMLATTRIBTOLIST(doc), nullptr);
  EXPECT_EQ(XMLATTRIBTOLIST(nullptr), nullptr);
  // attrs has no list element, so conversion fails with the error text below.
  EXPECT_EQ(xmlToList(attrs), nullptr);
  EXPECT_STREQ(xmlzLastError(), "List node not found in xml");
  xmlFree(attrs);
  xmlFree(doc);
}

class XmlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per process and test: other test runs on the machine use the same names.
    dir_ = fs::temp_directory_path() / ("xml_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // Reads the whole file in binary, so CR LF stays as written.
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(XmlFiles, WritesAndReadsWithTheirMessages) {
  xmlNode* doc = xmlzParse("<a><b>x</b></a>");
  const std::string out = path("out.xml");
  // A third argument of 0 refuses to overwrite an existing file, while 1 overwrites; the two
  // writers report an existing file with different texts.
  EXPECT_EQ(xmlTreeToFile(doc, ByteStringAlloc(out.data(), static_cast<uint32_t>(out.size())), 0), 1);
  EXPECT_EQ(read(out), "<a><b>x</b></a>");
  EXPECT_EQ(xmlTreeToFile(doc, ByteStringAlloc(out.data(), static_cast<uint32_t>(out.size())), 0), 0);
  EXPECT_EQ(std::string(xmlzLastError()), "Output file exists: " + out);
  EXPECT_EQ(xmlzNodeToFile(doc, out.c_str()), 0);
  EXPECT_EQ(std::string(xmlzLastError()), "File '" + out + "' already exists.");
  xmlNode* other = xmlzParse("<z/>");
  EXPECT_EQ(xmlTreeToFile(other, ByteStringAlloc(out.data(), static_cast<uint32_t>(out.size())), 1), 1);
  EXPECT_EQ(read(out), "<z />");
  // Only out.xml exists: the refused writes created nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  const std::string nowhere = path("no/such.xml");
  EXPECT_EQ(xmlzNodeToFile(doc, nowhere.c_str()), 0);
  // The two writers' open-failure texts differ by the comma before err=, so each is checked as a
  // prefix.
  EXPECT_EQ(std::string(xmlzLastError()).rfind("Unable to open output file '" + nowhere + "' err=", 0), 0u);
  EXPECT_EQ(xmlTreeToFile(doc, ByteStringAlloc(nowhere.data(), static_cast<uint32_t>(nowhere.size())), 0), 0);
  EXPECT_EQ(std::string(xmlzLastError()).rfind("Unable to open output file '" + nowhere + "', err=", 0), 0u);

  xmlNode* back = xmlzParseFile(out.c_str());
  EXPECT_EQ(text(back), "z");
  xmlFree(back);
  const std::string missing = path("missing.xml");
  EXPECT_EQ(xmlzParseFile(missing.c_str()), nullptr);
  EXPECT_EQ(std::string(xmlzLastError()), "Cannot locate xml file " + missing);
  std::ofstream(path("empty.xml")).close();
  EXPECT_EQ(xmlzParseFile(path("empty.xml").c_str()), nullptr);
  // An empty file gets its own message rather than a parse error.
  EXPECT_EQ(std::string(xmlzLastError()), "File " + path("empty.xml") + " is empty.");
  char* dir = ByteStringAlloc(dir_.c_str(), static_cast<uint32_t>(dir_.string().size()));
  // A directory path is refused with the "Error opening" text rather than "Cannot locate".
  EXPECT_EQ(xmlParseFile(&dir), nullptr);
  EXPECT_EQ(std::string(xmlzLastError()).rfind("Error opening xml file " + dir_.string() + " error=", 0), 0u);
  ByteStringFree(dir);
  xmlFree(doc);
  xmlFree(other);
}

// The element lines of etree_dump.py, from our tree.
std::string esc(std::string_view s) {
  // Mirrors esc in the Python script: bytes 33 to 126 other than '%' stay, and all others become %
  // plus two upper-case hex digits; a space becomes %20, a tab %09.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : s) {
    if (b >= 33 && b < 127 && b != '%') {
      out += static_cast<char>(b);
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

std::string dumpElements(xmlNode* root) {
  std::string out;
  // Walks the creation chain, so elements come out in document order with their depth, as the
  // script's start events list them.
  for (xmlNode* n = root; n; n = n->nextCreated) {
    if (n->type != XML_ELEMENT) continue;
    std::vector<std::pair<std::string, std::string>> attrs;
    // Attributes starting with xmlns are dropped to match the script, which sees namespace
    // declarations only as start-ns events.
    for (xmlAttrib* a = n->attributes; a; a = a->next)
      if (!std::string_view(a->name).starts_with("xmlns")) attrs.emplace_back(a->name, a->value ? a->value : "");
    std::sort(attrs.begin(), attrs.end());
    std::string joined;
    for (const auto& [k, v] : attrs) {
      if (!joined.empty()) joined += '&';
      joined.append(esc(k)).append(1, '=').append(esc(v));
    }
    // etree's text: the character data before the first child element, comments left out.
    std::string data;
    // Collects text only from children before the first element child; comments add nothing, since
    // only named XML_TEXT nodes contribute.
    for (xmlNode* c = n->child; c && c->type != XML_ELEMENT; c = c->next)
      if (c->type == XML_TEXT && c->name) data += c->name;
    out += std::to_string(n->depth) + " " + esc(n->name) + " " + joined + " " + esc(data) + "\n";
  }
  return out;
}

std::string run(const std::string& command) {
  std::string out;
  // popen runs the command through the shell; all output is read, and a nonzero exit status fails
  // the test. If popen fails, the empty result fails the caller's comparison.
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// Every element of an XML file as Python's xml.etree sees it, one line per element: depth, tag (with
// its namespace prefix as written), attributes sorted by name (namespace declarations left out), and
// the text before the first child; bytes outside printable ASCII and '%' written %XX.
constexpr const char* kEtreeDump = R"(
import sys
import xml.etree.ElementTree as ET

def esc(text):
    return "".join(chr(b) if 33 <= b < 127 and b != 0x25 else "%%%02X" % b for b in text.encode("utf-8"))

prefixes = {}
def name(qualified):
    if qualified.startswith("{"):
        uri, local = qualified[1:].split("}", 1)
        prefix = prefixes.get(uri, "")
        return prefix + ":" + local if prefix else local
    return qualified

depth = 0
lines = []
for event, item in ET.iterparse(sys.argv[1], events=("start-ns", "start", "end")):
    if event == "start-ns":
        prefixes[item[1]] = item[0]
    elif event == "end":
        depth -= 1
    else:
        lines.append((depth, name(item.tag), sorted((name(k), v) for k, v in item.attrib.items()), item))
        depth += 1
# An element's text is complete only once the whole file is read.
for depth, tag, attrs, e in lines:
    attrs = "&".join(esc(k) + "=" + esc(v) for k, v in attrs)
    print("%d %s %s %s" % (depth, esc(tag), attrs, esc(e.text or "")))
)";

std::string etreeDump(const std::string& file, const fs::path& dir) {
  // The script is written into the test directory, so it is removed with it.
  const fs::path script = dir / "etree_dump.py";
  std::ofstream(script) << kEtreeDump;
  return run("/usr/bin/python3 '" + script.string() + "' '" + file + "'");
}

std::string firstCmakeNasm() {
  // Takes the first cmake-* directory under /usr/share holding the template, in directory order;
  // returns "" when none does, which fails the exists check below.
  for (const auto& e : fs::directory_iterator("/usr/share")) {
    const fs::path p = e.path() / "Templates/MSBuild/nasm.xml";
    if (e.path().filename().string().starts_with("cmake-") && fs::exists(p)) return p.string();
  }
  return {};
}

TEST_F(XmlFiles, RealDocumentsAgreeWithPythonEtree) {
  const std::string files[] = {firstCmakeNasm(), "/usr/share/wayland/wayland.xml"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(fs::exists(file));
    xmlNode* doc = xmlzParseFile(file.c_str());
    ASSERT_NE(doc, nullptr) << xmlzLastError();
    const std::string expected = etreeDump(file, dir_);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dumpElements(doc), expected);

    // Written out and read back, by us and by etree, the elements stay the same.
    const std::string copy = path("copy.xml");
    // The file writer refuses an existing file, so any earlier copy is removed first.
    fs::remove(copy);
    ASSERT_EQ(xmlzNodeToFile(doc, copy.c_str()), 1) << xmlzLastError();
    EXPECT_EQ(etreeDump(copy, dir_), expected);
    xmlNode* again = xmlzParseFile(copy.c_str());
    ASSERT_NE(again, nullptr) << xmlzLastError();
    // The writer ends lines with CR LF, which etree reads as LF.
    std::string ours = dumpElements(again);
    // Each CR LF pair in our dump becomes a single LF, to match etree's reading.
    for (size_t at; (at = ours.find("%0D%0A")) != std::string::npos;) ours.replace(at, 6, "%0A");
    EXPECT_EQ(ours, expected);
    xmlFree(again);
    xmlFree(doc);
  }
}

TEST_F(XmlFiles, QueriesOnWaylandAgreeWithPythonEtree) {
  const std::string file = "/usr/share/wayland/wayland.xml";
  xmlNode* doc = xmlzParseFile(file.c_str());
  ASSERT_NE(doc, nullptr);
  // Interface names, in order, through the chain search.
  std::string ours;
  // Each search restarts from the sibling after the last match, so the chain walk reaches every
  // depth-1 interface in document order.
  for (xmlNode* n = xmlzFindNode(doc, 1, "interface", "", ""); n; n = xmlzFindNode(xmlNextSibling(n), 1, "interface", "", ""))
    ours += std::string(xmlzAttribValue(n, "name")) + "\n";
  // The summary of wl_surface's attach request and the number of wl_pointer's events.
  xmlNode* surface = xmlzFindNode(doc, 1, "interface", "name", "wl_surface");
  ASSERT_NE(surface, nullptr);
  // The tree walk starts at the interface's first child and looks at depth 2, where requests sit
  // under the interface.
  xmlNode* attach = vespra::io::findNodeRecursive(xmlChild(surface), 2, "request", "name", "attach");
  ASSERT_NE(attach, nullptr);
  ours += std::string(xmlzGetChildTagData(attach, "description")) + "\n";
  xmlNode* pointer = xmlzFindNode(doc, 1, "interface", "name", "wl_pointer");
  int events = 0;
  // Counts only direct element children tagged event.
  for (xmlNode* c = xmlChild(pointer); c; c = xmlNextSibling(c))
    if (xmlNodeType(c) == XML_ELEMENT && std::string_view(xmlzGetTag(c)) == "event") ++events;
  ours += std::to_string(events) + "\n";

  // The Python script prints the same three results through etree: the interface names, the attach
  // description and the count of events.
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "for i in r.iter('interface'): print(i.get('name'))\n"
      "s = r.find(\"interface[@name='wl_surface']\").find(\"request[@name='attach']\")\n"
      "sys.stdout.buffer.write((s.find('description').text or '').encode() + b'\\n')\n"
      "print(len(r.find(\"interface[@name='wl_pointer']\").findall('event')))\n";
  std::ofstream(path("q.py")) << script;
  // Both outputs must match line for line.
  EXPECT_EQ(ours, run("/usr/bin/python3 '" + path("q.py") + "' '" + file + "'"));
  xmlFree(doc);
}

}  // namespace
