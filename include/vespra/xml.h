/* The XML library: a small non-validating parser into a tree of node records, queries, edits,
 * writing, and conversions to and from linked lists (vespra/ll.h).
 *
 * Texts: the plain routines take and return byte strings (vespra/bytestring.h). A byte string passed
 * by value is taken over and freed by the routine; xmlParse and xmlParseFile take the address of the
 * caller's byte string, which stays the caller's. A returned byte string is new and the caller frees
 * it with ByteStringFree. The xmlz routines take zero-terminated strings and return a pointer into one
 * buffer shared by all xmlz routines, valid until the next xmlz call.
 *
 * Records are GetMem blocks (vespra/memory.h) and belong to their document until xmlFree.
 * Not safe for concurrent use: the library keeps one last-error text and one xmlz buffer.
 */
#ifndef VESPRA_XML_H
#define VESPRA_XML_H

#include <stdint.h>

#include "vespra/ll.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { XML_ELEMENT = 0, XML_TEXT = 1, XML_COMMENT = 2, XML_PROCESSING_INSTRUCTION = 3 };

typedef struct xmlAttrib {
  char quote;               /* the quote character around the value: '"' or '\'' */
  char* name;               /* zero-terminated */
  char* value;              /* zero-terminated and unescaped, NULL for an empty value */
  struct xmlAttrib* next;
} xmlAttrib;

typedef struct xmlNode {
  int32_t type;                  /* XML_ELEMENT ... */
  int32_t depth;                 /* elements enclosing the node */
  int32_t closed;                /* 1 when it cannot have children (text, comment, PI, <a/>) */
  char* name;                    /* tag, "?target", "!--" for a comment, the text of a text node */
  char* comment;                 /* a comment's text */
  xmlAttrib* attributes;
  struct xmlNode* child;         /* first child */
  struct xmlNode* parent;
  struct xmlNode* next;          /* next sibling */
  struct xmlNode* previous;      /* previous sibling */
  struct xmlNode* nextCreated;   /* the next node of the same parse, in document order */
  struct xmlNode* nextAdopted;   /* nodes made by xmlAddSimpleChild, freed with the document's root */
} xmlNode;

/* The root node of a new document, or NULL (with the last-error text set on failure). */
xmlNode* xmlParse(char** text);
xmlNode* xmlzParse(const char* text);
xmlNode* xmlParseFile(char** path);
xmlNode* xmlzParseFile(const char* path);
/* Frees the node and every node after it on the creation chain (the whole document from its root). */
void xmlFree(xmlNode* node);
void xmlFreePointers(xmlNode* node);

/* The message of the latest failed parse, file write or list conversion. */
char* xmlLastError(void);
const char* xmlzLastError(void);

/* The five XML entities escaped / unescaped. */
char* xmlClean(char* text);
const char* xmlzClean(const char* text);
char* xmlUnClean(char* text);
const char* xmlzUnClean(const char* text);

int32_t xmlNodeType(xmlNode* node); /* -1 for NULL */
char* xmlGetTag(xmlNode* node);
const char* xmlzGetTag(xmlNode* node);
xmlNode* xmlChild(xmlNode* node);
xmlNode* xmlParent(xmlNode* node);
xmlNode* xmlNextSibling(xmlNode* node);

int32_t xmlAttribCount(xmlNode* node);
/* The index-th attribute's name (from 1), or the empty string. */
char* xmlAttribName(xmlNode* node, int32_t index);
const char* xmlzAttribName(xmlNode* node, int32_t index);
xmlAttrib* xmlAttribExists(xmlNode* node, char* name);
xmlAttrib* xmlzAttribExists(xmlNode* node, const char* name);
char* xmlAttribValue(xmlNode* node, char* name);
const char* xmlzAttribValue(xmlNode* node, const char* name);
/* 0 when the name is blank; otherwise sets or appends the attribute and returns 1. */
int32_t xmlSetAttrib(xmlNode* node, char* name, char* value);
int32_t xmlzSetAttrib(xmlNode* node, const char* name, const char* value);
char* xmlAttribToString(xmlNode* node);
const char* xmlzAttribToString(xmlNode* node);

/* The text of the first text node down the first-child links, or the empty string. */
char* xmlChildData(xmlNode* node);
const char* xmlzChildData(xmlNode* node);
xmlNode* xmlFindDataChild(xmlNode* node);

/* The first element from start along the creation chain with that tag, at that depth (-1: any) and,
 * when attribName is not empty, with that attribute value. */
xmlNode* xmlFindNode(xmlNode* start, int32_t depth, char* tag, char* attribName, char* attribValue);
xmlNode* xmlzFindNode(xmlNode* start, int32_t depth, const char* tag, const char* attribName,
                      const char* attribValue);
/* The same, searching the tree: the node, its descendants, then its following siblings. */
xmlNode* xmlFindNodeRecursive(xmlNode* start, int32_t depth, char* tag, char* attribName, char* attribValue);
char* xmlGetChildTagData(xmlNode* node, char* tag);
const char* xmlzGetChildTagData(xmlNode* node, const char* tag);
char* xmlExtractSimpleChildData(xmlNode* node, char* tag);
const char* xmlzExtractSimpleChildData(xmlNode* node, const char* tag);

/* Appends node as parent's last child (moving it from where it was). Nothing when either is NULL or
 * when node is parent itself or one of its ancestors. */
void xmlAddChild(xmlNode* parent, xmlNode* node);
/* A new element holding one text child, appended to parent; NULL for a blank tag or NULL parent. */
xmlNode* xmlAddSimpleChild(xmlNode* parent, char* tag, char* data);
xmlNode* xmlzAddSimpleChild(xmlNode* parent, const char* tag, const char* data);

char* xmlNodeToString(xmlNode* node, int32_t indent);
const char* xmlzNodeToString(xmlNode* node, int32_t indent);
char* xmlTreeToString(xmlNode* node, int32_t indent);
const char* xmlzTreeToString(xmlNode* node, int32_t indent);
/* Writes the tree text as a file: 1, or 0 with the last-error text set. */
int32_t xmlTreeToFile(xmlNode* node, char* path, int32_t overwrite);
int32_t xmlNodeToFile(xmlNode* node, char* path);
int32_t xmlzNodeToFile(xmlNode* node, const char* path);

/* A list from the first <list> element's <listitem name="..."> children. */
llItem* xmlToList(xmlNode* node);
char* xmlFromList(llItem* list, char* listName);
const char* xmlzFromList(llItem* list, const char* listName);
/* A list of the node's attributes (name -> value). */
llItem* XMLATTRIBTOLIST(xmlNode* node);

#ifdef __cplusplus
}
#endif

#endif
