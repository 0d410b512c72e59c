#include "platform/saves/SaveSignature.h"

#include <openssl/evp.h>

namespace platform {

namespace {

EVP_MD_CTX* Context(void* context)
{
    return static_cast<EVP_MD_CTX*>(context);
}

} // namespace

SaveSignature::SaveSignature() = default;

SaveSignature::~SaveSignature()
{
    EVP_MD_CTX_free(Context(m_context));
}

bool SaveSignature::Begin()
{
    EVP_MD_CTX_free(Context(m_context));
    m_context = EVP_MD_CTX_new();
    if (m_context == nullptr) {
        return false;
    }
    if (EVP_DigestInit_ex(Context(m_context), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(Context(m_context));
        m_context = nullptr;
        return false;
    }
    return true;
}

bool SaveSignature::Update(const void* data, std::size_t size)
{
    return m_context != nullptr && EVP_DigestUpdate(Context(m_context), data, size) == 1;
}

bool SaveSignature::End(std::uint8_t out[kSize])
{
    if (m_context == nullptr) {
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ended = EVP_DigestFinal_ex(Context(m_context), digest, &length) == 1 && length >= kSize;
    EVP_MD_CTX_free(Context(m_context));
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
