#pragma once
// Ed25519 signatures on OpenSSL: checking that a message was signed by the holder of a key, and
// making a key pair and its signatures (release tooling and the self-checks sign their own data).
#include <optional>
#include <string>
#include <string_view>

namespace cryptokit {

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message` under
// `publicKey` (32 raw bytes); false for a bad signature and for a key or signature of the wrong
// length or form.
bool ed25519IsValidSignature(std::string_view publicKey, std::string_view message,
                             std::string_view signature);

struct Ed25519KeyPair {
    std::string privateKey;  // 32 raw bytes (the seed)
    std::string publicKey;   // 32 raw bytes
};

// A fresh random key pair; nothing when the library cannot make one.
std::optional<Ed25519KeyPair> ed25519GenerateKeyPair();
// The 64-byte signature of `message` under `privateKey` (32 raw bytes); nothing when the key is
// malformed or signing fails.
std::optional<std::string> ed25519Sign(std::string_view privateKey, std::string_view message);

}  // namespace cryptokit
