/*
 * Ties a request message to a shared memory view by random bytes: PrepareRequest puts them into
 * the view and also behind the text and a NUL in the payload. SplitRequest takes such a payload
 * apart, and TakeRequestProof compares the carried bytes with the view's and zeroes those on a
 * match, so a second try with them fails.
 */
#include <cmdtransport/request_proof.h>

#include <windows.h>

#include <bcrypt.h>

#include <cstring>

namespace cmdtransport {

bool PrepareRequest(void* view, std::string_view text, std::string& payload) {
    unsigned char proof[kRequestProofSize];
    if (!view || !BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, proof, sizeof proof, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return false;
    std::memcpy(static_cast<unsigned char*>(view) + kRequestProofOffset, proof, sizeof proof);
    payload.clear();
    payload.reserve(text.size() + 1 + sizeof proof);
    payload.append(text);
    payload.push_back('\0');
    payload.append(reinterpret_cast<const char*>(proof), sizeof proof);
    return true;
}

bool SplitRequest(const void* data, std::size_t size, RequestParts& parts) noexcept {
    if (!data) return false;
    const char* bytes = static_cast<const char*>(data);
    const std::size_t length = strnlen(bytes, size);
    // A text of 5 characters needs exactly 5 + 1 + kRequestProofSize bytes. Without a NUL, length
    // equals size and the sum cannot match.
    if (length + 1 + kRequestProofSize != size) return false;
    // Both parts point into data and must not outlive it.
    parts.text = std::string_view(bytes, length);
    parts.proof = reinterpret_cast<const unsigned char*>(bytes + length + 1);
    return true;
}

bool TakeRequestProof(void* view, const unsigned char* carried) noexcept {
    if (!view || !carried) return false;
    volatile unsigned char* kept = static_cast<unsigned char*>(view) + kRequestProofOffset;
    // Every byte is compared, whatever the first difference.
    unsigned char difference = 0, any = 0;
    for (std::size_t i = 0; i < kRequestProofSize; ++i) {
        difference |= static_cast<unsigned char>(kept[i] ^ carried[i]);
        any |= kept[i];
    }
    if (difference != 0 || any == 0) return false;
    for (std::size_t i = 0; i < kRequestProofSize; ++i) kept[i] = 0;
    return true;
}

}  // namespace cmdtransport
