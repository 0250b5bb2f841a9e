/* Calls every exported ll routine through the public headers, as an outside program would. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vespra/bytestring.h"
#include "vespra/ll.h"
#include "vespra/memory.h"

static int failures = 0;
#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

static char* bs(const char* text) { return ByteStringAlloc(text, (uint32_t)strlen(text)); }

/* Compares a returned byte string with the expected bytes and frees it. */
static int takeEquals(char* got, const char* want, uint32_t length) {
  /* A zero length skips memcmp, so a NULL result matches an empty expectation. */
  int same = ByteStringLength(got) == length && (length == 0 || memcmp(got, want, length) == 0);
  ByteStringFree(got);
  return same;
}
#define TAKE_EQ(got, want) takeEquals((got), (want), (uint32_t)strlen(want))

/* The data of the list's items joined by commas, in order. */
static const char* joined(llItem* list) {
  /* One static buffer of 256 bytes is reused by every call, so each result must be used before the
     next call. */
  static char out[256];
  out[0] = 0;
  for (llItem* p = list; p; p = llNext(p)) {
    if (p != list) strcat(out, ",");
    strcat(out, llzData(p));
  }
  return out;
}

static void names_and_data(void) {
  llItem* list = llAdd(NULL, bs("  Key  "), bs("value"));
  CHECK(list != NULL);
  /* The name is trimmed and lower-cased, and the capacity equals the five data bytes. */
  CHECK(strcmp(list->name, "key") == 0 && list->capacity == 5);
  CHECK(llFindByName(list, bs("KEY")) == list);
  CHECK(llzFindByName(list, " kEy") == list);
  CHECK(llzFindByName(list, "other") == NULL);

  llItem* blank = llzAdd(list, "   ", "Some Data ");
  /* A name of blanks is stored as NULL, and the item goes after the head. */
  CHECK(blank == list->next && blank->name == NULL);
  CHECK(TAKE_EQ(llName(blank), ""));
  CHECK(strcmp(llzName(blank), "") == 0);
  CHECK(strcmp(llzName(list), "key") == 0);
  /* Data lookups trim and ignore case too, but need the whole value: "valu" finds nothing. */
  CHECK(llFindByData(list, bs(" some data")) == blank);
  CHECK(llzFindByData(list, "VALUE") == list);
  CHECK(llzFindByData(list, "valu") == NULL);

  /* Binary data keeps every byte; the text routines stop at the zero. */
  llItem* bin = llbAdd(list, bs("bin"), ByteStringAlloc("ab\0cd", 5));
  CHECK(llCapacity(bin) == 5);
  /* The text routines stop at the zero byte, giving "ab". llbData returns all five bytes. */
  CHECK(TAKE_EQ(llData(bin), "ab"));
  CHECK(strcmp(llzData(bin), "ab") == 0);
  CHECK(takeEquals(llbData(bin), "ab\0cd", 5));
  CHECK(takeEquals(llbDataByName(list, bs("BIN")), "ab\0cd", 5));
  CHECK(TAKE_EQ(llDataByName(list, bs("bin")), "ab"));
  CHECK(strcmp(llzDataByName(list, "key"), "value") == 0);
  /* A missing name gives an empty string rather than NULL. */
  CHECK(strcmp(llzDataByName(list, "none"), "") == 0);
  /* Plain routines store text: a zero byte ends it. */
  llItem* cut = llAdd(list, bs("cut"), ByteStringAlloc("xy\0z", 4));
  /* The plain add keeps only the two bytes before the zero. */
  CHECK(llCapacity(cut) == 2);

  llUpdate(list, bs("v2"));
  CHECK(strcmp(llzData(list), "v2") == 0);
  llzUpdate(list, "v3");
  CHECK(strcmp(llzData(list), "v3") == 0);
  llbUpdate(list, ByteStringAlloc("\0\1", 2));
  CHECK(llCapacity(list) == 2);
  /* A NULL item is ignored. */
  llUpdate(NULL, bs("ignored"));
  CHECK(llUpdateByName(list, bs("Key"), bs("v4")) == list && strcmp(llzData(list), "v4") == 0);
  /* Updating a name that is absent appends a new item at the end. */
  llItem* added = llzUpdateByName(list, "new", "n");
  CHECK(added == llFindLast(list) && strcmp(llzData(added), "n") == 0);
  CHECK(llbUpdateByName(list, bs("new"), ByteStringAlloc("n\0n", 3)) == added && llCapacity(added) == 3);
  CHECK(llzUpdateByName(list, "key", "v5") == list);

  /* The five items are key, blank, bin, cut and new. */
  CHECK(llCount(list) == 5 && llCount(NULL) == 0);
  /* Numbering starts at 1: 0 and numbers past the count give NULL. */
  CHECK(llGetByNumber(list, 1) == list && llGetByNumber(list, 3) == bin);
  CHECK(llGetByNumber(list, 0) == NULL && llGetByNumber(list, 6) == NULL);
  CHECK(llFindPrev(list, bin) == blank && llFindPrev(list, list) == NULL);
  CHECK(llCapacity(NULL) == 0 && llNext(NULL) == NULL && llFindLast(NULL) == NULL);
  CHECK(TAKE_EQ(llData(NULL), "") && TAKE_EQ(llName(NULL), ""));

  CHECK(llDelete(list, NULL) == 0);
  CHECK(llDelete(list, cut) == 1 && llCount(list) == 4 && bin->next == added);
  CHECK(llDeleteByName(list, bs("bin")) == 1 && llCount(list) == 3);
  /* Deleting a missing name still answers 1 and removes nothing. */
  CHECK(llzDeleteByName(list, "missing") == 1 && llCount(list) == 3);
  CHECK(llzDeleteByName(list, "new") == 1 && llCount(list) == 2);
  /* Deleting the first item: the list continues at its successor. */
  llItem* rest = llNext(list);
  CHECK(llDelete(list, list) == 1);
  list = rest;
  CHECK(llCount(list) == 1 && list == blank);
  llFree(list);
}

