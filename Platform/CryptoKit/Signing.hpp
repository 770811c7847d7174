#pragma once
// Ed25519 signatures on OpenSSL: checking that a message was signed by the holder of a key.
#include <string_view>

namespace cryptokit {

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message` under
// `publicKey` (32 raw bytes); false for a bad signature and for a key or signature of the wrong
// length or form.
bool ed25519IsValidSignature(std::string_view publicKey, std::string_view message,
                             std::string_view signature);

}  // namespace cryptokit
