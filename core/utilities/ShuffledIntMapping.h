// A reproducible shuffled mapping of indices: several shuffled loops of the
// same values, concatenated so that no value follows itself where one loop
// ends and the next begins. Users build it when their settings are authored,
// seeding the generator first, and store it with those settings.
//
// A mapping built with no loops keeps no list; it behaves exactly like one
// with an empty list (every look-up returns its index), so both are stored as
// an empty list.
#pragma once

#include <vector>

namespace UniRandom {

class ShuffledIntMapping {
public:
    std::vector<int> shuffledInts;

    ShuffledIntMapping() = default;
    ShuffledIntMapping(int loopCount, const std::vector<int>& indices);

    int GetMappedIndex(int index, int offset) const;
    void Clear() { shuffledInts.clear(); }

    template <class V>
    void Fields(V& v) {
        v("shuffledInts", shuffledInts);
    }
};

}  // namespace UniRandom