static void ordering(void) {
  /* Empty fields are dropped, and the items are named "1".."3" in order. */
  llItem* list = llzDelimToList("10,9,,100,", ",");
  CHECK(llCount(list) == 3);
  CHECK(strcmp(llzName(list), "1") == 0 && strcmp(llzName(llGetByNumber(list, 3)), "3") == 0);
  /* Mode 1 orders numerically (9, 10, 100) and mode 0 by text (10, 100, 9). */
  list = llSort(list, 1);
  CHECK(strcmp(joined(list), "9,10,100") == 0);
  list = llSort(list, 0);
  CHECK(strcmp(joined(list), "10,100,9") == 0);

  /* Items with empty data stay and sort first; equal items keep their order. */
  llzAdd(list, "empty", "");
  llzAdd(list, "second ten", "10");
  list = llSort(list, 1);
  CHECK(llCount(list) == 5);
  /* The empty-data item sorts first, and the original "10" (named "1") stays ahead of the later
     "second ten". */
  CHECK(strcmp(joined(list), ",9,10,10,100") == 0);
  CHECK(strcmp(llzName(llGetByNumber(list, 3)), "1") == 0);
  CHECK(strcmp(llzName(llGetByNumber(list, 4)), "second ten") == 0);

  /* prev starts at a non-NULL value so the checks see it overwritten with NULL. */
  llItem* prev = (llItem*)1;
  llItem* big = llGetByNumber(list, 5);
  CHECK(llFindSmallest(list, 1, &prev) == list && prev == NULL);
  /* Started from the second item, the search finds that item as smallest, and prev is NULL because
     it heads the given list. */
  CHECK(llFindSmallest(llNext(list), 1, &prev) == llGetByNumber(list, 2) && prev == NULL);

  /* Moving: the first item stays put; others go to the front. */
  CHECK(llMoveFirst(list, list, NULL) == list && llCount(list) == 5);
  llItem* before = llGetByNumber(list, 4);
  /* From "", 9, 10, 10, 100, the fifth item moves to the front and the fourth becomes last. Moving
     the third item, 9, then gives 9, 100, "", 10, 10. */
  list = llMoveFirst(list, big, before);
  CHECK(list == big && llCount(list) == 5 && before->next == NULL);
  list = llMoveFirst(list, llGetByNumber(list, 3), NULL); /* predecessor found when not given */
  CHECK(strcmp(joined(list), "9,100,,10,10") == 0);
  llFree(list);

  /* The byte-string form drops empty fields the same way, naming the second item "2". */
  llItem* l = llDelimToList(bs("a,,b,"), bs(","));
  CHECK(llCount(l) == 2 && strcmp(llzData(l), "a") == 0 && strcmp(llzName(llNext(l)), "2") == 0);
  llFree(l);
  /* An empty delimiter leaves the whole text as a single item. */
  l = llzDelimToList("a,b", "");
  CHECK(llCount(l) == 1 && strcmp(llzData(l), "a,b") == 0);
  llFree(l);
}

