// Seeded draws, shuffles, picks and the shuffled index mapping.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/utilities/RandomUtility.h"
#include "core/utilities/ShuffledIntMapping.h"
#include "engine/scene/TestWorld.h"

namespace core {
namespace {

using engine::Random;

// The global engine::Random sequence is the state these tests share. Those that compare draws seed
// it first; the pick and NextShuffled tests leave it unseeded, so they sort results or check
// outcomes that chance cannot change.
class RandomUtilityTest : public ::testing::Test {
protected:
    engine::TestWorld world;
};

TEST_F(RandomUtilityTest, SeededValueLeavesTheGlobalSequenceUntouched) {
    Random::InitState(5);
    // Peeks at the next global value and puts the state back, so the check after the seeded draws
    // can tell whether they moved the sequence.
    float expectedNext = [] {
        Random::State s = Random::GetState();
        float v = Random::value();
        Random::SetState(s);
        return v;
    }();
    float a = RandomUtility::RandomValue(3.25f);
    float b = RandomUtility::RandomValue(3.25f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, RandomUtility::RandomValue(3.5f));
    EXPECT_EQ(Random::value(), expectedNext);
    float ranged = RandomUtility::RandomValue(3.25f, 10.0f, 20.0f);
    EXPECT_GE(ranged, 10.0f);
    EXPECT_LE(ranged, 20.0f);
    // The conversion keeps the float's IEEE 754 bits rather than rounding, so 1.0 and nearby
    // fractions give different seeds. -2.0 sets the sign bit, hence the cast to a signed value.
    EXPECT_EQ(RandomUtility::BijectiveFloatToInt(1.0f), 0x3F800000);
    EXPECT_EQ(RandomUtility::BijectiveFloatToInt(-2.0f), static_cast<int32_t>(0xC0000000));
}

TEST_F(RandomUtilityTest, SetRandomSeedReturnsTheStateToRestore) {
    Random::InitState(9);
    Random::State before = Random::GetState();
    Random::State saved = RandomUtility::SetRandomSeed(1.0f);
    EXPECT_EQ(saved, before);
    // Seeding by hand with the float's bits must give the same state as SetRandomSeed. The second
    // call's return value is dropped, since saved already holds the state to restore.
    Random::InitState(RandomUtility::BijectiveFloatToInt(1.0f));
    Random::State seeded = Random::GetState();
    RandomUtility::SetRandomSeed(1.0f);
    EXPECT_EQ(Random::GetState(), seeded);
    RandomUtility::RestoreRandomState(saved);
    EXPECT_EQ(Random::GetState(), before);
}

TEST_F(RandomUtilityTest, ShuffleTakesOneDrawPerStepInOrder) {
    std::vector<int> list = {0, 1, 2, 3, 4};
    Random::InitState(77);
    std::vector<int> expected = list;
    // Shuffling runs from the back: with n = 5 the draw is 0..4, then n drops to 4 and names the
    // last slot to swap. Five elements take four draws, and a different number or order of draws
    // would break the comparison.
    for (int n = 5; n > 1;) {
        int k = Random::Range(0, n);
        --n;
        std::swap(expected[k], expected[n]);
    }
    Random::InitState(77);
    RandomUtility::Shuffle(list);
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(
        std::is_permutation(list.begin(), list.end(), std::vector<int>{0, 1, 2, 3, 4}.begin()));
}

TEST_F(RandomUtilityTest, PicksOnEmptyListsGiveDefaultsAndPicksWithoutDuplicatesStayDistinct) {
    std::vector<int> empty;
    int index = 5;
    // An empty list yields the element type's default and also overwrites the old index 5 with 0.
    EXPECT_EQ(RandomUtility::GetRandomElement(empty, index), 0);
    EXPECT_EQ(index, 0);
    std::vector<int> three = {7, 8, 9};
    // With no index left to pick, the result falls back to the first element.
    EXPECT_EQ(RandomUtility::GetRandomElement(three, {0, 1, 2}, index), 7);  // all ignored
    EXPECT_EQ(index, 0);
    EXPECT_EQ(RandomUtility::GetRandomElement(three, {0, 2}, index), 8);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(RandomUtility::CreateAvailableIndices(5, {1, 3}), (std::vector<int>{0, 2, 4}));

    std::vector<int> picked;
    // Asking for 10 of three elements is capped at the list's size, so each comes out once.
    RandomUtility::CopyRandomElementsWithoutDuplicate(three, picked, 10);
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, three);
    std::vector<int> indices;
    // Here 10 is the number wanted and 4 the size of the range, so the result is 0..3.
    RandomUtility::AddRandomIndicesWithoutDuplicate(indices, 10, 4);
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3}));
    std::vector<int> none;
    RandomUtility::CopyRandomElementsWithoutDuplicate(three, none, 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(RandomUtilityTest, NextShuffledWalksEveryElementThenReshuffles) {
    // Starting from -1 marks a walk that has not begun; the function advances index itself, so the
    // caller must keep it between calls.
    std::vector<int> list = {1, 2, 3};
    int index = -1;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i)
        seen.push_back(RandomUtility::NextShuffled(list, index));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(index, 0);  // exhausted, so reshuffled at once
    std::vector<int> empty;
    EXPECT_EQ(RandomUtility::NextShuffled(empty, index), 0);
}

TEST_F(RandomUtilityTest, ShuffledMappingLoopsAndLooksUp) {
    Random::InitState(123);
    UniRandom::ShuffledIntMapping m(3, {0, 1, 2});
    // An ASSERT, because the reads below index into the vector.
    ASSERT_EQ(m.shuffledInts.size(), 7u);
    EXPECT_NE(m.shuffledInts[2], m.shuffledInts[3]);
    EXPECT_NE(m.shuffledInts[4], m.shuffledInts[5]);
    EXPECT_EQ(m.GetMappedIndex(1, 2), 1);
    EXPECT_EQ(m.GetMappedIndex(2 + 9, 2), m.shuffledInts[2]);
    // The same seed and arguments must rebuild the same mapping.
    Random::InitState(123);
    EXPECT_EQ(UniRandom::ShuffledIntMapping(3, {0, 1, 2}).shuffledInts, m.shuffledInts);

    // A single value cannot avoid repeating itself, so equal neighbours are accepted here.
    UniRandom::ShuffledIntMapping single(3, {4});
    EXPECT_EQ(single.shuffledInts, (std::vector<int>{4, 4}));
    UniRandom::ShuffledIntMapping none(0, {1, 2});
    EXPECT_TRUE(none.shuffledInts.empty());
    // With nothing to map through, the index comes back unchanged.
    EXPECT_EQ(none.GetMappedIndex(5, 0), 5);
}

}  // namespace
}  // namespace core
