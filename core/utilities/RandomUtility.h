// Seeded and unseeded random draws, shuffles and picks without duplicates on
// the engine's one global generator. Every operation takes its draws in a
// fixed order, so a seed reproduces the same result on every device (stored
// level orders depend on it).
#pragma once

#include <bit>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "engine/math/Random.h"
#include "engine/math/Vector.h"

namespace core {

class RandomUtility {
public:
    // One value in [0, 1] for this seed; the global sequence is left as it was.
    static float RandomValue(float seed);
    static float RandomValue(float seed, float min, float max);
    // Returns the current state, then seeds the generator from `seed`.
    static engine::Random::State SetRandomSeed(float seed);
    static void RestoreRandomState(engine::Random::State state) { engine::Random::SetState(state); }
    // The IEEE 754 single-precision bits of `value` read as a signed integer.
    static int32_t BijectiveFloatToInt(float value) { return std::bit_cast<int32_t>(value); }

    static engine::Vector2 RandomValueOnCircle();
    static engine::Vector2 RandomValueOnArc(float arcMiddleAngle, float arcHalfAmplitudeAngle);
    static engine::Vector3 RandomValueOnCone(engine::Vector3 axis, float angle);

    template <class T>
    static void Shuffle(std::vector<T>& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = engine::Random::Range(0, n);
            --n;
            std::swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n)]);
        }
    }

    template <class T>
    static void ShuffleAndRepeatIfIndexOutOfRange(std::vector<T>& list, int& index) {
        if (index < 0 || index >= static_cast<int>(list.size())) {
            Shuffle(list);
            index = 0;
        }
    }

    template <class T>
    static T NextShuffled(std::vector<T>& list, int& index) {
        if (list.empty())
            return T{};
        ShuffleAndRepeatIfIndexOutOfRange(list, index);
        T taken = list[static_cast<std::size_t>(index)];
        ++index;
        ShuffleAndRepeatIfIndexOutOfRange(list, index);
        return taken;
    }

    template <class T>
    static T GetRandomElement(const std::vector<T>& list, int& randomIndex) {
        if (list.empty()) {
            randomIndex = 0;
            return T{};
        }
        randomIndex = engine::Random::Range(0, static_cast<int>(list.size()));
        return list[static_cast<std::size_t>(randomIndex)];
    }
    template <class T>
    static T GetRandomElement(const std::vector<T>& list) {
        int ignored = 0;
        return GetRandomElement(list, ignored);
    }
    template <class T>
    static T GetRandomElement(const std::vector<T>& list, const std::set<int>& indicesToIgnore,
                              int& randomIndex) {
        if (list.empty()) {
            randomIndex = 0;
            return T{};
        }
        std::vector<int> available =
            CreateAvailableIndices(static_cast<int>(list.size()), indicesToIgnore);
        if (available.empty()) {
            randomIndex = 0;
        } else {
            int position = 0;
            randomIndex = GetRandomElement(available, position);
        }
        return list[static_cast<std::size_t>(randomIndex)];
    }

    static std::vector<int> CreateAvailableIndices(int count);
    static std::vector<int> CreateAvailableIndices(int count, const std::set<int>& indicesToIgnore);
    // Draws one position as GetRandomElement does, removes it, returns its value.
    static int SelectAndExtractRandomIndex(std::vector<int>& availableIndices);

    template <class T>
    static void CopyRandomElementsWithoutDuplicate(const std::vector<T>& source,
                                                   std::vector<T>& destination, int count) {
        count = std::min(count, static_cast<int>(source.size()));
        if (count <= 0)
            return;
        std::vector<int> available = CreateAvailableIndices(static_cast<int>(source.size()));
        for (int i = 0; i < count; ++i) {
            destination.push_back(
                source[static_cast<std::size_t>(SelectAndExtractRandomIndex(available))]);
        }
    }

    static void AddRandomIndicesWithoutDuplicate(std::vector<int>& destination, int count,
                                                 int maxValue);
};

}  // namespace core
