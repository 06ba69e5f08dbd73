/*
 * Pushes the MAXQ types, memories, keywords, macros and target control into the accessor it is
 * given. DescribeTargetToFrontEnd goes through MakeMaxqFrontEndDescription to a short-lived
 * object, whose Describe does the work in one pass. Integer codes called parsts tie the parts
 * together: each selects a size, an alignment and a type object. Type objects, memory table and
 * controls are held in statics, so they outlive the describing object. The memory table must be
 * filled before the target control is built from it.
 */
#include "parser/MaxqFrontEndDescription.h"

#include "backend/TBeTargetControl.h"
#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsPointerType.h"
#include "parser/PaSetupAll.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Size in bytes of a MAXQ parst's representation (0: none).
uint16_t ParstSize(int parst) {
    switch (parst) {
    case 1:
    case 2:
    case 25:
    case 26:
        return 1;
    case 3:
    case 4:
    case 18:
    case 20:
    case 21:
    case 22:
    case 27:
    case 28:
    case 29:
    case 30:
        return 2;
    case 5:
    case 6:
    case 9:
        return 4;
    case 7:
    case 8:
    case 10:
        return 8;
    default:
        return 0;
    }
}

// Alignment never exceeds 2: an 8-byte parst such as 7 or 10 is still aligned to 2.
uint16_t AlignmentOf(uint16_t size) { return size == 1 ? 1 : 2; }

// Integer parsts come in pairs, the odd one signed and the even one after it unsigned. For 3 or 4
// this gives 3, and UnsignedPartner gives 4. Both are meant for parsts 1 to 8, the range
// MaxqScalarType accepts.
int SignedPartner(int parst) { return parst % 2 ? parst : parst - 1; }
int UnsignedPartner(int parst) { return parst % 2 ? parst + 1 : parst; }

// Built on first use and then shared. Each Describe overwrites the whole table, so MaxqMemoryTable
// shows the latest description, or a default-constructed table before the first one.
TaMemoryAttributeTable& ProcessMemoryTable() {
    static TaMemoryAttributeTable table;
    return table;
}

void SetRole(TaMemoryAttributeTable& table, int role, uint16_t memory) {
    table.entries[role].set = true;
    table.entries[role].attribute = memory;
}

class MaxqFrontEndDescription {
public:
    MaxqFrontEndDescription(const TaTargetConfig& config, PaSetupAccessor& accessor)
        : config_(config), d_(accessor) {}

    void Describe();

private:
    // Registers both members of the signed and unsigned pair, whichever parst is passed. The last
    // argument is true for an odd, signed parst; parst 2 makes it false, so plain char is
    // unsigned.
    void Char(const char* name, int parst) {
        uint16_t size = ParstSize(parst);
        d_.InitChar(name, MaxqScalarType(SignedPartner(parst)),
                    MaxqScalarType(UnsignedPartner(parst)), uint16_t(SignedPartner(parst)),
                    uint16_t(UnsignedPartner(parst)), size, AlignmentOf(size), 2, parst % 2 != 0);
        names_.emplace(parst, name);
    }
    void Integer(const char* name, int parst) {
        uint16_t size = ParstSize(parst);
        d_.InitInteger(name, MaxqScalarType(SignedPartner(parst)),
                       MaxqScalarType(UnsignedPartner(parst)), uint16_t(SignedPartner(parst)),
                       uint16_t(UnsignedPartner(parst)), size, AlignmentOf(size), 2);
        names_.emplace(parst, name);
    }
    void Float(const char* name, int parst) {
        uint16_t size = ParstSize(parst);
        d_.InitFloat(name, MaxqFloatType(parst), uint16_t(parst), size, AlignmentOf(size));
    }
    // The index type named here as text must agree with the one MaxqPointerType builds for the
    // same parst: signed 8-bit for the 1-byte pointers 25 and 26, int for the 2-byte ones.
    void DataMemory(const char* keyword, uint16_t memory, int parst, bool visible) {
        uint16_t size = ParstSize(parst);
        d_.InitDataMemoryAttr(keyword, MaxqPointerType(parst), uint16_t(parst), size,
                              AlignmentOf(size), memory, memory == 11,
                              size == 1 ? "signed char" : "int", visible, nullptr);
    }
    void FunctionMemory(const char* keyword, uint16_t memory, int parst, bool visible) {
        uint16_t size = ParstSize(parst);
        d_.InitFunctionMemoryAttr(keyword, MaxqPointerType(parst), uint16_t(parst), size,
                                  AlignmentOf(size), memory, visible, nullptr);
    }

