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
 * and for the stronger container (version 6), whose key derivation takes a second on purpose, a
 * key held between writes of one document:
 *
 *   deriveHeldKey                 password + cost   -> new key under a new salt, or NULL
 *   encryptToBufferWithKey        plaintext + key   -> new version 6 container block, or NULL
 *   decryptFromBufferKeepingKey   as decryptFromBuffer, also giving a version 6 container's key
 *   heldKeyCost                   the cost a key was derived at
 *   heldKeyPassword               the password it was derived from, in its locked memory
 *   releaseHeldKey                wipes and frees a key
 *
 * Every Argon2id derivation goes through the key deriver (key_deriver.h).
 *
 * The functions copy nothing they are given beyond the call (but a key, which keeps its password
 * in its own locked memory), keep no state and may be called from any thread (a HeldKey may be used
 * by several threads at once; it does not change). A non-NULL result is a block from malloc()
 * holding exactly the result bytes (no terminator); the caller copies it and releases it with
 * free(). No exception and no message text ever leaves these functions: the caller chooses what to
 * show from the status.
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
    statusTooNew = 3,   /* a container version this one does not read (above 6), or no container */
    statusError = 4,    /* the engine failed (malformed container, out of memory, ...) */
    /* Version 6 only: its header verified, so the password is right, but what follows is damaged
     * or cut short. *outLength receives how many payload bytes verified before the damage. */
    statusDamaged = 5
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
 * plaintext (a valid block even when empty). Any other status returns NULL and leaves *outLength
 * (statusDamaged: stores how much of the payload verified).
 */
unsigned char* decryptFromBuffer(const unsigned char* data, size_t length, const char* password,
                                 int32_t* status, size_t* outLength);

/*
 * K of a version 6 container with the salt and cost it was derived at, and the password it was
 * derived from. They sit in memory locked against swapping and left out of core dumps, and are
 * wiped by releaseHeldKey.
 */
/* NOLINTNEXTLINE(modernize-use-using): C has no alias declarations. */
typedef struct HeldKey HeldKey;

/*
 * Derives a key for password under a new random salt: what giving a document a password does.
 * memoryKiB, passes and lanes are the Argon2id cost written into every container made with the
 * key. Returns NULL when an argument is NULL, the cost is one no reader accepts, or memory is
 * short.
 */
HeldKey* deriveHeldKey(const char* password, uint32_t memoryKiB, uint32_t passes, uint32_t lanes);

/*
 * Encrypts length bytes at data into a new version 6 container under key: the key's salt and
 * cost, a new nonce, no key derivation. Otherwise as encryptToBuffer.
 */
unsigned char* encryptToBufferWithKey(const unsigned char* data, size_t length, const HeldKey* key,
                                      size_t* outLength);

/*
 * decryptFromBuffer, and when a version 6 container opens (statusOk) and key is not NULL, also
 * stores through key the key it derived, for writing the same document again; a version 5
 * container, or any other status, stores NULL. Set *key = NULL before the call.
 */
unsigned char* decryptFromBufferKeepingKey(const unsigned char* data, size_t length,
                                           const char* password, int32_t* status, size_t* outLength,
                                           HeldKey** key);

/*
 * The password a key was derived from, zero-terminated, in the key's locked memory: valid until
 * releaseHeldKey. NULL for NULL.
 */
const char* heldKeyPassword(const HeldKey* key);

/* The cost a key was derived at, as the containers written with it say. */
void heldKeyCost(const HeldKey* key, uint32_t* memoryKiB, uint32_t* passes, uint32_t* lanes);

/* Wipes and frees a key; NULL is accepted. */
void releaseHeldKey(HeldKey* key);

#ifdef __cplusplus
}
#endif

#endif /* VEILNOTE_CORE_SECRET_BUFFER_H */