static void files(void) {
  char dir[] = "/tmp/ll_client_XXXXXX";
  CHECK(mkdtemp(dir) != NULL);
  char path[128];
  snprintf(path, sizeof path, "%s/list.dat", dir);

  llItem* list = llzAdd(NULL, "Alpha", "one");
  llzAdd(list, "", "unnamed");
  llbAdd(list, bs("bin"), ByteStringAlloc("x\0y", 3));
  /* The round trip lower-cases names and brings an empty name back as NULL. */
  CHECK(llzListToFile(list, path) == 1);
  llItem* back = llzListFromFile(path);
  CHECK(llCount(back) == 3);
  CHECK(strcmp(llzName(back), "alpha") == 0 && strcmp(llzData(back), "one") == 0);
  CHECK(llGetByNumber(back, 2)->name == NULL && strcmp(llzData(llGetByNumber(back, 2)), "unnamed") == 0);
  CHECK(llCapacity(llGetByNumber(back, 3)) == 1); /* data is saved as text */
  llFree(back);
  back = llListFromFile(bs(path));
  CHECK(llCount(back) == 3);
  llFree(back);

  /* An existing file is never replaced. */
  CHECK(llListToFile(list, bs(path)) == 0);
  char expected[256];
  snprintf(expected, sizeof expected, "Unable to save linked list. File %s already exists.", path);
  CHECK(strcmp(llzLastError(), expected) == 0);
  CHECK(TAKE_EQ(llLastError(), expected));
  back = llzListFromFile(path);
  CHECK(llCount(back) == 3);
  llFree(back);

  snprintf(path, sizeof path, "%s/missing.dat", dir);
  /* A missing input file gives NULL and names the path in the error. */
  CHECK(llzListFromFile(path) == NULL);
  snprintf(expected, sizeof expected, "Input file '%s' doesn't exist.", path);
  CHECK(strcmp(llzLastError(), expected) == 0);
  snprintf(path, sizeof path, "%s/no/such/dir.dat", dir);
  /* A path whose directories are absent cannot be created, so saving answers 0. */
  CHECK(llzListToFile(list, path) == 0);
  CHECK(strncmp(llzLastError(), "Unable to create save file ", 27) == 0);
  llFree(list);

  snprintf(path, sizeof path, "rm -r %s", dir);
  CHECK(system(path) == 0);
}

static void entities(void) {
  /* All five special characters become entities. */
  CHECK(TAKE_EQ(ll_xmlClean(bs("a<b&c\"'>")), "a&lt;b&amp;c&quot;&apos;&gt;"));
  CHECK(TAKE_EQ(ll_xmlUnClean(bs("a&lt;b&amp;c")), "a<b&c"));
  /* Unescaping makes a single pass, so "&amp;lt;" becomes "&lt;" and not "<". */
  CHECK(TAKE_EQ(ll_xmlUnClean(bs("&amp;lt;")), "&lt;"));
}

int main(void) {
  names_and_data();
  ordering();
  files();
  entities();
  printf("%s\n", failures ? "FAILED" : "passed");
  return failures ? 1 : 0;
}
