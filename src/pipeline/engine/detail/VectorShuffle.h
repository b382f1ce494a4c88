#pragma once

// `shuffleLanes` picks lanes of GNU vectors by a mask vector, as gcc's `__builtin_shuffle`: with
// two sources, mask values 0 … n − 1 pick from the first and n … 2n − 1 from the second; with
// one, values pick from it. Mask values wrap as gcc's do. Clang has no such builtin (its
// `__builtin_shufflevector` wants lane numbers as constants, not a mask vector), so there each
// lane is picked in a loop. Always inlined, so the callers' target attributes apply.

namespace pipeline::detail {

#if defined(__clang__)

template <class Vector, class Mask>
[[gnu::always_inline]] inline Vector shuffleLanes(Vector first, Vector second, Mask mask)
{
    constexpr int lanes = sizeof(Vector) / sizeof(first[0]);
    Vector result;
    for (int i = 0; i < lanes; ++i) {
        const int pick = mask[i] & (2 * lanes - 1);
        result[i] = pick < lanes ? first[pick] : second[pick - lanes];
    }
    return result;
}

template <class Vector, class Mask>
[[gnu::always_inline]] inline Vector shuffleLanes(Vector source, Mask mask)
{
    constexpr int lanes = sizeof(Vector) / sizeof(source[0]);
    Vector result;
    for (int i = 0; i < lanes; ++i)
        result[i] = source[mask[i] & (lanes - 1)];
    return result;
}

#else

template <class Vector, class Mask>
[[gnu::always_inline]] inline Vector shuffleLanes(Vector first, Vector second, Mask mask)
{
    return __builtin_shuffle(first, second, mask);
}

template <class Vector, class Mask>
[[gnu::always_inline]] inline Vector shuffleLanes(Vector source, Mask mask)
{
    return __builtin_shuffle(source, mask);
}

#endif

} // namespace pipeline::detail
