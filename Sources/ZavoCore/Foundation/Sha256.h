#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// SHA-256 through the system's cryptography library, which uses the processor's SHA instructions where
// it has them: several times the speed of a portable implementation on large members.
namespace zavo {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, std::size_t size);
    void add(std::string_view text) { add(text.data(), text.size()); }
    // Starts a new digest, so that one object can hash many small inputs in turn.
    void reset();
    // 64 lower-case hexadecimal digits; the object cannot be used afterwards until `reset()`.
    std::string hexResult();
    // The 32 digest bytes; the object cannot be used afterwards until `reset()`.
    std::array<unsigned char, 32> rawResult();

    // Loads the library now, so that the first digest does not wait for it. Safe on any thread; throws
    // as a digest would when the library is missing.
    static void load();

    static std::string hex(const char* data, std::size_t size);
    static std::array<unsigned char, 32> raw(const char* data, std::size_t size);
    static std::string toHex(const std::array<unsigned char, 32>& digest);
    static std::string hex(const QByteArray& bytes) {
        return hex(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace zavo
