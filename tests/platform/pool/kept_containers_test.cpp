/*
 * Checks a queue and an ordered map that hold on to their storage, so that steady use stops
 * allocating. Each test first compares contents and order with known results. It then warms a
 * second container to its peak size, starts an allocation counter and repeats the same load,
 * expecting a count of zero. The warm-up has to reach the largest size of the measured rounds, or
 * growth would be counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pool/KeptMap.h"
#include "platform/pool/KeptQueue.h"
#include "platform/ui/AllocationCounter.h"

using namespace terminus;

namespace {

TEST(KeptQueue, FirstInFirstOutAcrossRefillsAndWithoutAllocatingOnceWarm) {
    KeptQueue<std::string> q;
    std::vector<std::string> out;
    // Pushes and pops interleaved so the front moves while the storage is full.
    auto cycle = [&](int base) {
        // Each cycle adds six and takes four. The first leaves items 4 and 5, the second then
        // takes 4 to 7 and leaves 8 to 11.
        for (int i = 0; i < 6; ++i) q.PushBack("item number " + std::to_string(base + i) + " with a long name");
        for (int i = 0; i < 4; ++i) out.push_back(q.PopFront());
    };
    cycle(0);
    cycle(6);
    EXPECT_EQ(q.Size(), 4u);
    const std::vector<std::string> firstEight = {"item number 0 with a long name", "item number 1 with a long name",
                                                 "item number 2 with a long name", "item number 3 with a long name",
                                                 "item number 4 with a long name", "item number 5 with a long name",
                                                 "item number 6 with a long name", "item number 7 with a long name"};
    EXPECT_EQ(out, firstEight);
    while (!q.Empty()) out.push_back(q.PopFront());
    EXPECT_EQ(out.back(), "item number 11 with a long name");
    EXPECT_EQ(out.size(), 12u);

    KeptQueue<int> ints;
    // The rounds peak at 8, 11 and 14 entries and end with 3, 6 and 9. The measured rounds go from
    // 9 to 14 and back, so they never need more than the warm-up did.
    for (int round = 0; round < 3; ++round) { // warm: the storage reaches its most
        for (int i = 0; i < 8; ++i) ints.PushBack(i);
        for (int i = 0; i < 5; ++i) ints.PopFront();
    }
    const size_t before = ints.Size();
    uitest::AllocationCount allocations;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 5; ++i) ints.PushBack(round * 10 + i);
        for (int i = 0; i < 5; ++i) ints.PopFront();
    }
    // Read before the vector below is filled, because that vector allocates too.
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_EQ(ints.Size(), before);
    std::vector<int> left;
    while (!ints.Empty()) left.push_back(ints.PopFront());
    EXPECT_EQ(left, (std::vector<int>{481, 482, 483, 484, 490, 491, 492, 493, 494})) << "the nine pushed last, oldest first";
}

TEST(KeptMap, FindsAddsAndErasesInKeyOrderWithoutAllocatingOnceWarm) {
    KeptMap<int, std::string> m;
    // Inserted out of order, so the sorted walk below comes from the map itself.
    for (int k : {5, 1, 9, 3}) m[k] = "v" + std::to_string(k);
    std::vector<int> keys;
    for (auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5, 9}));
    ASSERT_NE(m.find(9), m.end());
    EXPECT_EQ(m.find(9)->second, "v9");
    EXPECT_EQ(m.find(4), m.end());
    m[3] += "!";
    EXPECT_EQ(m.find(3)->second, "v3!") << "an existing key is not added again";
    EXPECT_EQ(m.size(), 4u);
    // Erasing by key returns how many entries went: 1 the first time, 0 once the key is gone.
    EXPECT_EQ(m.erase(5), 1u);
    EXPECT_EQ(m.erase(5), 0u);
    m.erase(m.find(1));
    keys.clear();
    for (auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{3, 9}));

    KeptMap<const void*, int> byOwner;
    int owners[8];
    // Filling all eight keys and erasing them is the warm-up; the counted rounds use the same
    // eight.
    for (int& o : owners) byOwner[&o] = 1;
    for (int& o : owners) byOwner.erase(&o);
    uitest::AllocationCount allocations;
    for (int round = 0; round < 20; ++round) {
        for (int& o : owners) byOwner[&o] = round;
        for (int& o : owners) byOwner.erase(&o);
    }
    EXPECT_EQ(allocations.Count(), 0u);
    EXPECT_TRUE(byOwner.empty());
}

} // namespace
