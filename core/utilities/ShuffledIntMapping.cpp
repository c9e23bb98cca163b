// Building and reading the shuffled index mapping.
#include "core/utilities/ShuffledIntMapping.h"

#include <algorithm>

#include "core/utilities/RandomUtility.h"

namespace UniRandom {

// Joins shuffled copies of the indices into one list, leaving the last value of a loop out of the
// next, and reads that list with wrap-around.
ShuffledIntMapping::ShuffledIntMapping(int loopCount, const std::vector<int>& indices) {
    if (loopCount <= 0)
        return;
    std::vector<int> loop = indices;
    core::RandomUtility::Shuffle(loop);
    shuffledInts.insert(shuffledInts.end(), loop.begin(), loop.end());
    int previousLast = loop.empty() ? 0 : loop.back();
    for (int i = 1; i < loopCount; ++i) {
        loop = indices;
        // The value is missing from the whole next loop, not just its start, so four indices over
        // three loops give 4 + 3 + 3 = 10 entries.
        auto it = std::find(loop.begin(), loop.end(), previousLast);
        if (it != loop.end())
            loop.erase(it);
        core::RandomUtility::Shuffle(loop);
        shuffledInts.insert(shuffledInts.end(), loop.begin(), loop.end());
        previousLast = loop.empty() ? 0 : loop.back();
    }
}

int ShuffledIntMapping::GetMappedIndex(int index, int offset) const {
    int position = index - offset;
    // Indices before the offset map to themselves. With offset 5 and 10 entries, index 3 returns 3
    // and index 17 reads entry 2.
    if (position < 0 || shuffledInts.empty())
        return index;
    return shuffledInts[static_cast<std::size_t>(position) % shuffledInts.size()];
}

}  // namespace UniRandom
