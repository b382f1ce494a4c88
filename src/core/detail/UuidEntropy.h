#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace core::detail {

/// Random bytes for identities, taken straight from the kernel's entropy pool a block at a time
/// (one system call per sixteen identities). Every identity is thus as unpredictable as the
/// kernel's generator, and no two threads or processes can share a sequence, as they could with
/// a generator seeded from a single 32-bit value (likely among some 77000 of them).
///
/// One per thread; not shareable between threads.
class UuidEntropy {
public:
    std::array<std::uint8_t, 16> next();

private:
    void refill();

    std::array<std::uint8_t, 256> m_block{};
    std::size_t m_used = m_block.size();
};

} // namespace core::detail
