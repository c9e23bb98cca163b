// A set of layers (0-31) as a bit mask; authored as a list of layer names or
// a number.
#pragma once

#include <cstdint>

namespace engine {

struct LayerMask {
    int value = 0;

    constexpr bool Contains(int layer) const { return (value & (1 << (layer & 31))) != 0; }
    static constexpr LayerMask Everything() { return {-1}; }
    static constexpr LayerMask Nothing() { return {0}; }
    constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace engine
