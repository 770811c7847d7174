/*
 * Runs an OpenSSL digest over input given in pieces and writes the result as hexadecimal text. The
 * constructor starts the digest, update feeds it and finalizeHex ends it; a library failure in any
 * of them becomes a std::runtime_error.
 */
#include "Platform/CryptoKit/Digest.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace cryptokit {

struct Hasher::Context {
    // The allocation may give null; the constructor checks for that, so the other methods need
    // not.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Hasher::Hasher(Algorithm algorithm) : context_(std::make_unique<Context>()) {
    const EVP_MD* md = algorithm == Algorithm::sha256 ? EVP_sha256() : EVP_sha1();
    if (!context_->digest || EVP_DigestInit_ex(context_->digest.get(), md, nullptr) != 1)
        throw std::runtime_error("cannot start a digest");
}

// Defined here, where Context is complete, because the unique_ptr must be able to delete it.
Hasher::~Hasher() = default;

void Hasher::update(const void* bytes, size_t length) {
    if (EVP_DigestUpdate(context_->digest.get(), bytes, length) != 1)
        throw std::runtime_error("cannot update a digest");
}

std::string Hasher::finalizeHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest.get(), digest, &length) != 1)
        throw std::runtime_error("cannot finish a digest");
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x4f becomes "4f".
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

std::string sha256Hex(std::string_view bytes) {
    Hasher hasher(Hasher::Algorithm::sha256);
    hasher.update(bytes);
    return hasher.finalizeHex();
}

}  // namespace cryptokit
