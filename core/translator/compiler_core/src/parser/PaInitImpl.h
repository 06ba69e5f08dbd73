#pragma once

// The record behind PaInit: everything the target described, kept until the
// description is installed. Shared by the files of the description
// (recording, installation, keywords, macros).

#include "parser/PaSetupAll.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SsAbstractType;
class PaTargetControl;

constexpr uint16_t kPaNoParst = 0xFFFF;
constexpr uint16_t kPaNoMemory = 255;

struct PaInitInteger {
    std::string name; // "char", "short int", "int", "long int", "long long int"
    const SsAbstractType* signedType = nullptr;
    const SsAbstractType* unsignedType = nullptr;
    uint16_t signedParst = kPaNoParst;
    uint16_t unsignedParst = kPaNoParst;
    uint16_t size = 0;
    uint16_t alignment = 0;
    uint16_t fastPreference = 0;
    std::string signedName;   // "signed char" for char, else the name
    std::string unsignedName; // "unsigned " + name
    bool plainCharSigned = false;
};

struct PaInitSpecialInteger {
    std::string baseName;
    bool isUnsigned = false;
    uint16_t parst = kPaNoParst;
};

struct PaInitFloat {
    std::string name;
    const SsAbstractType* type = nullptr;
    uint16_t parst = kPaNoParst;
    uint16_t size = 0;
    uint16_t alignment = 0;
};

using PaInitFixedPoint = PaInitFloat;

struct PaInitMemory {
    const SsAbstractType* pointerType = nullptr;
    uint16_t pointerParst = kPaNoParst;
    uint16_t size = 0;
    uint16_t alignment = 0;
    uint16_t memory = kPaNoMemory;
    std::string indexType; // empty: none
    bool hasHeap = false;
    bool codeMemory = false;
    bool visible = false;
    std::string messageSuffix; // empty: none
    bool hasSuffix = false;
    std::string keyword;
};

struct PaInitAttribute {
    std::string keyword;
    uint16_t number = 0; // offset past the built-in numbers
    bool extended = true;
    bool available = true;
    std::string messageSuffix;
    bool hasSuffix = false;
};

struct PaTypeMapperRecord {
    uint16_t first;
    uint16_t second;
    uint16_t third;
    uint32_t fourth;
};

struct PaInitImpl {
    bool installed = false;
    bool hasChar = false;
    PaInitInteger charRecord;
    std::vector<PaInitInteger> integers; // char first
    PaInitSpecialInteger boolRecord{"char", true, kPaNoParst};
    PaInitSpecialInteger wcharRecord{"short int", true, kPaNoParst};
    std::vector<PaInitFloat> floats;
    std::vector<PaInitFixedPoint> fixedPoints;
    std::vector<PaInitMemory> memories;
    std::set<uint16_t> noVariableMemories;
    std::set<uint16_t> halfSizeMemories;
    std::map<uint16_t, std::string> heapSegmentNames;
    std::map<uint16_t, uint64_t> pageSizes;
    std::map<uint16_t, uint16_t> heapMemories;
    std::map<uint16_t, std::string> intPtrTypes;
    std::vector<PaInitAttribute> dataTypeAttributes;
    std::vector<PaInitAttribute> functionTypeAttributes;
    std::vector<PaInitAttribute> dataObjectAttributes;
    std::vector<PaInitAttribute> functionObjectAttributes;
    std::vector<PaTypeMapperRecord> typeMapperRecords;
    bool singleMemberEquivalence = false;
    uint16_t voidParst = kPaNoParst;
    uint16_t unionParst = kPaNoParst;
    uint16_t structParst = kPaNoParst;
    uint16_t functionParst = kPaNoParst;
    uint16_t arrayParst = kPaNoParst;
    std::string shiftCountType;
    uint16_t defaultDataMemory = kPaNoMemory;
    uint16_t defaultFunctionMemory = kPaNoMemory;
    std::string intPtrType;
    std::string jmpBufElementType;
    uint32_t jmpBufCount = 0;
    uint16_t thirdPointerMemory = kPaNoMemory;
    uint16_t minStructureAlignment = 1;
    bool pragmaPackAllowed = false;
    bool littleEndian = true;
    bool vaArgumentsSet = false;
    bool vaStackDecreasing = false;
    uint16_t vaStackAlignment = 0;
    bool vaAlignmentExtraBefore = false;
    bool floatPropertiesSet = false;
    bool nanHasHighMantissaBit = false;
    bool noSubnormals = false;
    PaTargetControl* targetControl = nullptr;
    // 0 none, 1 only the "__" form, 2 both forms.
    int interruptMode = 0;
    int trapMode = 0;
    int monitorMode = 0;
    int taskMode = 0;
    int noInitMode = 0;
    bool memoryPragmaAllowed = false;
    bool functionPragmaAllowed = false;
    bool enumSwitch = true;
    bool bitFieldStyle = false;
    bool bitFieldTruncation = false;
    bool constDynamicInit = true;
    bool locatedConstants = true;
    bool rootAllowed = true;
    std::string tidText;
    int version = 0;
    char subversion = 0;
    int buildNumber = 0;
    std::string includeVariable = "C_INCLUDE";
    std::string sourceExtension;
    ClGroupParser* languageGroup = nullptr;
    ClArg* languageHandles[6] = {};
    bool dialectAllowedDone = false;
    // The options InitCDialectAllowed chose.
    ClArg* allowedLevel = nullptr;
    ClArg* allowedDialect = nullptr;
    std::map<std::string, std::string> targetMacros;
    const char* preIncludeText = nullptr;
    bool fixedPointAllowed = false;
    std::vector<std::pair<std::string, int>> objectPragmas;
    bool assemblerMode = false;
    bool multipleInheritance = false;

    // Filled by SetQorVariables for the later steps.
    const PaInitMemory* defaultDataRecord = nullptr;
    const PaInitMemory* defaultFunctionRecord = nullptr;
    const PaInitMemory* thirdPointerRecord = nullptr;
    const PaInitInteger* ptrdiffRecord = nullptr;
};

// Integer and floating kind numbers of the description's type names.
// PaGetIK: "char" and "signed char" 1, "short int" 3, "int" 5, "long int" 7,
// "long long int" 9 (the unsigned kind is one more); 11 for any other name,
// after an internal error.
int PaGetIK(const std::string& name, int* unsignedKind = nullptr);
int PaGetUnsignedIK(int signedKind);
int PaGetFK(const std::string& name);

// The integer record whose name (or signed or unsigned name) is the given
// one; null when none.
const PaInitInteger* PaFindInteger(const PaInitImpl& impl, const std::string& name);

// Internal error "PaInit - <operation>" with the text.
void PaInitError(const std::string& operation, const std::string& text);

// Installation steps kept in their own files.
void PaInstallKeywords(PaInitImpl& impl);
void PaInstallMemories(PaInitImpl& impl, int charBits);
void PaRegisterKeywordTables(PaInitImpl& impl);
void PaDefinePredefinedMacros(PaInitImpl& impl);
