// Non-template random helpers.
#include "core/utilities/RandomUtility.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Quaternion.h"

namespace core {

using engine::Random;

// Draws seeded values, points on circles, arcs and cones, and index picks without repeats, all
// from one shared generator. The seeded RandomValue calls save its state, seed, draw and put the
// state back, so other draws are not disturbed; the unseeded draws advance the shared sequence.
// Index picks work on a list of free indices that shrinks as values are taken.
float RandomUtility::RandomValue(float seed) {
    Random::State saved = Random::GetState();
    Random::InitState(BijectiveFloatToInt(seed));
    float v = Random::value();
    Random::SetState(saved);
    return v;
}

float RandomUtility::RandomValue(float seed, float min, float max) {
    Random::State saved = Random::GetState();
    Random::InitState(BijectiveFloatToInt(seed));
    float v = Random::Range(min, max);
    Random::SetState(saved);
    return v;
}

// The new seed stays in force until the caller hands the returned state to RestoreRandomState;
// dropping that state loses the earlier sequence.
Random::State RandomUtility::SetRandomSeed(float seed) {
    Random::State saved = Random::GetState();
    Random::InitState(BijectiveFloatToInt(seed));
    return saved;
}

engine::Vector2 RandomUtility::RandomValueOnCircle() {
    float angle = Random::Range(0.0f, 6.2831855f);
    return {std::cos(angle), std::sin(angle)};
}

engine::Vector2 RandomUtility::RandomValueOnArc(float arcMiddleAngle, float arcHalfAmplitudeAngle) {
    // A middle of 90 with a half amplitude of 30 draws between 60 and 120 degrees.
    float degrees = Random::Range(-arcHalfAmplitudeAngle, arcHalfAmplitudeAngle) + arcMiddleAngle;
    float radians = degrees * 0.017453292f;
    return {std::cos(radians), std::sin(radians)};
}

engine::Vector3 RandomUtility::RandomValueOnCone(engine::Vector3 axis, float angle) {
    // Drawn in separate statements because C++ does not fix the evaluation order of function
    // arguments, and swapping the draws would change the result for a seed.
    float a = Random::Range(-angle, angle);
    float b = Random::Range(0.0f, 360.0f);
    return engine::Quaternion::Euler(a, b, 0.0f) * axis;
}

std::vector<int> RandomUtility::CreateAvailableIndices(int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(i);
    return out;
}

std::vector<int> RandomUtility::CreateAvailableIndices(int count,
                                                       const std::set<int>& indicesToIgnore) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        if (!indicesToIgnore.contains(i))
            out.push_back(i);
    }
    return out;
}

int RandomUtility::SelectAndExtractRandomIndex(std::vector<int>& availableIndices) {
    int position = 0;
    int value = GetRandomElement(availableIndices, position);
    if (!availableIndices.empty()) {
        // Erasing keeps the remaining values in order. Filling the gap with the last value instead
        // would change what later draws return for the same seed.
        availableIndices.erase(availableIndices.begin() + position);
    }
    return value;
}

void RandomUtility::AddRandomIndicesWithoutDuplicate(std::vector<int>& destination, int count,
                                                     int maxValue) {
    // Asking for 5 with a maxValue of 3 adds 3. Uniqueness holds among the values added here;
    // those already in destination are not compared.
    int n = std::min(count, maxValue);
    std::vector<int> available = CreateAvailableIndices(maxValue);
    for (int i = 0; i < n; ++i)
        destination.push_back(SelectAndExtractRandomIndex(available));
}

}  // namespace core
