/* Memory routines exported by libvespraplayer for the routine families and their callers.
 *
 * Texts crossing this interface are byte strings: a pointer to the first byte, with the 32-bit byte
 * count stored in the four bytes before it and a zero byte after the last one. Blocks are zero-filled.
 */
#ifndef VESPRA_MEMORY_H
#define VESPRA_MEMORY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A new zero-filled block of `bytes` bytes, or NULL. */
void* GetMem(uint32_t bytes);
/* Stores a new zero-filled block of *bytes bytes in *out (NULL when it cannot be had). */
void AllocMem(void** out, const uint32_t* bytes);
/* Frees a block from GetMem, AllocMem or GetAsciiz; NULL is ignored. */
void FreeMem(void* block);
/* A new block holding the byte string's bytes and a terminating zero; NULL for NULL or empty, or
 * when no block of length + 1 bytes (counted in 64 bits) can be had. */
char* GetAsciiz(const char* text);
/* Always 1 on this platform. */
int32_t isNt(void);

#ifdef __cplusplus
}
#endif

#endif
