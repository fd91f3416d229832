#include "Foundation/Sha256.h"

#include "Foundation/LibraryFunctions.h"
#include "Foundation/ZavoError.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <optional>

namespace zavo {

namespace {

[[noreturn]] void failDigest() {
    // Only an exhausted, broken or missing library fails here; there is no input that causes it.
    throw ZavoError("The SHA-256 digest could not be computed.");
}

// The cryptography library is loaded at the first digest, or when a user expects one soon (Sha256::load),
// rather than with the program: it is large, and the first window has no use for it.
struct CryptoLibrary {
    decltype(&EVP_MD_fetch) fetch = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    // Fetched once: OpenSSL 3 otherwise looks the algorithm up in its providers at every
    // initialisation, which costs more than hashing a small file.
    const EVP_MD* algorithm = nullptr;

    static const CryptoLibrary& shared() {
        static const std::optional<CryptoLibrary> loaded = load();
        if (!loaded)
            failDigest();
        return *loaded;
    }

private:
    static std::optional<CryptoLibrary> load() {
        std::optional<CryptoLibrary> api = loadLibraryFunctions<CryptoLibrary>(
            QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR, [](CryptoLibrary& functions, auto& symbol) {
                symbol(functions.fetch, "EVP_MD_fetch");
                symbol(functions.sha256, "EVP_sha256");
                symbol(functions.contextNew, "EVP_MD_CTX_new");
                symbol(functions.contextFree, "EVP_MD_CTX_free");
                symbol(functions.init, "EVP_DigestInit_ex");
                symbol(functions.update, "EVP_DigestUpdate");
                symbol(functions.final, "EVP_DigestFinal_ex");
            });
        if (!api)
            return std::nullopt;
        const EVP_MD* fetched = api->fetch(nullptr, "SHA256", nullptr);
        api->algorithm = fetched ? fetched : api->sha256();
        return api;
    }
};

} // namespace

struct Sha256::Context {
    const CryptoLibrary& crypto = CryptoLibrary::shared();
    EVP_MD_CTX* handle = nullptr;
    ~Context() { crypto.contextFree(handle); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    context_->handle = context_->crypto.contextNew();
    if (!context_->handle)
        failDigest();
    reset();
}

void Sha256::reset() {
    if (context_->crypto.init(context_->handle, context_->crypto.algorithm, nullptr) != 1)
        failDigest();
}

Sha256::~Sha256() = default;

void Sha256::load() {
    CryptoLibrary::shared();
}

void Sha256::add(const char* data, std::size_t size) {
    if (size > 0 && context_->crypto.update(context_->handle, data, size) != 1)
        failDigest();
}

std::array<unsigned char, 32> Sha256::rawResult() {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    if (context_->crypto.final(context_->handle, digest.data(), &length) != 1 || length != digest.size())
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
