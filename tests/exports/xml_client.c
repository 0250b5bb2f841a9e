/* Calls every exported xml routine through the public headers, as an outside program would. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vespra/bytestring.h"
#include "vespra/ll.h"
#include "vespra/xml.h"

/* Counts failed CHECKs across all three groups. CHECK prints the file, the line and the
   condition's text, then carries on instead of stopping, so one run reports every failure. main
   turns any nonzero count into FAILED and exit status 1. */
static int failures = 0;
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

/* Builds a byte string from C text. Its length comes from strlen, so the text cannot hold an
   embedded NUL. The copies that the test releases are freed with ByteStringFree. */
static char* bs(const char* text) { return ByteStringAlloc(text, (uint32_t)strlen(text)); }

/* Compares a returned byte string with the expected text and frees it. */
static int takeEquals(char* got, const char* want) {
  /* The length is compared first, so a result that only starts with the expected text fails. The
     string is freed whatever the answer, so the caller must not use got afterward. */
  int same = ByteStringLength(got) == strlen(want) && memcmp(got, want, strlen(want)) == 0;
  ByteStringFree(got);
  return same;
}

/* Parses a declaration plus a small tree and queries it through both the byte-string (xml*) and
   C-string (xmlz*) forms, which are expected to agree. The element r is reached two sibling steps
   past the first node. */
static void parsing_and_queries(void) {
  char* text = bs("<?xml version='1.0'?><r a=' 1 '><i n='x'>one</i><i n='y'><j>two</j></i></r>");
  xmlNode* doc = xmlParse(&text);
  CHECK(doc != NULL && ByteStringLength(text) > 0); /* the caller's text stays the caller's */
  ByteStringFree(text);
  /* Asking the type of a NULL node is expected to answer -1 rather than fail. */
  CHECK(xmlNodeType(doc) == XML_PROCESSING_INSTRUCTION && xmlNodeType(NULL) == -1);
  xmlNode* r = xmlNextSibling(xmlNextSibling(doc));
  CHECK(takeEquals(xmlGetTag(r), "r") && strcmp(xmlzGetTag(r), "r") == 0);
  CHECK(xmlParent(xmlChild(r)) == r);
  CHECK(xmlAttribCount(r) == 1);
  /* Attribute indexes start at 1 here: index 1 names the first and only attribute, "a". */
  CHECK(takeEquals(xmlAttribName(r, 1), "a") && strcmp(xmlzAttribName(r, 1), "a") == 0);
  /* The padded name " a " is expected to find r's attribute list. An unknown name gives NULL. */
  CHECK(xmlAttribExists(r, bs(" a ")) == r->attributes && xmlzAttribExists(r, "b") == NULL);
  CHECK(takeEquals(xmlAttribValue(r, bs("a")), " 1 ") && strcmp(xmlzAttribValue(r, "a"), " 1 ") == 0);
  /* Attributes serialize with a leading space and keep the single quotes they were parsed with. */
  CHECK(takeEquals(xmlAttribToString(r), " a=' 1 '") && strcmp(xmlzAttribToString(r), " a=' 1 '") == 0);

  xmlNode* y = xmlFindNode(doc, 1, bs("i"), bs("n"), bs("y"));
  CHECK(y != NULL && y == xmlzFindNode(doc, -1, "i", "n", "y"));
  /* Searching from the document with the recursive form and searching from y reach the same j.
     Empty attribute name and value put no attribute condition on the match. */
  CHECK(xmlFindNodeRecursive(doc, -1, bs("j"), bs(""), bs("")) == xmlzFindNode(y, -1, "j", "", ""));
  xmlNode* x = xmlzFindNode(r, 1, "i", "", "");
  CHECK(takeEquals(xmlChildData(x), "one") && strcmp(xmlzChildData(x), "one") == 0);
  CHECK(xmlFindDataChild(x) == xmlChild(x));
  CHECK(takeEquals(xmlGetChildTagData(r, bs("j")), "two") && strcmp(xmlzGetChildTagData(r, "j"), "two") == 0);
  CHECK(takeEquals(xmlExtractSimpleChildData(y, bs("j")), "two"));
  /* From r, the extract form gives empty text for "j" while GetChildTagData finds "two". Since the
     extract form did find j from y, its parent, it is expected to look only at direct children. */
  CHECK(strcmp(xmlzExtractSimpleChildData(r, "j"), "") == 0);

  /* A successful set answers 1, including setting n to an empty value. A name that is a single
     space is refused with 0. */
  CHECK(xmlSetAttrib(x, bs("n"), bs("")) == 1 && xmlzSetAttrib(x, " ", "v") == 0);
  /* The "&" value comes back escaped and in double quotes when the node is serialized below. */
  CHECK(xmlzSetAttrib(x, "m", "&") == 1);
  xmlNode* s = xmlAddSimpleChild(x, bs("s"), bs("1"));
  CHECK(s != NULL && xmlzAddSimpleChild(x, "t", "2") != NULL);
  /* s was first added under x. After this call the tree text shows it under y and only t under x,
     so adding a node moves it. */
  xmlAddChild(y, s);
  CHECK(takeEquals(xmlNodeToString(x, 0), "<i n='' m=\"&amp;\">"));
  /* Flag 1 adds one space of indent before the tag and a CRLF after it. */
  CHECK(strcmp(xmlzNodeToString(x, 1), " <i n='' m=\"&amp;\">\r\n") == 0);
  CHECK(takeEquals(xmlTreeToString(r, 0),
                   "<r a=' 1 '><i n='' m=\"&amp;\">one<t>2</t></i><i n='y'><j>two</j><s>1</s></i></r>"));
  /* Only the first 16 characters are compared: the root and the start of its first indented child. */
  CHECK(strncmp(xmlzTreeToString(r, 1), "<r a=' 1 '>\r\n <i", 16) == 0);
  xmlFree(doc);

  /* A mismatched end tag makes the parse answer NULL and records a message with the line:column of
     the fault. */
  CHECK(xmlzParse("<a></b>") == NULL);
  CHECK(strcmp(xmlzLastError(), "(1:6) Nesting error. Expecing end tag=a, but found b") == 0);
  CHECK(takeEquals(xmlLastError(), "(1:6) Nesting error. Expecing end tag=a, but found b"));
  /* A parsed tree can be released with xmlFreePointers, and xmlFree accepts NULL. */
  xmlFreePointers(xmlzParse("<a/>"));
  xmlFree(NULL);
}

