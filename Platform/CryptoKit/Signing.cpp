/*
 * Makes and checks Ed25519 signatures with OpenSSL, taking and giving keys and signatures as raw
 * byte strings. Each call turns the raw key into an EVP_PKEY for its own use, and the unique_ptr
 * handles free it on every return path. Failures come back as false or an empty optional, not as
 * exceptions.
 */
#include "Platform/CryptoKit/Signing.hpp"

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>

namespace cryptokit {

bool ed25519IsValidSignature(std::string_view publicKey, std::string_view message,
                             std::string_view signature) {
    // Raw Ed25519 public keys are 32 bytes and signatures 64, so other lengths are turned away
    // before OpenSSL is called.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()),
        &EVP_PKEY_free};
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    // The digest type stays null because Ed25519 does its own hashing and OpenSSL accepts no
    // separate digest for it.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match; a mismatch or an error gives another value, possibly negative, so the
    // result must not be used as a plain truth value.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

namespace {

using KeyHandle = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::optional<std::string> rawKey(EVP_PKEY* key, bool privatePart) {
    std::string bytes(32, '\0');
    size_t length = bytes.size();
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const int status = privatePart ? EVP_PKEY_get_raw_private_key(key, out, &length)
                                   : EVP_PKEY_get_raw_public_key(key, out, &length);
    // The length went in as the room in the buffer and comes back as the bytes written, so a key
    // of another size is refused here.
    if (status != 1 || length != 32) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<Ed25519KeyPair> ed25519GenerateKeyPair() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context{
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free};
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        return std::nullopt;
    // Takes ownership straight after generation, so the returns below cannot leak the key.
    KeyHandle key{made, &EVP_PKEY_free};
    auto privateKey = rawKey(key.get(), true);
    auto publicKey = rawKey(key.get(), false);
    if (!privateKey || !publicKey) return std::nullopt;
    return Ed25519KeyPair{*privateKey, *publicKey};
}

std::optional<std::string> ed25519Sign(std::string_view privateKey, std::string_view message) {
    if (privateKey.size() != 32) return std::nullopt;
    KeyHandle key{EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char*>(privateKey.data()),
                                               privateKey.size()),
                  &EVP_PKEY_free};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    std::string signature(64, '\0');
    size_t length = signature.size();
    // Ed25519 signs the whole message in one call, not in pieces; length holds the buffer size
    // before it and the signature size after it.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        length != 64)
        return std::nullopt;
    return signature;
}

}  // namespace cryptokit
