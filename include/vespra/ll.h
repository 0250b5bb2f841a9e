/* The linked-list library: named, singly linked lists of strings, and their save file.
 *
 * A list is a pointer to its first item; NULL is the empty list. Routines that take a list work from
 * the item they are given onward. Items are blocks of GetMem (vespra/memory.h).
 *
 * Texts: the plain routines take and return byte strings (vespra/bytestring.h); a byte string
 * argument is taken over and freed by the routine, a returned one is new and the caller frees it with
 * ByteStringFree. The llz routines take zero-terminated strings and return a pointer into one buffer
 * shared by all llz routines, valid until the next llz call. Plain and llz routines keep data as text
 * (up to the first zero byte); the llb routines keep it byte for byte.
 *
 * Names are stored in lower case without leading and trailing spaces (no name when nothing is left)
 * and looked up the same way.
 *
 * Not safe for concurrent use: the library keeps one last-error text and one llz buffer.
 */
#ifndef VESPRA_LL_H
#define VESPRA_LL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct llItem {
  char* data;             /* the data bytes followed by a zero byte */
  char* name;             /* zero-terminated, or NULL when the item has no name */
  uint32_t capacity;      /* the data's length in bytes, without the zero */
  struct llItem* next;    /* the following item, NULL for the last */
} llItem;

/* A new item appended after the list's last item (the first item of a new list when list is NULL);
 * NULL when memory runs out. */
llItem* llAdd(llItem* list, char* name, char* data);
llItem* llzAdd(llItem* list, const char* name, const char* data);
llItem* llbAdd(llItem* list, char* name, char* data);

/* Replaces the item's data; nothing for NULL. */
void llUpdate(llItem* item, char* data);
void llzUpdate(llItem* item, const char* data);
void llbUpdate(llItem* item, char* data);

/* Updates the first item with that name, or appends a new one; returns that item. */
llItem* llUpdateByName(llItem* list, char* name, char* data);
llItem* llzUpdateByName(llItem* list, const char* name, const char* data);
llItem* llbUpdateByName(llItem* list, char* name, char* data);

/* The first item with that name; NULL if none. */
llItem* llFindByName(llItem* list, char* name);
llItem* llzFindByName(llItem* list, const char* name);
/* The first item whose data equals data, both compared in lower case without surrounding spaces. */
llItem* llFindByData(llItem* list, char* data);
llItem* llzFindByData(llItem* list, const char* data);

/* The item's data (empty for NULL). */
char* llData(llItem* item);
const char* llzData(llItem* item);
char* llbData(llItem* item);
/* The item's name (empty when it has none). */
char* llName(llItem* item);
const char* llzName(llItem* item);
/* The data of the first item with that name, or empty. */
char* llDataByName(llItem* list, char* name);
const char* llzDataByName(llItem* list, const char* name);
char* llbDataByName(llItem* list, char* name);

/* The item's data length in bytes; 0 for NULL. */
int32_t llCapacity(llItem* item);
int32_t llCount(llItem* list);
/* The n-th item counted from 1, or NULL. */
llItem* llGetByNumber(llItem* list, int32_t n);
llItem* llNext(llItem* item);
llItem* llFindLast(llItem* list);
/* The item whose next is item; NULL when item is the first or not in the list. */
llItem* llFindPrev(llItem* list, llItem* item);

/* Unlinks the item from its predecessor in the list (if it has one) and frees it: 1, or 0 for NULL.
 * Deleting the first item leaves the list at the item that followed it (take it with llNext first). */
int32_t llDelete(llItem* list, llItem* item);
/* Deletes the first item with that name; 1, also when there is none. */
int32_t llDeleteByName(llItem* list, char* name);
int32_t llzDeleteByName(llItem* list, const char* name);
/* Frees the item and every item after it. */
void llFree(llItem* list);

/* Moves the item to the front of the list and returns the new first item. predecessor is the item
 * before it (NULL when not known); an item that is not in the list leaves the list as it is. */
llItem* llMoveFirst(llItem* list, llItem* item, llItem* predecessor);
/* The item with the smallest data (the first of equals), compared as numbers when numeric is 1 and
 * as byte strings otherwise; its predecessor (NULL for the first item) is stored in *predecessor. */
llItem* llFindSmallest(llItem* list, int32_t numeric, llItem** predecessor);
/* Sorts the list ascending by data, stably, and returns its new first item. */
llItem* llSort(llItem* list, int32_t numeric);

/* A new list of the text's non-empty fields, separated by the delimiter's first byte and named
 * "1", "2", ... in order. */
llItem* llDelimToList(char* text, char* delimiter);
llItem* llzDelimToList(const char* text, const char* delimiter);

/* Saves the list as a new file: 1, or 0 with the last-error text set (an existing file is never
 * replaced). */
int32_t llListToFile(llItem* list, char* path);
int32_t llzListToFile(llItem* list, const char* path);
/* A new list read from a list file, or NULL with the last-error text set. */
llItem* llListFromFile(char* path);
llItem* llzListFromFile(const char* path);

/* The message of the latest failed file operation. */
char* llLastError(void);
const char* llzLastError(void);

/* The text with the five XML entities escaped / unescaped, as xmlClean and xmlUnClean. */
char* ll_xmlClean(char* text);
char* ll_xmlUnClean(char* text);

#ifdef __cplusplus
}
#endif

#endif
