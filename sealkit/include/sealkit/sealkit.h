/* Sealkit: digest- and DES-based helpers and the removable-drive listing.
 *
 * All functions are safe to call from several threads at once.
 * Integers are 32-bit; texts are zero-terminated byte strings.
 */
#ifndef SEALKIT_SEALKIT_H
#define SEALKIT_SEALKIT_H

#include <stdint.h>

#if defined(SEALKIT_BUILDING)
#define SEALKIT_API __attribute__((visibility("default")))
#else
#define SEALKIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the output area of GetUDriveType, zero byte included. */
#define SEALKIT_DRIVES_SIZE 76

/* Derives an 8-byte key from text[0..length) and writes it followed by a zero
 * byte to key (at least 9 bytes). Returns 0, or -1 when text is NULL or
 * length <= 0 (key is left untouched). */
SEALKIT_API int32_t CreateKey(const char *text, int32_t length, char *key);

/* Enciphers data[0..length) under the key derived from keyText and writes the
 * 20-character code of the result plus a zero byte to code (at least 21
 * bytes). Returns 0, or -1 when an argument is NULL or empty or length <= 0. */
SEALKIT_API int32_t SetInvoiceKey(const char *keyText, const void *data, int32_t length, char *code);

/* Enciphers (direction 0) or deciphers (lowest byte of direction not 0) the
 * whole source file into destination, padded with blanks to whole 8-byte
 * blocks. Returns 0 on success; -1 keyText NULL or empty; -2 source cannot be
 * opened or read; -3 destination cannot be created or written; -4 cipher
 * failed (empty source; destination left empty). */
SEALKIT_API int32_t DESFile(const char *source, const char *destination, const char *keyText,
                            int32_t direction);

/* Writes the mount points of mounted removable drives to drives (exactly
 * SEALKIT_DRIVES_SIZE bytes available): each mount point followed by '\n',
 * whole entries only, always zero-terminated. Returns 0. */
SEALKIT_API int32_t GetUDriveType(char *drives);

/* Writes the 20-character code of data[0..length) to sign (20 bytes, no
 * terminating zero). Returns 0, or -1 when data is NULL or length <= 0. */
SEALKIT_API int32_t CreateDigitalSign(const void *data, int32_t length, char *sign);

/* Writes a greeting to standard output and returns 0. */
SEALKIT_API int32_t Test(void);

#ifdef __cplusplus
}
#endif

#endif
