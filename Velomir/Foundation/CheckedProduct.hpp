#pragma once
// The product of sizes read from outside (model metadata, configurations, shapes), or none when
// it leaves the range of the integer type: callers refuse the input instead of wrapping.
#include <concepts>
#include <initializer_list>
#include <optional>

namespace velomir {

template <std::integral Integer>
std::optional<Integer> checkedProduct(std::initializer_list<Integer> factors) {
    Integer product = 1;
    for (const Integer factor : factors)
        if (__builtin_mul_overflow(product, factor, &product)) return std::nullopt;
    return product;
}

}  // namespace velomir
