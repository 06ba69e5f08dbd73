/*
 * Checks that copying an empty handle gives another empty one, while copying a full handle shares
 * its object and raises the count until the copy is destroyed.
 */
#include "util/GeRcObject.h"

#include <gtest/gtest.h>

namespace {

struct Shared : GeRcObjectShare {};

TEST(GeRcRef, CopiesOfEmptyAndFullHandles) {
    GeRcRef<Shared> empty;
    GeRcRef<Shared> emptyCopy(empty);
    EXPECT_TRUE(empty.IsNull());
    EXPECT_TRUE(emptyCopy.IsNull());

    GeRcRef<Shared> one(new Shared);
    EXPECT_FALSE(one.IsNull());
    EXPECT_EQ(one->RefCount(), 1);
    {
        GeRcRef<Shared> two(one);
        EXPECT_EQ(two.Get(), one.Get());
        EXPECT_EQ(one->RefCount(), 2);
    }
    EXPECT_EQ(one->RefCount(), 1);
}

} // namespace
