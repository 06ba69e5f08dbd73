#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

class TaCommandLine;

// What every part of the MAXQ target asks when its behaviour depends on the
// options. Built once, after the command line has been parsed.
class TaTargetConfig {
public:
    explicit TaTargetConfig(const TaCommandLine& commandLine);

    static TaTargetConfig* Instance;

    bool IsMaxq68() const { return core == 68; }
    int GetAccumulatorCount() const { return accumulatorCount; }
    bool HasDouble64() const { return double64; }
    bool IsFastcallDefault() const { return fastcall; }
    bool IsFastcallDisabled() const { return noFastcall; }
    bool IsSmallDataModel() const { return smallDataModel; }
    bool IsLargeDataModel() const { return largeDataModel; }
    bool IsConstInCode() const { return constInCode; }
    bool IsSmallCodeModel() const { return smallCodeModel; }
    bool IsLargeCodeModel() const { return largeCodeModel; }
    bool IsCmpSetsC() const { return cmpSetsC; }
    bool IsCrossCallDisabled() const { return noCrossCall; }

private:
    int32_t core;
    bool double64;
    int32_t accumulatorCount;
    int32_t stackDepth;
    bool fastcall;
    bool noFastcall;
    bool smallDataModel;
    bool largeDataModel;
    bool constInCode;
    bool smallCodeModel;
    bool largeCodeModel;
    bool noEbk;
    bool cmpSetsC;
    bool noCrossCall;
};

// A group of data segments: DATA16, DATA8 or DATA9.
class TaSegmentGroup {
public:
    explicit TaSegmentGroup(int32_t group) : group_(group) {}
    int32_t SegmentZ() const;
    int32_t SegmentI() const { return SegmentZ() + 1; }
    int32_t SegmentID() const { return SegmentZ() + 2; }
    int32_t SegmentN() const { return SegmentZ() + 3; }
    int32_t SegmentAN() const { return SegmentZ() + 4; }
    int32_t SegmentC() const { return SegmentZ() + 5; }
    int32_t SegmentSFR() const { return SegmentZ() + 6; }
    int32_t SegmentAC() const { return SegmentZ() + 7; }
    std::string Name() const;

private:
    int32_t group_;
};

// The compiler's version: "2.30.1.40002".
std::string TaVersionText();

// The header the front end reads before the source file.
const std::string& TaPreincludeText();

class CgAddress;
class PaSymbol;

// The routine map sends calls of a function to a replacement routine. No
// part of the compiler adds entries, so both answer as if it were absent.
PaSymbol* LookupRoutineSymbol(PaSymbol* symbol);
// The call target a call of the address goes to: the mapped routine, or the
// address itself.
CgAddress RedirectCallTarget(const CgAddress& address);

// Default memories by kind, and the pairs of memories between which pointers
// convert; filled by the front-end bridge for the back end.
struct TaMemoryAttributeTable {
    struct Entry {
        bool set = false;
        uint16_t attribute = 255;
    };
    Entry entries[17];
    std::set<std::pair<uint16_t, uint16_t>> first;
    std::set<std::pair<uint16_t, uint16_t>> second;
};
