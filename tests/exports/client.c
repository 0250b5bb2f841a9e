/* Calls every exported memory routine (and the byte-string allocator) through the public headers,
 * as an outside program would. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vespra/bytestring.h"
#include "vespra/memory.h"

static int failures = 0;
#define CHECK(cond)                                              \
  do {                                                           \
    if (!(cond)) {                                               \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                \
    }                                                            \
  } while (0)

/* Under AddressSanitizer its allocator's own limit stands in for the address-space limit below
 * (which would starve the sanitizer's shadow memory): past it a block is refused, not fatal. */
#if defined(__SANITIZE_ADDRESS__)
#define CLIENT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CLIENT_ASAN 1
#endif
#endif
#ifdef CLIENT_ASAN
const char* __asan_default_options(void) { return "allocator_may_return_null=1:max_allocation_size_mb=512"; }
#endif

/* The extreme lengths where no 2 GiB block can be had: each routine answers NULL and reads none of
 * the bytes a length promises. Runs in a child, which a wrong copy would kill. */
static int childRefusesExtremeLengths(void) {
#ifndef CLIENT_ASAN
  long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm || fscanf(statm, "%ld", &pages) != 1) return 1;
  fclose(statm);
  const rlim_t room = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + ((rlim_t)512 << 20);
  const struct rlimit limit = {room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 1;
#endif
  static const uint32_t lengths[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu};
  for (size_t i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
    const uint32_t n = lengths[i];
    CHECK(GetMem(n) == NULL);
    void* out = (void*)1;
    AllocMem(&out, &n);
    CHECK(out == NULL);
    /* A byte string that claims n bytes but holds 3. */
    unsigned char text[4 + 3 + 1] = {0, 0, 0, 0, 'a', 'b', 'c', 0};
    memcpy(text, &n, 4);
    CHECK(GetAsciiz((const char*)text + 4) == NULL);
    CHECK(ByteStringAlloc(NULL, n) == NULL);
  }
  return failures;
}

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

  /* A long text comes back whole, its zero after it. */
  const uint32_t longLength = 1u << 20;
  unsigned char* longText = malloc(4 + longLength + 1);
  CHECK(longText != NULL);
  if (longText) {
    memcpy(longText, &longLength, 4);
    memset(longText + 4, 'x', longLength);
    longText[4 + longLength - 1] = 'y';
    longText[4 + longLength] = 0;
    z = GetAsciiz((const char*)longText + 4);
    CHECK(z != NULL && z[0] == 'x' && z[longLength - 1] == 'y' && z[longLength] == 0);
    FreeMem(z);
    free(longText);
  }

  fflush(stdout);
  fflush(stderr);
  const pid_t child = fork();
  if (child == 0) _exit(childRefusesExtremeLengths() ? 1 : 0);
  int status = 0;
  CHECK(child > 0 && waitpid(child, &status, 0) == child);
  CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  CHECK(isNt() == 1);
  printf("%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
  return failures ? 1 : 0;
}
