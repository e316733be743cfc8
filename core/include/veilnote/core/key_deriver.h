/*
 * Veilnote secret container: where the stronger format's key is derived.
 *
 * Every Argon2id derivation the core makes (a new key, a version 6 container opened, through
 * the buffer and the stream interface alike) is one call of the key deriver. The core's own
 * runs libargon2 on the calling thread. A program may install another at start, before any
 * thread derives: the editor runs each derivation in a helper process, which it can end at
 * once when nobody wants the key any more. The original format's PBKDF2 (1000 rounds) stays in
 * the core.
 *
 * Plain C, like the buffer interface: a deriver must neither throw nor keep anything it is
 * given beyond the call, and may be called by several threads at once.
 */
#ifndef VEILNOTE_CORE_KEY_DERIVER_H
#define VEILNOTE_CORE_KEY_DERIVER_H

#include <stddef.h> /* NOLINT(modernize-deprecated-headers) */
#include <stdint.h> /* NOLINT(modernize-deprecated-headers) */

#ifdef __cplusplus
extern "C" {
#endif

/* One Argon2id derivation: the password's bytes and the salt, at a cost the engine has already
 * checked (strong_format.h's readable range), into keyLength bytes at key. */
/* NOLINTNEXTLINE(modernize-use-using): C has no alias declarations. */
typedef struct Argon2idJob {
    const unsigned char* password;
    size_t passwordLength;
    const unsigned char* salt;
    size_t saltLength;
    uint32_t passes;
    uint32_t memoryKiB;
    uint32_t lanes;
    unsigned char* key;
    size_t keyLength;
} Argon2idJob;

/* NOLINTNEXTLINE(modernize-use-using): C has no alias declarations. */
typedef enum KeyDerivationResult {
    keyDerived = 0,
    keyNotDerived = 1, /* the memory it asks for is not to be had, or the deriver failed */
    keyNotWanted = 2   /* stopped: whoever asked gave up on the key */
} KeyDerivationResult;

/* Fills job->key. On any result but keyDerived the key bytes are to be ignored. */
/* NOLINTNEXTLINE(modernize-use-using): C has no alias declarations. */
typedef KeyDerivationResult (*KeyDeriver)(const Argon2idJob* job);

/* Every later derivation goes through deriver; NULL puts the core's own back. Returns the one
 * it replaces. */
KeyDeriver setKeyDeriver(KeyDeriver deriver);

/* The core's own deriver: libargon2 on the calling thread. */
KeyDerivationResult deriveKeyInProcess(const Argon2idJob* job);

#ifdef __cplusplus
}
#endif

#endif /* VEILNOTE_CORE_KEY_DERIVER_H */
