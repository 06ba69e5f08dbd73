#include "util/GeTracer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Figures the tracer reads, set by the tests.
double gClock = 0.0;
double gCpu = 0.0;
GeMemoryStats gHeap;

double FakeClock() {
    return gClock;
}
double FakeCpu() {
    return gCpu;
}
void FakeHeap(GeMemoryStats& stats) {
    stats += gHeap;
}

const GeTracerSources kFake = {FakeClock, FakeCpu, FakeHeap};

const char* const kVariables[] = {
    "GE_TRACER",        "GE_TRACER_TRACE",          "GE_TRACER_TIMING",
    "GE_TRACER_MEMORY", "GE_TRACER_MEMORY_BUCKETS", "GE_TRACER_NO_COLLECT"};

class GeTracerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearEnvironment();
        gClock = gCpu = 0.0;
        gHeap = GeMemoryStats();
        GeTracerResetForTests(&kFake);
        saved_ = std::cerr.rdbuf(captured_.rdbuf());
    }
    void TearDown() override {
        std::cerr.rdbuf(saved_);
        ClearEnvironment();
        GeTracerResetForTests();
    }

    static void ClearEnvironment() {
        for (const char* name : kVariables)
            unsetenv(name);
    }
    static void Env(std::initializer_list<const char*> names) {
        for (const char* name : names)
            setenv(name, "", 1);
    }

    // Opens a scope at the given time with the given bytes in use.
    static GeTracerScope* Open(const char* name, bool collect, double time, int64_t heap) {
        gClock = time;
        gHeap[0] = heap;
        return NewTracerScope(name, collect ? 1 : 0);
    }
    static void Close(GeTracerScope* scope, double time, int64_t heap) {
        gClock = time;
        gHeap[0] = heap;
        DeleteTracerScope(scope);
    }

    // One function's scopes in the back end: two collecting scopes, nested.
    static void Function(double start, int64_t heap) {
        GeTracerScope* f =
            Open("Function Codegeneration and Lowlevel Optimization", true, start, heap);
        GeTracerScope* g = Open("Function Codegeneration", true, start + 0.001, heap);
        Close(g, start + 0.004, heap + 30);
        Close(f, start + 0.010, heap + 100);
    }

    // A small compilation: setup, a parser that opens two files, two functions.
    static void Compilation() {
        GeTracerScope* c = Open("Compilation", false, 0.0, 1000);
        GeTracerScope* s = Open("Setup", false, 0.010, 1000);
        Close(s, 0.020, 1500);
        GeTracerScope* p = Open("Parser", false, 0.020, 1500);
        GeTracerScope* f = Open("open_source_file", true, 0.021, 1500);
        Close(f, 0.023, 1600);
        f = Open("open_source_file", true, 0.030, 1600);
        Close(f, 0.034, 1650);
        Close(p, 0.100, 2000);
        GeTracerScope* b =
            Open("Functionwise CodeGeneration and Lowlevel optimization", false, 0.100, 2000);
        Function(0.110, 2000);
        Function(0.130, 2100);
        Close(b, 0.150, 2300);
        gCpu = 0.150;
        Close(c, 0.200, 2400);
    }

    std::string Output() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* saved_ = nullptr;
};

TEST_F(GeTracerTest, SilentWithoutEnvironment) {
    Compilation();
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(GeTracerTop, nullptr);
}

