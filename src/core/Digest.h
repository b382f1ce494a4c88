#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// Lower-case hexadecimal text of `bytes`, two digits per byte, no separator.
std::string hexString(std::span<const std::uint8_t> bytes);

/// The MD5 digest of `text`'s bytes. Names cache and sandbox files; not for security.
std::vector<std::uint8_t> md5(std::string_view text);
/// The SHA-256 digest of `text`'s bytes.
std::vector<std::uint8_t> sha256(std::string_view text);

/// `hexString(md5(text))`, the form every file name built from a digest uses.
std::string md5Hex(std::string_view text);
/// `hexString(sha256(text))`.
std::string sha256Hex(std::string_view text);

} // namespace core
