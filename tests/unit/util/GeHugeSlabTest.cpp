#include "util/GeHugeSlab.h"
#include "util/GeFreshStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The VmFlags of the mapping that holds the address, from /proc/self/smaps.
std::string FlagsOfMappingAt(const void* address) {
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t low = 0;
        uintptr_t high = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> low >> dash >> high && dash == '-') {
            inside = low <= at && at < high;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

bool Unlimited(int resource) {
    rlimit limit{};
    return getrlimit(resource, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

TEST(GeHugeSlab, HeapBlocksLieInARangeAdvisedForHugePages) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer keeps its own heap";
#endif
    if (!Unlimited(RLIMIT_AS) || !Unlimited(RLIMIT_DATA))
        GTEST_SKIP() << "no reserve is taken under a memory limit";
    // A kernel without transparent huge pages refuses the advice.
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    GeAdviseHeapHugePages();
    // Small enough to come from the heap and not a mapping of its own; its
    // end lies past what the heap held before.
    constexpr size_t kBytes = size_t(4) << 20;
    char* block = static_cast<char*>(malloc(kBytes));
    ASSERT_NE(block, nullptr);
    std::string flags = FlagsOfMappingAt(block + kBytes - 1);
    free(block);
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

TEST(GeHugeSlab, FreshStacksLieInAMappingAdvisedForHugePages) {
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
        GTEST_SKIP() << "the kernel has no transparent huge pages";
    // A size that is no multiple of a huge page: the stack is as large as
    // asked, no larger.
    constexpr size_t kStack = (size_t(3) << 20) + 4096;
    std::string flags;
    bool lowForAll = false;
    bool lowForLess = true;
    auto probe = [&] {
        volatile char here = 0;
        flags = FlagsOfMappingAt(const_cast<char*>(&here));
        lowForAll = GeStackRoomBelow(kStack);
        lowForLess = GeStackRoomBelow(kStack - 64 * 1024);
    };
    ASSERT_TRUE(GeRunOnFreshStack(probe, kStack));
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    EXPECT_TRUE(lowForAll);
    EXPECT_FALSE(lowForLess);
}

} // namespace
