/*
 * Creates, reads, writes and hashes 128-bit identities. Random ones draw sixteen bytes from a
 * per-thread block that is refilled from the kernel once used up, then have their version and
 * variant bits fixed. Parsing and printing share one layout of dashes and digit pairs, so printed
 * text parses back to the same bytes.
 */
#include "core/Uuid.h"

#include "core/detail/HexDigit.h"
#include "core/detail/UuidEntropy.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace core {
namespace {

constexpr bool isDashPosition(std::size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

using detail::hexValue;

} // namespace

namespace detail {

std::array<std::uint8_t, 16> UuidEntropy::next()
{
    // The offset starts at the block's size, so the first call fills it. After sixteen identities
    // it is 256 again, and 256 + 16 > 256 triggers the next refill.
    if (m_used + 16 > m_block.size())
        refill();
    std::array<std::uint8_t, 16> bytes;
    std::copy_n(m_block.begin() + static_cast<std::ptrdiff_t>(m_used), bytes.size(), bytes.begin());
    m_used += bytes.size();
    return bytes;
}

void UuidEntropy::refill()
{
    std::size_t filled = 0;
    // A call may deliver fewer bytes than asked or be interrupted, so filling resumes from what
    // has already arrived.
    while (filled < m_block.size()) {
        const ssize_t got = ::getrandom(m_block.data() + filled, m_block.size() - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Kernels without getrandom (before 3.17): the device reads /dev/urandom instead.
        std::random_device device;
        for (; filled < m_block.size(); ++filled)
            m_block[filled] = static_cast<std::uint8_t>(device());
    }
    m_used = 0;
}

} // namespace detail

Uuid Uuid::random()
{
    thread_local detail::UuidEntropy entropy;
    Uuid uuid;
    uuid.m_bytes = entropy.next();
    // Only the top four bits are replaced: 0xFF becomes 0x4F.
    uuid.m_bytes[6] = static_cast<std::uint8_t>((uuid.m_bytes[6] & 0x0F) | 0x40); // version 4
    uuid.m_bytes[8] = static_cast<std::uint8_t>((uuid.m_bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < 36;) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        // Reading one character ahead stays in bounds: every group has an even number of digits,
        // so pairs never straddle a dash and the last one starts at 34.
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.m_bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::toString() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Counted in bytes, not characters: the dash before byte 4 lands at text position 8, the
        // one before byte 6 at 13.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(kDigits[m_bytes[i] >> 4]);
        text.push_back(kDigits[m_bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace core

std::size_t std::hash<core::Uuid>::operator()(const core::Uuid& uuid) const noexcept
{
    std::size_t value = 0;
    for (const std::uint8_t byte : uuid.bytes())
        value = value * 131 + byte;
    return value;
}
