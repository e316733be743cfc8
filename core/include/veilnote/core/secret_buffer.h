/*
 * Veilnote secret container: the buffer interface.
 *
 * The way into the encryption core for whole documents held in memory (the streaming interface,
 * secret_stream.h, serves files of any size). Plain C, so that callers share no class and no
 * exception with the core:
 *
 *   encryptToBuffer   plaintext + password          -> new container block, or NULL
 *   decryptFromBuffer container + password          -> DecryptStatus + new plaintext block, or NULL
 *
 * Both functions copy nothing they are given beyond the call, keep no state and may be called from
 * any thread. A non-NULL result is a block from malloc() holding exactly the result bytes (no
 * terminator); the caller copies it and releases it with free(). No exception and no message text
 * ever leaves these functions: the caller chooses what to show from the status.
 *
 * Calling contract:
 *   - data is never NULL, also for an empty buffer (pass a valid address with length 0);
 *   - password is the UTF-8 text followed by a zero byte; the bytes before the first zero count;
 *   - before decryptFromBuffer set *status = statusMismatch and *outLength = 0, before
 *     encryptToBuffer set *outLength = 0, so that a call which rejects its arguments reads as a
 *     mismatch (respectively an empty result);
 *   - a NULL result is a failure, even when *status is statusOk.
 */
#ifndef VEILNOTE_CORE_SECRET_BUFFER_H
#define VEILNOTE_CORE_SECRET_BUFFER_H

/* A C header: C++ callers get the same declarations. */
#include <stddef.h> /* NOLINT(modernize-deprecated-headers) */
#include <stdint.h> /* NOLINT(modernize-deprecated-headers) */

#ifdef __cplusplus
extern "C" {
#endif

/* What decryptFromBuffer stores through its status parameter. */
/* NOLINTNEXTLINE(modernize-use-using): C has no alias declarations. */
typedef enum DecryptStatus {
    statusOk = 0,       /* accepted; the result holds the payload */
    statusMismatch = 1, /* lengths or digest do not check out: wrong password or damaged data */
    statusTooOld = 2,   /* container version below 4 */
    statusTooNew = 3,   /* container version above 5 */
    statusError = 4     /* the engine failed (malformed container, out of memory, ...) */
} DecryptStatus;

/*
 * Encrypts length bytes at data under password into a new container.
 * Returns NULL when an argument is NULL (nothing written) or encryption fails; *outLength receives
 * the container length once it is known.
 */
unsigned char* encryptToBuffer(const unsigned char* data, size_t length, const char* password,
                               size_t* outLength);

/*
 * Decrypts the container of length bytes at data with password.
 * Returns NULL without writing anything when an argument is NULL. Otherwise stores a DecryptStatus
 * through status; on statusOk it also stores the plaintext length through outLength and returns the
 * plaintext (a valid block even when empty). Any other status returns NULL and leaves *outLength.
 */
unsigned char* decryptFromBuffer(const unsigned char* data, size_t length, const char* password,
                                 int32_t* status, size_t* outLength);

#ifdef __cplusplus
}
#endif

#endif /* VEILNOTE_CORE_SECRET_BUFFER_H */
