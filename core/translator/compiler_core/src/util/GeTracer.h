#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// Heap figures: counter 0 is the total size in bytes of the blocks in use;
// counters 1 to 8 count the blocks in use of size class k = index - 1 (sizes
// 2^k to 2^(k+1) - 1, class 0 also holding size 0); counter 9 counts the blocks
// of 256 bytes or more. A difference of two records can hold negative counters.
struct GeMemoryStats {
    static constexpr int kCounters = 10;
    int64_t counters[kCounters] = {};

    int64_t& operator[](int k) { return counters[k]; }
    int64_t operator[](int k) const { return counters[k]; }

    // Counts one block in use of the given size.
    void AddBlock(uint64_t size);

    GeMemoryStats& operator+=(const GeMemoryStats& other);
    GeMemoryStats& operator-=(const GeMemoryStats& other);
};
GeMemoryStats operator-(GeMemoryStats a, const GeMemoryStats& b);

// Fills stats with the heap in use now. The C library of this host has no walk
// over the heap's blocks: counter 0 holds the bytes in use that the allocator
// reports, the size-class counters stay 0.
void GeGetMemoryStats(GeMemoryStats& stats);

// CPU time of this process so far (user plus system), in seconds.
double GeProcessCpuTime();

struct GeTracerEntry;
using GeTracerList = std::vector<GeTracerEntry>;

// Figures of a collecting scope summed by name; copies are deep.
struct GeTracerEntry {
    std::string name;
    int32_t count = 0;
    double time = 0.0;
    std::unique_ptr<GeTracerList> children;
    std::unique_ptr<GeMemoryStats> memory;

    explicit GeTracerEntry(std::string entryName) : name(std::move(entryName)) {}
    GeTracerEntry(const GeTracerEntry& other);
    GeTracerEntry& operator=(const GeTracerEntry& other);
    GeTracerEntry(GeTracerEntry&&) = default;
    GeTracerEntry& operator=(GeTracerEntry&&) = default;
};

// Merges figures into list under name: the entry of that name (appended when
// new) counts one more merge and sums the time, the memory and, recursively,
// the sub-list.
void GeTracerMerge(GeTracerList& list, const std::string& name, double time,
                   const GeMemoryStats* memory, const GeTracerList* subList);

// A named phase, open from construction to destruction. Scopes nest strictly.
// Tracing is switched on by the environment (GE_TRACER and its companions),
// read when the first scope opens; the report goes to standard error. The
// figures of a collecting scope are summed by name into the enclosing scope and
// reported once, with a count, when the nearest non-collecting scope ends.
class GeTracerScope {
public:
    GeTracerScope(const char* name, bool collect);
    ~GeTracerScope();
    GeTracerScope(const GeTracerScope&) = delete;
    GeTracerScope& operator=(const GeTracerScope&) = delete;

private:
    void End();

    GeTracerScope* parent;
    int32_t level;
    const char* name;
    bool collect;
    bool hasChildren = false;
    double start = 0.0;
    double childTime = 0.0;
    std::unique_ptr<GeMemoryStats> memStart;
    std::unique_ptr<GeMemoryStats> childMem;
    std::unique_ptr<GeTracerList> collected;
    bool ended = false;
};

// Tracer state of the process.
extern GeTracerScope* GeTracerTop;
extern bool GeTracerTrace;
extern bool GeTracerTiming;
extern bool GeTracerMemory;
extern bool GeTracerBuckets;
extern bool GeTracerCollect;
extern bool GeTracerHeaderPending;
extern bool GeTracerEnvPending;

// For procedural code that cannot keep a scope on its stack: a heap scope
// (any non-zero collect means collecting), and its destruction (null ignored).
extern "C" GeTracerScope* NewTracerScope(const char* name, int collect);
extern "C" void DeleteTracerScope(GeTracerScope* scope);

// Report pieces, written with the current switches; the scopes write them to
// standard error.
void GeTracerWriteExitLine(std::ostream& os, int32_t count, int32_t level, const char* name,
                           bool hasChildren, double elapsed, double childTime,
                           const GeMemoryStats* memory, const GeMemoryStats* childMemory);
// Writes a collected list at the level; returns the summed time and sets
// *memory to the summed memory (null when no entry has a record).
double GeTracerWriteCollected(std::ostream& os, const GeTracerList& list, int32_t level,
                              std::unique_ptr<GeMemoryStats>* memory);

// Where the tracer takes its figures from; tests substitute their own.
struct GeTracerSources {
    double (*clockSeconds)();                  // real time since the process started
    double (*processCpuTime)();                // CPU time of the process
    void (*memoryStats)(GeMemoryStats& stats); // heap in use
};

// Puts the tracer state back to its start (environment unread, header pending,
// no open scope) and takes its figures from sources, or from the host when
// sources is null. For tests.
void GeTracerResetForTests(const GeTracerSources* sources = nullptr);