TEST_F(GeTracerTest, FullReportLayout) {
    Env({"GE_TRACER"});
    Compilation();
    const std::string in(22, ' '); // the time and memory columns of an entry line
    const std::string expected =
        "    Time      Memory   Level and Module\n" + in + " -> Compilation\n" + in +
        "  -> Setup\n"
        "   0.010         500    <- Setup\n" +
        in + "  -> Parser\n" + in + "    -> open_source_file\n" + in +
        "    -> open_source_file\n"
        "   0.006         150      <- [2] open_source_file\n"
        "   0.080         500    <- Parser\n"
        ".  0.074         350    Extra \n" +
        in + "  -> Functionwise CodeGeneration and Lowlevel optimization\n" + in +
        "    -> Function Codegeneration and Lowlevel Optimization\n" + in +
        "      -> Function Codegeneration\n" + in +
        "    -> Function Codegeneration and Lowlevel Optimization\n" + in +
        "      -> Function Codegeneration\n"
        "   0.006          60        <- [2] Function Codegeneration\n"
        "   0.020         200      <- [2] Function Codegeneration and Lowlevel Optimization\n"
        ".  0.014         140      Extra \n"
        "   0.050         300    <- Functionwise CodeGeneration and Lowlevel optimization\n"
        ".  0.030         100    Extra \n"
        "   0.200        1400   <- Compilation\n"
        ".  0.060         100   Extra \n"
        ".  0.050   Non-process time\n";
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(GeTracerTop, nullptr);
}

TEST_F(GeTracerTest, TimingAloneHasNoHeaderAndNoEntryLines) {
    Env({"GE_TRACER_TIMING"});
    Compilation();
    const std::string expected =
        "   0.010    <- Setup\n"
        "   0.006      <- [2] open_source_file\n"
        "   0.080    <- Parser\n"
        ".  0.074    Extra \n"
        "   0.006        <- [2] Function Codegeneration\n"
        "   0.020      <- [2] Function Codegeneration and Lowlevel Optimization\n"
        ".  0.014      Extra \n"
        "   0.050    <- Functionwise CodeGeneration and Lowlevel optimization\n"
        ".  0.030    Extra \n"
        "   0.200   <- Compilation\n"
        ".  0.060   Extra \n"
        ".  0.050   Non-process time\n";
    EXPECT_EQ(Output(), expected);
}

TEST_F(GeTracerTest, NoCollectMakesEveryScopeReportByItself) {
    Env({"GE_TRACER_TIMING", "GE_TRACER_NO_COLLECT"});
    Compilation();
    const std::string expected =
        "   0.010    <- Setup\n"
        "   0.002      <- open_source_file\n"
        "   0.004      <- open_source_file\n"
        "   0.080    <- Parser\n"
        ".  0.074    Extra \n"
        "   0.003        <- Function Codegeneration\n"
        "   0.010      <- Function Codegeneration and Lowlevel Optimization\n"
        ".  0.007      Extra \n"
        "   0.003        <- Function Codegeneration\n"
        "   0.010      <- Function Codegeneration and Lowlevel Optimization\n"
        ".  0.007      Extra \n"
        "   0.050    <- Functionwise CodeGeneration and Lowlevel optimization\n"
        ".  0.030    Extra \n"
        "   0.200   <- Compilation\n"
        ".  0.060   Extra \n"
        ".  0.050   Non-process time\n";
    EXPECT_EQ(Output(), expected);
    EXPECT_EQ(Output().find('['), std::string::npos);
}

TEST_F(GeTracerTest, TraceAloneShowsEntriesAndExitsOfReportingScopes) {
    Env({"GE_TRACER_TRACE"});
    GeTracerScope* c = Open("Compilation", false, 0, 0);
    GeTracerScope* p = Open("Parser", false, 0, 0);
    GeTracerScope* f = Open("open_source_file", true, 0, 0);
    Close(f, 0, 0);
    Close(p, 0, 0);
    Close(c, 0, 0);
    EXPECT_EQ(Output(), "Level and Module\n"
                        " -> Compilation\n"
                        "  -> Parser\n"
                        "    -> open_source_file\n"
                        "  <- Parser\n"
                        " <- Compilation\n");
}

TEST_F(GeTracerTest, HeaderIsWrittenOncePerProcess) {
    Env({"GE_TRACER_TRACE"});
    delete NewTracerScope("A", 0);
    delete NewTracerScope("B", 0);
    EXPECT_EQ(Output(), "Level and Module\n -> A\n <- A\n -> B\n <- B\n");
}