    const TaTargetConfig& config_;
    PaSetupAccessor& d_;
    // The first type name given for each integer parst.
    std::map<int, std::string> names_;
};

void MaxqFrontEndDescription::Describe() {
    Char("char", 2);
    Integer("int", 3);
    Integer("short int", 3);
    Integer("long int", 5);

    // double and long double always share one format. Without 64-bit support both take parst 9,
    // and with it the very same SsFloatType object as float.
    int doubleParst = config_.HasDouble64() ? 10 : 9;
    Float("float", 9);
    Float("double", doubleParst);
    Float("long double", doubleParst);
    d_.InitFloat(false, false);

    DataMemory("__data16", 11, 27, true);
    DataMemory("__data16_int", 12, 28, false);
    DataMemory("__data8", 9, 25, true);
    DataMemory("__data8_int", 10, 26, false);
    DataMemory("__cptr", 13, 29, false);
    DataMemory("__cptr_int", 14, 30, false);
    DataMemory("__io", 2, 18, true);
    FunctionMemory("__near_func", 4, 20, true);
    FunctionMemory("__far_func", 5, 21, true);
    FunctionMemory("?gptr_func", 6, 22, true);

    d_.SetInterruptKeyword(true, true);
    d_.SetMonitorKeyword(true, true);
    d_.SetNoInitKeyword(true, true);
    d_.SetTaskKeyword(true, true);
    d_.EnableMemoryPragma(true);
    d_.EnableFunctionPragma(true);
    d_.EnablePragmaPack(false);

    d_.InitVoidParst(15);
    d_.InitUnionParst(12);
    d_.InitStructParst(11);
    d_.InitFunctionParst(16);
    d_.InitArrayParst(14);

    d_.InitShiftCount(uint16_t(2));
    d_.InitIntPtrT("int");
    d_.VaArgumentHandling(true, 2, false);
    d_.SetDefaultPointerMemories(11, 4);

    d_.InitFunctionObjectAttr("__fastcall", 2, true, nullptr);
    d_.InitDataTypeAttr("__near", 1, true, nullptr);

    // The count follows the number of accumulators: 16 of them give 22. A number other than 8, 16
    // or 32 leaves it 0.
    uint32_t jmpBufCount = 0;
    switch (config_.GetAccumulatorCount()) {
    case 8:
        jmpBufCount = 14;
        break;
    case 16:
        jmpBufCount = 22;
        break;
    case 32:
        jmpBufCount = 54;
        break;
    default:
        break;
    }
    d_.InitJmpBuf(uint16_t(2), jmpBufCount);

    d_.SetVersion(230, 'A', 0);
    d_.InitObjectPragmas("no_epilogue", 0);
    d_.SetTargetId(0xC220);

    d_.InitPredefinedMacros("__YEMMAXQ__", "1");
    // __CORE__ takes one of the values that __MAXQ20__ and __MAXQ68__ always have, so a program
    // can test __CORE__ == __MAXQ68__. The model macros below follow the same pattern.
    d_.InitPredefinedMacros("__CORE__", config_.IsMaxq68() ? "68" : "20");
    d_.InitPredefinedMacros("__MAXQ20__", "20");
    d_.InitPredefinedMacros("__MAXQ68__", "68");
    d_.InitPredefinedMacros("__CODE_MODEL__", config_.IsLargeCodeModel() ? "1" : "0");
    d_.InitPredefinedMacros("__CODE_MODEL_LARGE__", "1");
    d_.InitPredefinedMacros("__CODE_MODEL_SMALL__", "0");
    d_.InitPredefinedMacros("__DATA_MODEL__", config_.IsLargeDataModel() ? "1" : "0");
    d_.InitPredefinedMacros("__DATA_MODEL_LARGE__", "1");
    d_.InitPredefinedMacros("__DATA_MODEL_SMALL__", "0");

    d_.SetHeapSegmentName(11, "HEAP");
    d_.SetPreIncludeText(TaPreincludeText().c_str());

    TaMemoryAttributeTable table;
    SetRole(table, 1, 11);
    SetRole(table, 15, 11);
    SetRole(table, 8, 4);
    SetRole(table, 16, 6);
    // The pairs chain through the memory numbers registered above: 10 leads to 9, 9 to 11 and 11
    // to 13, while 4 and 5 both lead to 6, the memory of ?gptr_func.
    const std::pair<uint16_t, uint16_t> conversions[] = {{10, 9},  {9, 11}, {12, 11}, {14, 13},
                                                         {11, 13}, {4, 6},  {5, 6}};
    for (const auto& pair : conversions)
        table.second.insert(pair);
    // Role 0 follows the data model, and so do roles 4 and 7 unless constants are in code. A small
    // model with constants in code gives role 0 memory 9 and roles 4 and 7 memory 13.
    if (config_.IsSmallDataModel() || config_.IsLargeDataModel()) {
        uint16_t data = config_.IsSmallDataModel() ? 9 : 11;
        uint16_t constants = config_.IsConstInCode() ? 13 : data;
        SetRole(table, 0, data);
        SetRole(table, 4, constants);
        SetRole(table, 7, constants);
    } else {
        GeCheck(false, "Unexpected data model");
    }
    ProcessMemoryTable() = table;

    if (config_.IsSmallCodeModel()) {
        d_.InitPredefinedMacros("__CODE_MODEL_L", "0");
        d_.InitPredefinedMacros("__CODE_MODEL_S", "1");
    } else if (config_.IsLargeCodeModel()) {
        d_.InitPredefinedMacros("__CODE_MODEL_L", "1");
        d_.InitPredefinedMacros("__CODE_MODEL_S", "0");
    }

    // One target control per description; each is kept until the process
    // ends, as a description keeps pointing to its own.
    static std::vector<std::unique_ptr<TBeTargetControl>> controls;
    // The vector may move its elements as it grows, but each control has its own heap block, so
    // pointers handed out earlier stay valid. The control gets the address of the caller's config,
    // not of a copy made here.
    controls.push_back(std::make_unique<TBeTargetControl>(nullptr, ProcessMemoryTable(), true, &config_));
    d_.SetTargetControl(controls.back().get());
}

} // namespace

