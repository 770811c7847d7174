#pragma once
// Message digests on OpenSSL: SHA-256, and SHA-1 for the content ids that need it (git blob
// names), never for security. A hasher takes its input in pieces, so a file need not be held in
// memory; the digest is written as lower-case hexadecimal, two digits per byte.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace cryptokit {

class Hasher {
public:
    enum class Algorithm { sha256, sha1 };

    // Throws std::runtime_error when the library cannot start the digest.
    explicit Hasher(Algorithm algorithm);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void update(const void* bytes, size_t length);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest of everything added, in hexadecimal; the hasher is spent afterwards.
    std::string finalizeHex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The SHA-256 of the bytes of `bytes`: 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace cryptokit
