/* Calls every exported memory routine through the public header, as an outside program would. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vespra/memory.h"

static int failures = 0;
#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

int main(void) {
  unsigned char* block = GetMem(64);
  CHECK(block != NULL);
  for (int i = 0; i < 64; ++i) CHECK(block[i] == 0);
  FreeMem(block);
  FreeMem(NULL);

  void* out = (void*)1;
  uint32_t n = 32;
  AllocMem(&out, &n);
  CHECK(out != NULL && out != (void*)1);
  CHECK(((unsigned char*)out)[31] == 0);
  FreeMem(out);

  /* A byte string: 32-bit length, the bytes, a zero. */
  unsigned char text[4 + 6 + 1] = {5, 0, 0, 0, 'h', 'e', '\0', 'l', 'o', 0};
  char* z = GetAsciiz((const char*)text + 4);
  CHECK(z != NULL && memcmp(z, "he\0lo", 6) == 0);
  FreeMem(z);
  unsigned char empty[5] = {0, 0, 0, 0, 0};
  CHECK(GetAsciiz((const char*)empty + 4) == NULL);
  CHECK(GetAsciiz(NULL) == NULL);

  CHECK(isNt() == 1);
  printf("%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
  return failures ? 1 : 0;
}
