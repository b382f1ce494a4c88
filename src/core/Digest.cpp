#include "core/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace core {
namespace {

/// Digests are also taken on background queues that may still run while the process exits
/// (cache writes): OpenSSL must not tear its state down in an exit handler under them.
void keepOpenSslAliveUntilExit()
{
    static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    (void)initialised;
}

std::vector<std::uint8_t> digest(const EVP_MD* algorithm, std::string_view text)
{
    keepOpenSslAliveUntilExit();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(EVP_MD_get_size(algorithm)));
    unsigned int length = 0;
    // One-shot digests cannot fail for in-memory input short of allocation failure.
    if (EVP_Digest(text.data(), text.size(), out.data(), &length, algorithm, nullptr) != 1)
        throw std::runtime_error("EVP_Digest failed");
    out.resize(length);
    return out;
}

} // namespace

std::string hexString(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::vector<std::uint8_t> md5(std::string_view text)
{
    return digest(EVP_md5(), text);
}

std::vector<std::uint8_t> sha256(std::string_view text)
{
    return digest(EVP_sha256(), text);
}

std::string md5Hex(std::string_view text)
{
    return hexString(md5(text));
}

std::string sha256Hex(std::string_view text)
{
    return hexString(sha256(text));
}

} // namespace core
