#include "Platform/ATSPI/ElementTable.hpp"

#include <gtest/gtest.h>

namespace accessibility {
namespace {

// Objects that count how many of them are still held.
struct Objects {
    int alive = 0;
    std::shared_ptr<void> make() {
        ++alive;
        return std::shared_ptr<void>(new int(0), [this](void* object) {
            delete static_cast<int*>(object);
            --alive;
        });
    }
};

TEST(ElementTable, TheSameObjectKeepsItsIdAndIsHeldOnce) {
    Objects objects;
    ElementTable table(8);
    auto first = objects.make();
    const uint64_t id = table.add(first);
    EXPECT_GE(id, ElementTable::firstId);
    EXPECT_EQ(table.add(first), id);
    EXPECT_NE(table.add(objects.make()), id);
    EXPECT_EQ(table.find(id), first.get());
    EXPECT_EQ(table.size(), 2u);
    first.reset();
    EXPECT_EQ(objects.alive, 2);  // the table still holds both
    table.clear();
    EXPECT_EQ(objects.alive, 0);
    EXPECT_EQ(table.find(id), nullptr);
}

TEST(ElementTable, PastItsCapacityTheLeastRecentlyUsedGoes) {
    Objects objects;
    ElementTable table(2);
    const uint64_t a = table.add(objects.make());
    const uint64_t b = table.add(objects.make());
    ASSERT_NE(table.find(a), nullptr);  // a is now used more recently than b
    const uint64_t c = table.add(objects.make());
    EXPECT_EQ(table.find(b), nullptr);
    EXPECT_NE(table.find(a), nullptr);
    EXPECT_NE(table.find(c), nullptr);
    EXPECT_EQ(objects.alive, 2);
    // An id let go is never given again, so an old element cannot name a new object.
    const uint64_t d = table.add(objects.make());
    EXPECT_NE(d, b);
    EXPECT_GT(d, c);
}

}  // namespace
}  // namespace accessibility
