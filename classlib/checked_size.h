// Sizes made from counts and lengths that come from outside (a stored
// capture, a file, a caller). size_t is 32 bits wide in this module, so a
// product of two plausible counts can wrap to a small block that the loop
// after it overruns. Each helper refuses a negative operand and a result
// that does not fit by throwing std::bad_array_new_length, the standard's
// exception for an array size that cannot be had; it is a std::bad_alloc,
// so every caller that already copes with too little memory copes with it.
#pragma once

#include <cstddef>
#include <limits>
#include <type_traits>

[[noreturn]] void ThrowSizeOverflow();

namespace checked_size_detail {

template <typename T>
constexpr bool IsNegative(T value)
{
    static_assert(std::is_integral_v<T>, "sizes are integers");
    if constexpr (std::is_signed_v<T>) return value < 0;
    else return false;
}

}  // namespace checked_size_detail

template <typename A, typename B>
size_t CheckedAdd(A a, B b)
{
    size_t sum;
    if (checked_size_detail::IsNegative(a) || checked_size_detail::IsNegative(b) || __builtin_add_overflow(a, b, &sum))
        ThrowSizeOverflow();
    return sum;
}

template <typename A, typename B>
size_t CheckedMultiply(A a, B b)
{
    size_t product;
    if (checked_size_detail::IsNegative(a) || checked_size_detail::IsNegative(b) ||
        __builtin_mul_overflow(a, b, &product))
        ThrowSizeOverflow();
    return product;
}

// A size as the int the string and array classes count in: 0 to INT_MAX.
template <typename T>
int CheckedToInt(T value)
{
    int result;
    if (checked_size_detail::IsNegative(value) || __builtin_add_overflow(value, 0, &result)) ThrowSizeOverflow();
    return result;
}