TEST_F(GeTracerTest, MemoryAloneWithBuckets) {
    Env({"GE_TRACER_MEMORY_BUCKETS"});
    gHeap[1] = 2; // blocks of 1 byte
    gHeap[9] = 1; // one large block
    GeTracerScope* c = NewTracerScope("Compilation", 0);
    GeTracerScope* p = NewTracerScope("Parser", 0);
    gHeap[0] = 300;
    gHeap[1] = 5;
    gHeap[8] = 1;
    delete p;
    gHeap[0] = 500;
    gHeap[9] = 3;
    delete c;
    EXPECT_EQ(Output(), "       300    <- Parser\n"
                        ".             1[3] 128[1]\n"
                        "       500   <- Compilation\n"
                        ".       200   Extra  1[3] 128[1] rest[2] ( rest[2])\n");
}

TEST_F(GeTracerTest, LevelZeroBelowTheThresholdStillReportsNonProcessTime) {
    Env({"GE_TRACER_TIMING"});
    GeTracerScope* c = Open("Compilation", false, 1.000, 0);
    GeTracerScope* s = Open("Setup", false, 1.000, 0);
    Close(s, 1.100, 0);
    gCpu = 0.500;
    Close(c, 1.104, 0); // own time 0.004
    EXPECT_EQ(Output(), "   0.100    <- Setup\n"
                        "   0.104   <- Compilation\n"
                        ". -0.396   Non-process time\n");
}

struct EnvCase {
    std::vector<const char*> set;
    bool trace, timing, memory, buckets, collect;
};

TEST_F(GeTracerTest, EnvironmentSwitches) {
    const EnvCase cases[] = {
        {{}, false, false, false, false, true},
        {{"GE_TRACER"}, true, true, true, false, true},
        {{"GE_TRACER_TRACE"}, true, false, false, false, true},
        {{"GE_TRACER_TIMING"}, false, true, false, false, true},
        {{"GE_TRACER_MEMORY"}, false, false, true, false, true},
        {{"GE_TRACER_MEMORY_BUCKETS"}, false, false, true, true, true},
        {{"GE_TRACER", "GE_TRACER_MEMORY_BUCKETS"}, true, true, true, true, true},
        {{"GE_TRACER_MEMORY_BUCKETS", "GE_TRACER_MEMORY"}, false, false, true, true, true},
        {{"GE_TRACER_NO_COLLECT"}, false, false, false, false, false},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(c.set.empty() ? "none" : c.set.front());
        ClearEnvironment();
        for (const char* name : c.set)
            setenv(name, "0", 1); // only the presence counts
        GeTracerResetForTests(&kFake);
        EXPECT_TRUE(GeTracerEnvPending);
        GeTracerScope* scope = NewTracerScope("Compilation", 0);
        EXPECT_FALSE(GeTracerEnvPending);
        EXPECT_EQ(GeTracerTrace, c.trace);
        EXPECT_EQ(GeTracerTiming, c.timing);
        EXPECT_EQ(GeTracerMemory, c.memory);
        EXPECT_EQ(GeTracerBuckets, c.buckets);
        EXPECT_EQ(GeTracerCollect, c.collect);
        DeleteTracerScope(scope);
    }
}

TEST_F(GeTracerTest, EnvironmentIsReadOnlyAtTheFirstScope) {
    delete NewTracerScope("First", 0);
    Env({"GE_TRACER"});
    delete NewTracerScope("Second", 0);
    EXPECT_FALSE(GeTracerTrace);
    EXPECT_EQ(Output(), "");
}

TEST_F(GeTracerTest, ScopesFormAStack) {
    DeleteTracerScope(nullptr);
    {
        GeTracerScope outer("outer", false);
        GeTracerScope* outerTop = GeTracerTop;
        EXPECT_EQ(outerTop, &outer);
        {
            GeTracerScope inner("inner", true);
            EXPECT_EQ(GeTracerTop, &inner);
        }
        EXPECT_EQ(GeTracerTop, &outer);
    }
    EXPECT_EQ(GeTracerTop, nullptr);
}

struct ExitCase {
    const char* name;
    bool timing, memory, buckets;
    int32_t count, level;
    bool hasChildren;
    double elapsed, childTime;
    bool withMemory, withChildMemory;
    const char* expected;
};

