/* Byte strings: the text handles of the exported routine families.
 *
 * A byte string is a pointer to its first byte; the 32-bit byte count lies in the four bytes before
 * it and a zero byte follows the last one, so a byte string can also be read as a zero-terminated
 * text when it holds no zero byte. NULL is the empty string.
 *
 * Routines that take a byte string by value take it over and free it; a byte string a routine returns
 * is new and the caller frees it with ByteStringFree.
 */
#ifndef VESPRA_BYTESTRING_H
#define VESPRA_BYTESTRING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A new byte string holding a copy of `length` bytes (zero bytes included; `bytes` may be NULL for
 * zero-filled contents). NULL when memory runs out. */
char* ByteStringAlloc(const char* bytes, uint32_t length);
/* Frees a byte string; NULL is ignored. */
void ByteStringFree(char* text);
/* The byte count of a byte string; 0 for NULL. */
uint32_t ByteStringLength(const char* text);

#ifdef __cplusplus
}
#endif

#endif
