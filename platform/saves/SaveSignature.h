#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The signature of a save's file: 20 bytes computed from the payload alone
// (the first 20 bytes of its SHA-256 digest, from libcrypto). It has no key:
// it tells a damaged file from a sound one, it does not prove who wrote it.
// Used as the save calls' begin, update with blocks of bytes, end.
class SaveSignature {
public:
    static constexpr std::size_t kSize = 20;

    SaveSignature();
    ~SaveSignature();
    SaveSignature(const SaveSignature&) = delete;
    SaveSignature& operator=(const SaveSignature&) = delete;

    // Starts a new signature (an unfinished one is dropped); false when the
    // library cannot start one.
    bool Begin();
    // Adds bytes; false when no signature was begun or the library fails.
    bool Update(const void* data, std::size_t size);
    // The signature of everything added since Begin, which it ends; false
    // when none was begun or the library fails. Called after a failed
    // update, it only releases the signature.
    bool End(std::uint8_t out[kSize]);

    // The signature of one block, in one call.
    static bool Of(const void* data, std::size_t size, std::uint8_t out[kSize]);

private:
    void* m_context = nullptr; // the library's digest context while begun
};

} // namespace platform
