/*
 * Measures nested phases of the program and reports their time and heap use on standard error. A
 * scope's constructor puts it on the stack headed by GeTracerTop and reads clock and heap through
 * gSources; its destructor turns the readings into differences, prints them or merges them by name
 * into the parent's list, and restores the parent as top. Children also add their figures to the
 * parent, which lets an exit line show what the parent used by itself. Switches and stack are
 * plain process-wide globals, so scopes must nest strictly and stay on one thread.
 */
#include "util/GeTracer.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <malloc.h>

GeTracerScope* GeTracerTop = nullptr;
bool GeTracerTrace = false;
bool GeTracerTiming = false;
bool GeTracerMemory = false;
bool GeTracerBuckets = false;
bool GeTracerCollect = true;
bool GeTracerHeaderPending = true;
bool GeTracerEnvPending = true;

// ---------------------------------------------------------------------------
// Figures of the host

void GeMemoryStats::AddBlock(uint64_t size) {
    counters[0] += static_cast<int64_t>(size);
    if (size >= 256) {
        ++counters[9];
        return;
    }
    // k ends as the position of the highest set bit. Size 100 stops at k = 6, because 100 >> 7 is
    // 0, and is counted in counter 7 (64 to 127); sizes 0 and 1 stay at k = 0 and go to counter 1.
    int k = 0;
    while (k < 7 && size >> (k + 1) != 0)
        ++k;
    ++counters[k + 1];
}

GeMemoryStats& GeMemoryStats::operator+=(const GeMemoryStats& other) {
    for (int k = 0; k < kCounters; ++k)
        counters[k] += other.counters[k];
    return *this;
}

GeMemoryStats& GeMemoryStats::operator-=(const GeMemoryStats& other) {
    for (int k = 0; k < kCounters; ++k)
        counters[k] -= other.counters[k];
    return *this;
}

GeMemoryStats operator-(GeMemoryStats a, const GeMemoryStats& b) {
    a -= b;
    return a;
}

void GeGetMemoryStats(GeMemoryStats& stats) {
    // Ordinary blocks plus blocks mapped on their own.
    struct mallinfo2 info = mallinfo2();
    // This adds to the counter instead of setting it, so the record must come in zeroed, as
    // TakeMemoryStats provides it.
    stats.counters[0] += static_cast<int64_t>(info.uordblks + info.hblkhd);
}

double GeProcessCpuTime() {
    timespec ts{};
    // A failed read counts as no CPU time, so callers need no error path.
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0)
        return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

// Taken when this file's statics are initialised; that moment stands for the process start.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// Real time since the process started, read in whole milliseconds.
double HostClockSeconds() {
    // The cast truncates, so differences of two readings are multiples of 0.001, the last digit
    // WriteSeconds prints.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - kProcessStart)
                  .count();
    return static_cast<double>(ms) * 0.001;
}

void HostMemoryStats(GeMemoryStats& stats) {
    GeGetMemoryStats(stats);
}

const GeTracerSources kHostSources = {HostClockSeconds, GeProcessCpuTime, HostMemoryStats};
// The scopes and the exit line read their figures through this copy, which is what lets
// GeTracerResetForTests replace the host.
GeTracerSources gSources = kHostSources;

void ReadEnvironment() {
    GeTracerEnvPending = false;
    // The mere presence of a variable counts; its value is not looked at, so GE_TRACER=0 switches
    // the tracer on as well.
    if (std::getenv("GE_TRACER")) {
        GeTracerTrace = GeTracerTiming = GeTracerMemory = true;
        GeTracerBuckets = false;
    }
    if (std::getenv("GE_TRACER_TRACE"))
        GeTracerTrace = true;
    if (std::getenv("GE_TRACER_TIMING"))
        GeTracerTiming = true;
    if (std::getenv("GE_TRACER_MEMORY")) {
        GeTracerMemory = true;
        GeTracerBuckets = false;
    }
    // Tested after GE_TRACER and GE_TRACER_MEMORY, which clear the buckets switch, so that this
    // request wins when they are set together.
    if (std::getenv("GE_TRACER_MEMORY_BUCKETS"))
        GeTracerMemory = GeTracerBuckets = true;
    if (std::getenv("GE_TRACER_NO_COLLECT"))
        GeTracerCollect = false;
}

std::unique_ptr<GeMemoryStats> TakeMemoryStats() {
    auto stats = std::make_unique<GeMemoryStats>();
    gSources.memoryStats(*stats);
    return stats;
}

// ---------------------------------------------------------------------------
// Report layout

void WriteIndent(std::ostream& os, int32_t level) {
    // Level 0 gets one blank, level 1 two and level 2 four.
    int32_t n = level > 0 ? 2 * level : 1;
    for (int32_t k = 0; k < n; ++k)
        os << ' ';
}

void WriteSeconds(std::ostream& os, double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%7.3f", seconds);
    os << text;
}

void WriteBytes(std::ostream& os, int64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%9" PRId64, bytes);
    os << text;
}