TEST_F(GeTracerTest, ExitLineLayout) {
    GeMemoryStats m;
    m[0] = 1234;
    m[1] = 1;
    m[5] = 4;
    GeMemoryStats cm;
    cm[0] = 1000;
    cm[5] = 1;
    gCpu = 0.25;
    const ExitCase cases[] = {
        {"plain", false, false, false, 0, 3, false, 0, 0, false, false, "      <- plain\n"},
        {"count", false, false, false, 7, 1, false, 0, 0, false, false, "  <- [7] count\n"},
        {"time", true, false, false, 0, 2, false, 1.5, 0, false, false, "   1.500      <- time\n"},
        {"own time at threshold", true, false, false, 0, 1, true, 0.5, 0.495, false, false,
         "   0.500    <- own time at threshold\n.  0.005    Extra \n"},
        {"own time below threshold", true, false, false, 0, 1, true, 0.4999, 0.495, false, false,
         "   0.500    <- own time below threshold\n"},
        {"no children", true, false, false, 0, 1, false, 2.0, 0, false, false,
         "   2.000    <- no children\n"},
        {"memory missing", false, true, false, 0, 1, false, 0, 0, false, false,
         "              <- memory missing\n"},
        {"memory", false, true, false, 0, 1, true, 0, 0, true, true,
         "      1234    <- memory\n.       234    Extra \n"},
        {"memory without children", false, true, false, 0, 1, false, 0, 0, true, true,
         "      1234    <- memory without children\n"},
        {"buckets", false, true, true, 2, 1, true, 0, 0, true, true,
         "      1234    <- [2] buckets\n.       234    Extra  1[1] 16[4] ( 1[1] 16[3])\n"},
        {"buckets only", true, true, true, 0, 1, false, 0.001, 0, true, false,
         "   0.001        1234    <- buckets only\n.                      1[1] 16[4]\n"},
        {"level zero", true, false, false, 0, 0, false, 1.0, 0, false, false,
         "   1.000   <- level zero\n.  0.750   Non-process time\n"},
        {"both", true, true, false, 0, 0, true, 1.0, 0.5, true, true,
         "   1.000        1234   <- both\n.  0.500         234   Extra \n"
         ".  0.750   Non-process time\n"},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        GeTracerTiming = c.timing;
        GeTracerMemory = c.memory;
        GeTracerBuckets = c.buckets;
        std::ostringstream os;
        GeTracerWriteExitLine(os, c.count, c.level, c.name, c.hasChildren, c.elapsed, c.childTime,
                              c.withMemory ? &m : nullptr, c.withChildMemory ? &cm : nullptr);
        EXPECT_EQ(os.str(), c.expected);
    }
}

