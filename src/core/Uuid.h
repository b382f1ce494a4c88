#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// A 128-bit identity (random, version 4) for masks and shapes. Its text is the standard
/// 36-character form, 8-4-4-4-12 hexadecimal digits, written in upper case.
class Uuid {
public:
    /// A new random identity.
    static Uuid random();
    /// Reads the 36-character form in either case; anything else gives nothing.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace core

template <>
struct std::hash<core::Uuid> {
    std::size_t operator()(const core::Uuid& uuid) const noexcept;
};