void WriteBuckets(std::ostream& os, const GeMemoryStats& m) {
    for (int k = 0; k < 8; ++k) {
        // Empty classes are left out. The label is the class's lower bound: two blocks of 64 to
        // 127 bytes print as " 64[2]". In a difference the count may be negative and is still
        // printed.
        if (m[k + 1] != 0)
            os << ' ' << (1 << k) << '[' << m[k + 1] << ']';
    }
    if (m[9] != 0)
        os << " rest[" << m[9] << ']';
}

void WriteEntryLine(std::ostream& os, int32_t level, const char* name) {
    // The heading waits for the first entry line because the switches, which decide its columns,
    // are known only after the environment has been read.
    if (GeTracerHeaderPending) {
        GeTracerHeaderPending = false;
        if (GeTracerTiming)
            os << "    Time  ";
        if (GeTracerMemory)
            os << "    Memory   ";
        os << "Level and Module" << std::endl;
    }
    if (GeTracerTiming)
        os << "          ";
    if (GeTracerMemory)
        os << "            ";
    WriteIndent(os, level);
    os << "-> " << name << std::endl;
}

} // namespace

void GeTracerWriteExitLine(std::ostream& os, int32_t count, int32_t level, const char* name,
                           bool hasChildren, double elapsed, double childTime,
                           const GeMemoryStats* memory, const GeMemoryStats* childMemory) {
    if (GeTracerTiming) {
        os << ' ';
        WriteSeconds(os, elapsed);
        os << "  ";
    }
    if (GeTracerMemory) {
        if (memory) {
            os << ' ';
            WriteBytes(os, (*memory)[0]);
            os << "  ";
        } else {
            os << "            ";
        }
    }
    WriteIndent(os, level);
    os << "<- ";
    if (count != 0)
        os << '[' << count << "] ";
    os << name << std::endl;
    if (!GeTracerTiming && !GeTracerMemory)
        return;

    // With elapsed 1.200 and childTime 0.900 the second line shows 0.300 as the scope's own time;
    // less than 0.005 leaves that column blank.
    double ownTime = elapsed - childTime;
    bool showTime = hasChildren && ownTime >= 0.005;
    bool showMem = memory && hasChildren && childMemory;
    bool extra = (GeTracerTiming && showTime) || (GeTracerMemory && showMem);
    // Bucket counts are printed on this second line too, so it is written for them even when there
    // is no extra figure.
    if (extra || GeTracerBuckets) {
        os << '.';
        if (GeTracerTiming) {
            if (showTime) {
                WriteSeconds(os, ownTime);
                os << "  ";
            } else {
                os << "         ";
            }
        }
        if (GeTracerMemory) {
            if (showMem) {
                os << ' ';
                WriteBytes(os, (*memory)[0] - (*childMemory)[0]);
                os << "  ";
            } else {
                os << "            ";
            }
        }
        if (extra) {
            WriteIndent(os, level);
            os << "Extra ";
        }
        if (GeTracerBuckets && memory) {
            WriteBuckets(os, *memory);
            if (hasChildren && childMemory) {
                os << " (";
                WriteBuckets(os, *memory - *childMemory);
                os << ')';
            }
        }
        os << std::endl;
    }
    if (level == 0 && GeTracerTiming) {
        os << '.';
        // Compares the scope's real time with the CPU time of the whole process so far, not with
        // CPU time measured from the scope's start.
        WriteSeconds(os, elapsed - gSources.processCpuTime());
        os << "  " << ' ' << "Non-process time\n";
    }
}

double GeTracerWriteCollected(std::ostream& os, const GeTracerList& list, int32_t level,
                              std::unique_ptr<GeMemoryStats>* memory) {
    double time = 0.0;
    std::unique_ptr<GeMemoryStats> sum;
    for (const GeTracerEntry& entry : list) {
        double childTime = 0.0;
        std::unique_ptr<GeMemoryStats> childMemory;
        // Children are written first, one level deeper, because the parent's line needs their
        // summed time and memory to work out its own share.
        if (entry.children)
            childTime = GeTracerWriteCollected(os, *entry.children, level + 1, &childMemory);
        GeTracerWriteExitLine(os, entry.count, level, entry.name.c_str(), entry.children != nullptr,
                              entry.time, childTime, entry.memory.get(), childMemory.get());
        time += entry.time;
        if (entry.memory) {
            if (!sum)
                sum = std::make_unique<GeMemoryStats>();
            *sum += *entry.memory;
        }
    }
    if (memory)
        *memory = std::move(sum);
    return time;
}

// ---------------------------------------------------------------------------
// Collected lists

GeTracerEntry::GeTracerEntry(const GeTracerEntry& other)
    : name(other.name), count(other.count), time(other.time),
      children(other.children ? std::make_unique<GeTracerList>(*other.children) : nullptr),
      memory(other.memory ? std::make_unique<GeMemoryStats>(*other.memory) : nullptr) {}