const SsIntegralType* MaxqScalarType(int parst) {
    static const SsIntegralType types[8] = {
        SsIntegralType(8, true),  SsIntegralType(8, false),  SsIntegralType(16, true),
        SsIntegralType(16, false), SsIntegralType(32, true), SsIntegralType(32, false),
        SsIntegralType(64, true), SsIntegralType(64, false),
    };
    if (parst < 1 || parst > 8) {
        GeCheck(false, "Illegal type");
        return &types[0];
    }
    // Parsts count from 1 and the array from 0: parst 5 is types[4], the signed 32-bit type.
    return &types[parst - 1];
}

const SsFloatType* MaxqFloatType(int parst) {
    static const SsFloatType single(32, 8, true, SsFloatType::RoundToNearest);
    static const SsFloatType double_(64, 11, true, SsFloatType::RoundToNearest);
    if (parst == 10)
        return &double_;
    GeCheck(parst == 9, "Illegal type");
    return &single;
}

const SsPlainPointerType* MaxqPointerType(int parst) {
    static std::map<int, std::unique_ptr<SsPlainPointerType>> cache;
    // For a new parst, operator[] adds an empty entry that is filled below through this reference;
    // later calls return the same object.
    std::unique_ptr<SsPlainPointerType>& type = cache[parst];
    if (!type) {
        // The width in bits comes from the index type: 25 and 26 give 8 * 1 = 8, while the others,
        // function parsts 20 to 22 included, give 8 * 2 = 16.
        int indexParst = parst == 25 || parst == 26 ? 1 : 3;
        int width = 8 * ParstSize(indexParst);
        const SsIntegralType* index = MaxqScalarType(indexParst);
        // These parsts belong to the _int keywords; they differ from their plain partners in
        // class, not in width.
        if (parst == 26 || parst == 28 || parst == 30)
            type = std::make_unique<SsWordPointerType>(width, index, false);
        else
            type = std::make_unique<SsPlainPointerType>(width, index, false);
    }
    return type.get();
}

const TaMemoryAttributeTable& MaxqMemoryTable() { return ProcessMemoryTable(); }

void MakeMaxqFrontEndDescription(const TaTargetConfig& config, PaSetupAccessor& accessor) {
    MaxqFrontEndDescription description(config, accessor);
    description.Describe();
}

void DescribeTargetToFrontEnd(const TaTargetConfig& config, PaSetupAccessor& settings) {
    MakeMaxqFrontEndDescription(config, settings);
}
