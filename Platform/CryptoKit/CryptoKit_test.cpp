/*
 * The tests hold the digest and Ed25519 functions to published values and to agreement among
 * themselves. Digests are compared as hex text, while keys and signatures pass through fromHex,
 * since the signing functions take raw bytes. Signatures are checked for rejection as well as
 * acceptance.
 */
#include "Platform/CryptoKit/Digest.hpp"
#include "Platform/CryptoKit/Signing.hpp"

#include <gtest/gtest.h>

#include <charconv>

namespace cryptokit {
namespace {

std::string fromHex(std::string_view hex) {
    std::string bytes;
    // Each pair of digits gives one byte, so "af82" becomes the two bytes 0xAF and 0x82. An
    // unpaired last digit is ignored, and empty text gives an empty string.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned value = 0;
        std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        bytes += static_cast<char>(value);
    }
    return bytes;
}

TEST(Digest, KnownSHA256AndSHA1Values) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Splitting the message between updates must not change the digest, so "a" then "bc" has to
    // match "abc" hashed at once.
    Hasher pieces(Hasher::Algorithm::sha256);
    pieces.update("a");
    pieces.update("bc");
    EXPECT_EQ(pieces.finalizeHex(), sha256Hex("abc"));
    Hasher sha1(Hasher::Algorithm::sha1);
    sha1.update("abc");
    EXPECT_EQ(sha1.finalizeHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The first and third test vectors of RFC 8032, section 7.1.
TEST(Signing, Ed25519TestVectorsAndTamperedInput) {
    std::string key1 = fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    std::string sig1 = fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                               "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_TRUE(ed25519IsValidSignature(key1, "", sig1));
    // The same key and signature must fail once the message changes from empty to "x".
    EXPECT_FALSE(ed25519IsValidSignature(key1, "x", sig1));
    std::string key3 = fromHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025");
    std::string sig3 = fromHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
                               "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
    EXPECT_TRUE(ed25519IsValidSignature(key3, fromHex("af82"), sig3));
    std::string flipped = sig3;
    // Flips the lowest bit of one byte in the signature's first half, leaving its length valid, so
    // the rejection must come from the check itself.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(ed25519IsValidSignature(key3, fromHex("af82"), flipped));
    // A 31-byte key and a 63-byte signature must be answered with false.
    EXPECT_FALSE(ed25519IsValidSignature(key3.substr(1), fromHex("af82"), sig3));
    EXPECT_FALSE(ed25519IsValidSignature(key3, fromHex("af82"), sig3.substr(0, 63)));
}

// The RFC's first secret key signs the empty message to its own vector; a fresh pair signs and
// checks its own messages, and not another pair's.
TEST(Signing, Ed25519SigningMatchesTheVectorAndFreshPairsCheckOut) {
    std::string secret1 = fromHex("9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f");
    // Ed25519 signing is deterministic, so the result can be compared byte for byte with the
    // published signature.
    EXPECT_EQ(ed25519Sign(secret1, ""),
              fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                      "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
    // A 31-byte secret must give an empty optional instead of a signature.
    EXPECT_FALSE(ed25519Sign(secret1.substr(1), "").has_value());
    auto pair = ed25519GenerateKeyPair();
    auto other = ed25519GenerateKeyPair();
    // Fatal assertions stop the test before the empty optionals would be dereferenced below.
    ASSERT_TRUE(pair && other);
    auto signature = ed25519Sign(pair->privateKey, "release");
    ASSERT_TRUE(signature);
    EXPECT_TRUE(ed25519IsValidSignature(pair->publicKey, "release", *signature));
    // Only the public key differs from the accepted call, so this shows that the signature is
    // bound to its own pair.
    EXPECT_FALSE(ed25519IsValidSignature(other->publicKey, "release", *signature));
}

}  // namespace
}  // namespace cryptokit