TEST(GeMemoryStats, SizeClasses) {
    const struct {
        uint64_t size;
        int counter;
    } cases[] = {{0, 1},   {1, 1},   {2, 2},   {3, 2},   {4, 3},     {127, 7},
                 {128, 8}, {255, 8}, {256, 9}, {257, 9}, {100000, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        GeMemoryStats stats;
        stats.AddBlock(c.size);
        EXPECT_EQ(stats[0], static_cast<int64_t>(c.size));
        for (int k = 1; k < GeMemoryStats::kCounters; ++k)
            EXPECT_EQ(stats[k], k == c.counter ? 1 : 0) << k;
    }
}

TEST_F(GeTracerTest, BucketLabels) {
    GeTracerMemory = GeTracerBuckets = true;
    GeMemoryStats m;
    m.AddBlock(1);
    m.AddBlock(255);
    m.AddBlock(256);
    std::ostringstream os;
    GeTracerWriteExitLine(os, 0, 1, "x", false, 0, 0, &m, nullptr);
    EXPECT_EQ(os.str(), "       512    <- x\n.             1[1] 128[1] rest[1]\n");
}

TEST(GeTracerMerge, SumsByNameAndCountsMerges) {
    GeTracerList inner;
    GeTracerMerge(inner, "leaf", 0.5, nullptr, nullptr);
    GeTracerMerge(inner, "leaf", 0.25, nullptr, nullptr);
    GeTracerMerge(inner, "other", 1.0, nullptr, nullptr);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].count, 2);

    GeMemoryStats mem;
    mem[0] = 10;
    GeTracerList list;
    GeTracerMerge(list, "b", 1.0, &mem, nullptr);
    GeTracerMerge(list, "a", 2.0, nullptr, &inner);
    GeTracerMerge(list, "b", 0.5, &mem, nullptr);
    GeTracerMerge(list, "a", 2.0, &mem, &inner);
    GeTracerMerge(list, "ab", 0.0, nullptr, nullptr); // not the same name as "a"

    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "b"); // order of first insertion
    EXPECT_EQ(list[0].count, 2);
    EXPECT_DOUBLE_EQ(list[0].time, 1.5);
    ASSERT_TRUE(list[0].memory);
    EXPECT_EQ((*list[0].memory)[0], 20);
    EXPECT_FALSE(list[0].children);

    const GeTracerEntry& a = list[1];
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ((*a.memory)[0], 10);
    ASSERT_TRUE(a.children);
    ASSERT_EQ(a.children->size(), 2u);
    // A merged sub-entry adds one to the count, whatever count it carries.
    EXPECT_EQ((*a.children)[0].name, "leaf");
    EXPECT_EQ((*a.children)[0].count, 2);
    EXPECT_DOUBLE_EQ((*a.children)[0].time, 1.5);
    EXPECT_EQ((*a.children)[1].count, 2);

    EXPECT_EQ(list[2].name, "ab");
    EXPECT_FALSE(list[2].memory);

    // Copies are deep.
    GeTracerEntry copy = a;
    (*copy.children)[0].count = 99;
    (*copy.memory)[0] = 99;
    EXPECT_EQ((*a.children)[0].count, 2);
    EXPECT_EQ((*a.memory)[0], 10);
}

TEST_F(GeTracerTest, CollectedListSummary) {
    GeTracerTiming = true;
    GeTracerList children;
    GeTracerMerge(children, "child", 0.004, nullptr, nullptr);
    GeTracerList list;
    GeTracerMerge(list, "parent", 0.010, nullptr, &children);
    GeMemoryStats mem;
    mem[0] = 7;
    GeTracerMerge(list, "second", 0.001, &mem, nullptr);
    std::ostringstream os;
    std::unique_ptr<GeMemoryStats> memory;
    double time = GeTracerWriteCollected(os, list, 2, &memory);
    EXPECT_DOUBLE_EQ(time, 0.011);
    ASSERT_TRUE(memory);
    EXPECT_EQ((*memory)[0], 7);
    EXPECT_EQ(os.str(), "   0.004        <- [1] child\n"
                        "   0.010      <- [1] parent\n"
                        ".  0.006      Extra \n"
                        "   0.001      <- [1] second\n");

    std::ostringstream none;
    GeTracerWriteCollected(none, children, 1, &memory);
    EXPECT_FALSE(memory);
}

TEST_F(GeTracerTest, HostFiguresAreSane) {
    GeTracerResetForTests(); // the host's own clock, CPU time and heap
    double cpu = GeProcessCpuTime();
    EXPECT_GE(cpu, 0.0);
    volatile double sink = 0;
    for (int k = 0; k < 1000000; ++k)
        sink = sink + k;
    EXPECT_GE(GeProcessCpuTime(), cpu);
    GeMemoryStats stats;
    GeGetMemoryStats(stats);
    EXPECT_GE(stats[0], 0);
    for (int k = 1; k < GeMemoryStats::kCounters; ++k)
        EXPECT_EQ(stats[k], 0);

    Env({"GE_TRACER_TIMING"});
    { GeTracerScope scope("Compilation", false); }
    const std::string out = Output();
    ASSERT_GE(out.size(), 26u);
    EXPECT_EQ(out.substr(10, 16), " <- Compilation\n");
    EXPECT_NE(out.find("Non-process time\n"), std::string::npos);
}

} // namespace
