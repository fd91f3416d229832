#include "Foundation/Sha256.h"

#include "Foundation/ZavoError.h"

#include <openssl/evp.h>

namespace zavo {

namespace {

[[noreturn]] void failDigest() {
    // Only an exhausted or broken library fails here; there is no input that causes it.
    throw ZavoError("The SHA-256 digest could not be computed.");
}

// Fetched once: OpenSSL 3 otherwise looks the algorithm up in its providers at every initialisation,
// which costs more than hashing a small file.
const EVP_MD* algorithm() {
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
}

} // namespace

struct Sha256::Context {
    EVP_MD_CTX* handle = nullptr;
    ~Context() { EVP_MD_CTX_free(handle); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->handle = EVP_MD_CTX_new();
    if (!context_->handle)
        failDigest();
    reset();
}

void Sha256::reset() {
    if (EVP_DigestInit_ex(context_->handle, algorithm(), nullptr) != 1)
        failDigest();
}

Sha256::~Sha256() = default;

void Sha256::add(const char* data, std::size_t size) {
    if (size > 0 && EVP_DigestUpdate(context_->handle, data, size) != 1)
        failDigest();
}

std::array<unsigned char, 32> Sha256::rawResult() {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->handle, digest.data(), &length) != 1 || length != digest.size())
        failDigest();
    return digest;
}

std::string Sha256::toHex(const std::array<unsigned char, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

std::string Sha256::hexResult() {
    return toHex(rawResult());
}

std::array<unsigned char, 32> Sha256::raw(const char* data, std::size_t size) {
    Sha256 hash;
    hash.add(data, size);
    return hash.rawResult();
}

std::string Sha256::hex(const char* data, std::size_t size) {
    Sha256 hash;
    hash.add(data, size);
    return hash.hexResult();
}

} // namespace zavo
