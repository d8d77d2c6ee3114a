// A request proves that it comes from the process that made its reply
// mapping. That process writes kRequestProofSize random bytes at
// kRequestProofOffset of its fresh mapping, which no other account and no
// process below the medium level can read (the mapping's list and its
// no-read-up label), and sends the same bytes right after the request
// text's terminating zero:
//
//   lpData = request text, '\0', proof (kRequestProofSize bytes)
//   cbData = text length + 1 + kRequestProofSize
//
// The server compares them before anything runs and clears the mapping's
// copy, so that a proof serves one request.
#pragma once

#include <cmdtransport/transport.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace cmdtransport {

// Writes a fresh proof into the view of a reply mapping (kMappingSize bytes)
// and gives the payload that carries it. False when the system gives no
// random bytes.
[[nodiscard]] bool PrepareRequest(void* view, std::string_view text, std::string& payload);

// The request text and the proof of a payload. False unless the proof comes
// right after the text's first zero and ends the payload.
struct RequestParts {
    std::string_view text;
    const unsigned char* proof = nullptr;
};
[[nodiscard]] bool SplitRequest(const void* data, std::size_t size, RequestParts& parts) noexcept;

// True when `carried` equals the proof in the reply mapping's view; that
// copy is then cleared. A cleared (or never written) proof reads as zeros,
// which no request can claim.
[[nodiscard]] bool TakeRequestProof(void* view, const unsigned char* carried) noexcept;

}  // namespace cmdtransport