static void escaping_and_lists(void) {
  CHECK(takeEquals(xmlClean(bs("a<b&c")), "a&lt;b&amp;c") && strcmp(xmlzClean("'"), "&apos;") == 0);
  /* Decoding is one level only: "&amp;lt;" becomes "&lt;", not "<". */
  CHECK(takeEquals(xmlUnClean(bs("&amp;lt;")), "&lt;") && strcmp(xmlzUnClean("&gt;"), ">") == 0);

  /* Passing NULL as the list starts a new one-item list. */
  llItem* list = llzAdd(NULL, "k", "v&");
  CHECK(takeEquals(xmlFromList(list, bs("n")),
                   "<list name=\"n\">\r\n<listitem name=\"k\">v&amp;</listitem>\r\n</list>"));
  /* Round trip: the list is serialized and parsed back into a tree, then turned into a list again.
     The escaped "v&amp;" returns as "v&". */
  xmlNode* doc = xmlzParse(xmlzFromList(list, "n"));
  llItem* back = xmlToList(doc);
  CHECK(llCount(back) == 1 && strcmp(llzData(back), "v&") == 0);
  llFree(back);
  /* The root's attributes as a list: the single name="n" written by xmlzFromList. */
  llItem* attrs = XMLATTRIBTOLIST(doc);
  CHECK(llCount(attrs) == 1 && strcmp(llzDataByName(attrs, "name"), "n") == 0);
  llFree(attrs);
  xmlFree(doc);
  llFree(list);
}

static void files(void) {
  /* mkdtemp overwrites the X's in place, so dir holds the real directory name from here on. */
  char dir[] = "/tmp/xml_client_XXXXXX";
  CHECK(mkdtemp(dir) != NULL);
  char path[128], expected[256];
  snprintf(path, sizeof path, "%s/doc.xml", dir);
  xmlNode* doc = xmlzParse("<a><b>x</b></a>");
  /* Writing a tree succeeds twice to the same path, while writing a node to that existing path is
     refused with 0 and an error message. */
  CHECK(xmlTreeToFile(doc, bs(path), 0) == 1);
  CHECK(xmlTreeToFile(doc, bs(path), 1) == 1);
  CHECK(xmlNodeToFile(doc, bs(path)) == 0);
  CHECK(xmlzNodeToFile(doc, path) == 0);
  snprintf(expected, sizeof expected, "File '%s' already exists.", path);
  CHECK(strcmp(xmlzLastError(), expected) == 0);
  xmlNode* back = xmlzParseFile(path);
  CHECK(back != NULL && strcmp(xmlzChildData(xmlzFindNode(back, -1, "b", "", "")), "x") == 0);
  xmlFree(back);
  char* p = bs(path);
  back = xmlParseFile(&p);
  CHECK(back != NULL);
  xmlFree(back);
  ByteStringFree(p);
  snprintf(path, sizeof path, "%s/other.xml", dir);
  /* A path that does not exist yet is written, answering 1. */
  CHECK(xmlzNodeToFile(doc, path) == 1);
  xmlFree(doc);
  /* path is reused as the command buffer that removes the directory and everything in it. */
  snprintf(path, sizeof path, "rm -r %s", dir);
  CHECK(system(path) == 0);
}

int main(void) {
  parsing_and_queries();
  escaping_and_lists();
  files();
  printf("%s\n", failures ? "FAILED" : "passed");
  return failures ? 1 : 0;
}
