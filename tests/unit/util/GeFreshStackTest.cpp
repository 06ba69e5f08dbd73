#include "util/GeFreshStack.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Recurses until the stack has less than `reserve` left; returns the depth.
int DepthUntilLow(size_t reserve, int depth) {
    volatile char frame[1024];
    frame[0] = 0;
    if (GeStackRoomBelow(reserve))
        return depth;
    int reached = DepthUntilLow(reserve, depth + 1);
    // Reading the frame after the call keeps each level's frame alive.
    return reached + frame[0];
}

TEST(GeFreshStack, RoomIsMeasuredOnTheRunningStack) {
    constexpr size_t kStack = size_t(1) << 20;
    bool lowForMore = false;
    bool lowForLittle = true;
    int depth = 0;
    auto probe = [&] {
        lowForMore = GeStackRoomBelow(2 * kStack);
        lowForLittle = GeStackRoomBelow(kStack / 8);
        depth = DepthUntilLow(kStack / 2, 0);
    };
    ASSERT_TRUE(GeRunOnFreshStack(probe, kStack));
    EXPECT_TRUE(lowForMore);
    EXPECT_FALSE(lowForLittle);
    // About half of the stack went to frames of a little over 1 KB each.
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, 512);
    // Back on the calling thread the fresh stack's bounds no longer apply.
    EXPECT_FALSE(GeStackRoomBelow(kStack / 8));
}

TEST(GeFreshStack, WhatTheCallThrowsIsThrownToTheCaller) {
    auto call = [] { throw std::runtime_error("deep"); };
    EXPECT_THROW(GeRunOnFreshStack(call, size_t(1) << 20), std::runtime_error);
}

} // namespace
