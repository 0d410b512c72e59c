/*
 * Computes a SHA-256 digest over bytes given in pieces, through libcrypto functions looked up at
 * run time. Begin makes a context, Update feeds it, and End writes out the first kSize bytes and
 * frees it; Of runs the three in a row. The context pointer is null outside such a run, and Update
 * and End then return false.
 */
#include "platform/saves/SaveSignature.h"

#include "platform/kernel/SharedLibrary.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <cstdio>

// Two steps, because # does not expand its argument: the outer macro expands the version first, so
// 3 gives "libcrypto.so.3".
#define QV_SIGNATURE_TEXT(x) #x
#define QV_SIGNATURE_NUMBER(x) QV_SIGNATURE_TEXT(x)

namespace platform {

namespace {

EVP_MD_CTX* Context(void* context)
{
    return static_cast<EVP_MD_CTX*>(context);
}

// libcrypto's digest calls, from the library the headers belong to, loaded
// on the first signature: most programs never sign a save, and loading the
// library at start costs more than all the rest of a small tool's start.
struct DigestCalls {
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) finish = nullptr;
    bool loaded = false;
};

const DigestCalls& Digest()
{
    static const DigestCalls calls = [] {
        // Static, so that the library object outlives this lambda, as the pointers found through
        // it do.
        static SharedLibrary library("libcrypto.so." QV_SIGNATURE_NUMBER(OPENSSL_SHLIB_VERSION));
        DigestCalls found;
        // The chain stops at the first name not found and leaves the later pointers null, so
        // loaded must be checked before any call.
        found.loaded = library.Find("EVP_MD_CTX_new", found.newContext) &&
                       library.Find("EVP_MD_CTX_free", found.freeContext) &&
                       library.Find("EVP_sha256", found.sha256) &&
                       library.Find("EVP_DigestInit_ex", found.init) &&
                       library.Find("EVP_DigestUpdate", found.update) &&
                       library.Find("EVP_DigestFinal_ex", found.finish);
        if (!found.loaded) {
            std::fprintf(stderr, "save signatures: %s\n", library.GetError().c_str());
        }
        return found;
    }();
    return calls;
}

void FreeContext(void* context)
{
    // A context exists only if the calls were loaded, so this test also keeps a null freeContext
    // from being called.
    if (context != nullptr) {
        Digest().freeContext(Context(context));
    }
}

} // namespace

SaveSignature::SaveSignature() = default;

SaveSignature::~SaveSignature()
{
    FreeContext(m_context);
}

bool SaveSignature::Begin()
{
    // Drops a run that was begun but never ended.
    FreeContext(m_context);
    m_context = nullptr;
    const DigestCalls& digest = Digest();
    if (!digest.loaded) {
        return false;
    }
    m_context = digest.newContext();
    if (m_context == nullptr) {
        return false;
    }
    if (digest.init(Context(m_context), digest.sha256(), nullptr) != 1) {
        FreeContext(m_context);
        m_context = nullptr;
        return false;
    }
    return true;
}

bool SaveSignature::Update(const void* data, std::size_t size)
{
    return m_context != nullptr && Digest().update(Context(m_context), data, size) == 1;
}

bool SaveSignature::End(std::uint8_t out[kSize])
{
    if (m_context == nullptr) {
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The length test keeps the copy below within the bytes that were written.
    const bool ended = Digest().finish(Context(m_context), digest, &length) == 1 && length >= kSize;
    // Freed on failure too: another End needs a new Begin, and out stays untouched.
    FreeContext(m_context);
    m_context = nullptr;
    if (!ended) {
        return false;
    }
    for (std::size_t i = 0; i < kSize; ++i) {
        out[i] = digest[i];
    }
    return true;
}

bool SaveSignature::Of(const void* data, std::size_t size, std::uint8_t out[kSize])
{
    SaveSignature signature;
    return signature.Begin() && signature.Update(data, size) && signature.End(out);
}

} // namespace platform