GeTracerEntry& GeTracerEntry::operator=(const GeTracerEntry& other) {
    // The full copy is made before the old contents are released, so assigning from an entry
    // inside this one's own children works.
    if (this != &other)
        *this = GeTracerEntry(other);
    return *this;
}

void GeTracerMerge(GeTracerList& list, const std::string& name, double time,
                   const GeMemoryStats* memory, const GeTracerList* subList) {
    GeTracerEntry* entry = nullptr;
    for (GeTracerEntry& e : list) {
        if (e.name == name) {
            entry = &e;
            break;
        }
    }
    if (!entry) {
        // Appending may move the entries, so the pointer is taken afterwards. New names go to the
        // end, which keeps the report in order of first appearance.
        list.emplace_back(name);
        entry = &list.back();
    }
    ++entry->count;
    entry->time += time;
    if (memory) {
        if (!entry->memory)
            entry->memory = std::make_unique<GeMemoryStats>();
        *entry->memory += *memory;
    }
    if (subList) {
        if (!entry->children)
            entry->children = std::make_unique<GeTracerList>();
        // The sub-list is never the list being merged into, so the entry
        // pointer stays valid while its children grow.
        for (const GeTracerEntry& sub : *subList)
            GeTracerMerge(*entry->children, sub.name, sub.time, sub.memory.get(),
                          sub.children.get());
    }
}

// ---------------------------------------------------------------------------
// Scopes

GeTracerScope::GeTracerScope(const char* scopeName, bool collectFlag)
    : parent(GeTracerTop), level(GeTracerTop ? GeTracerTop->level + 1 : 0), name(scopeName),
      collect(collectFlag) {
    // Has to come before the switches are used below, since they decide which readings this scope
    // takes.
    if (GeTracerEnvPending)
        ReadEnvironment();
    // With collecting switched off, a collecting scope reports itself like an ordinary one.
    if (!GeTracerCollect)
        collect = false;
    if (GeTracerTiming)
        start = gSources.clockSeconds();
    if (GeTracerMemory)
        memStart = TakeMemoryStats();
    GeTracerTop = this;
    if (GeTracerTrace)
        WriteEntryLine(std::cerr, level, name);
}

GeTracerScope::~GeTracerScope() {
    End();
    // Restores the enclosing scope, so scopes must be destroyed in the reverse order of their
    // construction.
    GeTracerTop = parent;
}

void GeTracerScope::End() {
    if (ended)
        return;
    // Guards against adding the same figures to the parent twice.
    ended = true;
    double elapsed = 0.0;
    if (GeTracerTiming)
        elapsed = gSources.clockSeconds() - start;
    std::unique_ptr<GeMemoryStats> delta;
    if (GeTracerMemory) {
        delta = TakeMemoryStats();
        if (memStart)
            *delta -= *memStart;
    }
    if (!collect) {
        // The collected entries come above this scope's own exit line. Their returned sum is not
        // needed, because the children have already added to childTime and childMem.
        if (collected && (GeTracerTiming || GeTracerMemory))
            GeTracerWriteCollected(std::cerr, *collected, level + 1, nullptr);
        if (GeTracerTrace || GeTracerTiming || GeTracerMemory)
            GeTracerWriteExitLine(std::cerr, 0, level, name, hasChildren, elapsed, childTime,
                                  delta.get(), childMem.get());
    }
    // Collecting or not, a scope adds its totals to the parent, so the parent's own share leaves
    // them out.
    if (parent && (GeTracerTiming || GeTracerMemory)) {
        parent->hasChildren = true;
        if (GeTracerTiming)
            parent->childTime += elapsed;
        if (GeTracerMemory) {
            if (!parent->childMem)
                parent->childMem = std::make_unique<GeMemoryStats>();
            *parent->childMem += *delta;
        }
        if (collect) {
            if (!parent->collected)
                parent->collected = std::make_unique<GeTracerList>();
            // This scope's collected list goes along as the sub-list, so nested collecting scopes
            // climb level by level until an ordinary scope prints them. The list copies the name,
            // while the scope itself keeps just the caller's pointer.
            GeTracerMerge(*parent->collected, name, elapsed, delta.get(), collected.get());
        }
    }
}

extern "C" GeTracerScope* NewTracerScope(const char* name, int collect) {
    return new GeTracerScope(name, collect != 0);
}

// Runs the same destructor as a stack scope, so the innermost open scope has to be deleted first.
extern "C" void DeleteTracerScope(GeTracerScope* scope) {
    delete scope;
}

void GeTracerResetForTests(const GeTracerSources* sources) {
    // Drops the stack without ending its scopes; call this while none is open, since a later
    // destructor would set the top again.
    GeTracerTop = nullptr;
    GeTracerTrace = false;
    GeTracerTiming = false;
    GeTracerMemory = false;
    GeTracerBuckets = false;
    GeTracerCollect = true;
    GeTracerHeaderPending = true;
    GeTracerEnvPending = true;
    gSources = sources ? *sources : kHostSources;
}
