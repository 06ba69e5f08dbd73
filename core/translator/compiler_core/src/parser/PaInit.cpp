// Recording the target's description (the PaTypeInit and PaSetupAccessor
// operations) and the completeness check.

#include "parser/PaInitImpl.h"

#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/fe_init.h"
#include "parser/qor_specific/PaQor.h"
#include "util/GeCheck.h"

#include <cstdio>
#include <set>

namespace {

void SizeCheck(const std::string& name, uint16_t size, uint16_t alignment) {
    // The zero test comes first and so guards the remainder operation. Size 8 with alignment 4
    // passes; size 6 with alignment 4 leaves 2 and fails.
    GeCheck(alignment != 0 && size % alignment == 0,
            "%s: size (%lu) must be an even multiple of alignment (%lu)", name.c_str(),
            static_cast<unsigned long>(size), static_cast<unsigned long>(alignment));
}

// kPaNoParst marks a parst that was not given. The kind, such as "sparst" or "uparst", tells the
// reader of the message which argument was missing.
void ParstCheck(const std::string& operation, uint16_t parst, const char* kind) {
    if (parst == kPaNoParst)
        PaInitError(operation, std::string(kind) + " not OK");
}

int KeywordMode(bool enable, bool underscoreOnly) {
    // Gives 0 for off, 1 for the underscore form only and 2 otherwise. The second argument has no
    // effect when the keyword is off.
    if (!enable)
        return 0;
    return underscoreOnly ? 1 : 2;
}

// The type names that SpecialInteger accepts for bool and wchar_t. Plain "char" is not among them,
// so the sign has to be spelled out.
const char* const kIntegerNames[] = {"signed char",   "unsigned char",      "short int",
                                     "unsigned short int", "int",           "unsigned int",
                                     "long int",      "unsigned long int",  "long long int",
                                     "unsigned long long int"};

// The integer names given once per run.
std::set<std::string>& IntegerNamesGiven() {
    // The set outlives a single PaInit, and the PaInit constructor empties it. Target descriptions
    // must therefore be recorded one after the other, not interleaved.
    static std::set<std::string> names;
    return names;
}

// Splits a type name into a base name and a sign: "unsigned short int" gives "short int" with
// isUnsigned set, and "long int" stays as it is. Both char forms give the base name "char".
PaInitSpecialInteger SpecialInteger(const std::string& operation, const char* name,
                                    uint16_t parst) {
    std::string n = name ? name : "";
    bool known = false;
    for (const char* candidate : kIntegerNames)
        known = known || n == candidate;
    if (!known)
        PaInitError(operation, "Unknown integer type");
    PaInitSpecialInteger record;
    record.parst = parst;
    if (n == "signed char") {
        record.baseName = "char";
    } else if (n == "unsigned char") {
        record.baseName = "char";
        record.isUnsigned = true;
    } else if (n.compare(0, 9, "unsigned ") == 0) {
        // The prefix "unsigned " with its space is 9 characters long, which is also where the base
        // name starts.
        record.baseName = n.substr(9);
        record.isUnsigned = true;
    } else {
        record.baseName = n;
    }
    return record;
}

PaInitAttribute Attribute(const std::string& operation, const char* keyword, uint16_t number,
                          unsigned offset, unsigned largest, bool available,
                          const char* suffix) {
    // The limit applies to the number as the target gives it, before the offset is added. In the
    // four callers limit plus offset is 32, so an accepted number is recorded as at most 32.
    if (number > largest)
        PaInitError(operation, "Too large attribute number");
    PaInitAttribute record;
    record.keyword = keyword ? keyword : "";
    record.number = uint16_t(number + offset);
    record.extended = true;
    record.available = available;
    // The flag keeps a null suffix distinct from one given as empty text, which look the same in
    // messageSuffix.
    record.hasSuffix = suffix != nullptr;
    record.messageSuffix = suffix ? suffix : "";
    return record;
}

} // namespace

void PaInitError(const std::string& operation, const std::string& text) {
    // The operation goes into the heading, so a failure in InitChar is reported under "PaInit -
    // InitChar".
    MsConsole::Instance().ReportInternalError("PaInit - " + operation, text);
}

// Maps a signed integer name to an odd kind number; the unsigned kind is the next one, so "int"
// gives 5 and stores 6. Names that begin with "unsigned" are not accepted. An unknown name is
// reported, and 11 then stands for both kinds.
int PaGetIK(const std::string& name, int* unsignedKind) {
    int kind = 11;
    if (name == "char" || name == "signed char")
        kind = 1;
    else if (name == "short int")
        kind = 3;
    else if (name == "int")
        kind = 5;
    else if (name == "long int")
        kind = 7;
    else if (name == "long long int")
        kind = 9;
    else
        PaInitError("PaGetIK", "Unknown type");
    // The caller may pass null when it needs only the signed kind. 11 is kept as it is, so that an
    // unknown type does not turn into 12.
    if (unsignedKind)
        *unsignedKind = kind == 11 ? 11 : kind + 1;
    return kind;
}

// Uses the same pairing as PaGetIK: 7 becomes 8. An even number is already an unsigned kind and is
// reported as an error, like other values outside the list.
int PaGetUnsignedIK(int signedKind) {
    switch (signedKind) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 9:
        return signedKind + 1;
    default:
        PaInitError("PaGetUnsignedIK", "Unknown ik");
        return 11;
    }
}

int PaGetFK(const std::string& name) {
    if (name == "float")
        return 0;
    if (name == "double")
        return 1;
    if (name == "long double")
        return 2;
    MsConsole::Instance().ReportInternalError("PaInit - PaGetFK: Unknown type", "Unknown type");
    // The value after the report is the same as for "float", so the result alone does not show
    // that the name was unknown.
    return 0;
}

// One record serves both signs, so "unsigned int" and "int" find the same one. The result points
// into impl.integers, and recording another integer may invalidate it; look records up after the
// integers are complete. Null means that no record has the name.
const PaInitInteger* PaFindInteger(const PaInitImpl& impl, const std::string& name) {
    for (const PaInitInteger& record : impl.integers) {
        if (record.name == name || record.signedName == name || record.unsignedName == name)
            return &record;
    }
    return nullptr;
}

PaInit::PaInit(ClGroupParser* languageGroup, ClArg* level0, ClArg* level1, ClArg* level2,
               ClArg* level3, ClArg* dialect1, ClArg* dialect2, bool assemblerMode)
    : impl_(new PaInitImpl) {
    impl_->languageGroup = languageGroup;
    // Entries 0 to 3 are the levels and entries 4 and 5 the dialects. InitCDialectAllowed relies
    // on this order when it computes an index.
    ClArg* handles[6] = {level0, level1, level2, level3, dialect1, dialect2};
    for (int i = 0; i < 6; ++i)
        impl_->languageHandles[i] = handles[i];
    impl_->assemblerMode = assemblerMode;
    // The set of names is shared between PaInit objects, so without this a second description
    // would be told that its integers are already initialized.
    IntegerNamesGiven().clear();
}

PaInit::~PaInit() { delete impl_; }

const std::string& PaInit::IncludeVariable() const { return impl_->includeVariable; }
const std::string& PaInit::SourceExtension() const { return impl_->sourceExtension; }

// ---------------------------------------------------------------------------
// Scalar types

void PaInit::InitChar(const char* name, const SsAbstractType* signedType,
                      const SsAbstractType* unsignedType, uint16_t signedParst,
                      uint16_t unsignedParst, uint16_t size, uint16_t alignment,
                      uint16_t fastPreference, bool plainCharSigned) {
    // A null name becomes empty text and then fails the name check instead of being dereferenced.
    std::string n = name ? name : "";
    if (n != "char")
        PaInitError("InitChar", "name not 'char'");
    if (impl_->hasChar)
        PaInitError("InitChar", "Already initialized char");
    ParstCheck("InitChar", signedParst, "sparst");
    ParstCheck("InitChar", unsignedParst, "uparst");
    SizeCheck(n, size, alignment);
    PaInitInteger record;
    record.name = n;
    record.signedType = signedType;
    record.unsignedType = unsignedType;
    record.signedParst = signedParst;
    record.unsignedParst = unsignedParst;
    record.size = size;
    record.alignment = alignment;
    record.fastPreference = fastPreference;
    // Both spelled-out names are stored so that PaFindInteger finds this record for "char",
    // "signed char" and "unsigned char" alike.
    record.signedName = "signed char";
    record.unsignedName = "unsigned char";
    record.plainCharSigned = plainCharSigned;
    // The null tests come before the Width calls and protect them. Both signs must have the same
    // width, because the record has a single size.
    if (size != 1 || !signedType || !unsignedType || signedType->Width() != unsignedType->Width())
        PaInitError("InitCharValue", "Not OK attributes");
    // The record is stored twice: charRecord gives Initialize the number of bits in a char, and
    // the copy in integers takes part in name lookup and size checks. A later change to one does
    // not reach the other.
    impl_->charRecord = record;
    impl_->hasChar = true;
    // Inserted at the front, so char comes before the other integers even when InitInteger was
    // called first.
    impl_->integers.insert(impl_->integers.begin(), record);
    // Registering the names lets a parst be turned back into a type name, as InitShiftCount and
    // InitJmpBuf do when they are given a parst.
    PaTypeToOther::Instance().SetParstName(signedParst, "signed char");
    PaTypeToOther::Instance().SetParstName(unsignedParst, "unsigned char");
}

void PaInit::InitInteger(const char* name, const SsAbstractType* signedType,
                         const SsAbstractType* unsignedType, uint16_t signedParst,
                         uint16_t unsignedParst, uint16_t size, uint16_t alignment,
                         uint16_t fastPreference) {
    std::string n = name ? name : "";
    // Only the signed names are accepted, since one call records both signs. insert reports false
    // in its second member when the name was already there, which detects a repeated call.
    if (n == "short int" || n == "int" || n == "long int" || n == "long long int") {
        if (!IntegerNamesGiven().insert(n).second)
            PaInitError("InitInteger",
                        "Already initialized " + (n == "long long int" ? "long long" : n));
    } else if (n == "char") {
        PaInitError("InitInteger", "Initializing char here ?");
    } else {
        PaInitError("InitInteger", "Unknown type");
    }
    ParstCheck("InitInteger", signedParst, "sparst");
    ParstCheck("InitInteger", unsignedParst, "uparst");
    SizeCheck(n, size, alignment);
    PaInitInteger record;
    record.name = n;
    record.signedType = signedType;
    record.unsignedType = unsignedType;
    record.signedParst = signedParst;
    record.unsignedParst = unsignedParst;
    record.size = size;
    record.alignment = alignment;
    record.fastPreference = fastPreference;
    // For "int" the record answers to "int" and "unsigned int"; the signed name carries no prefix.
    record.signedName = n == "char" ? "signed char" : n;
    record.unsignedName = "unsigned " + n;
    impl_->integers.push_back(record);
    // The types are tested for null before their widths are compared. One size and alignment cover
    // both signs, so the widths must agree.
    if (!signedType || !unsignedType || signedType->Width() != unsignedType->Width())
        PaInitError("InitIntegerValue", n + " - not OK attributes");
    PaTypeToOther::Instance().SetParstName(unsignedParst, "unsigned " + n);
    PaTypeToOther::Instance().SetParstName(signedParst, n);
}

void PaInit::InitBool(const char* name) {
    // A bool without a parst of its own is legal, so there is no parst check here, unlike in the
    // overload that takes one.
    impl_->boolRecord = SpecialInteger("InitBool", name, kPaNoParst);
}

void PaInit::InitBool(const char* name, uint16_t parst) {
    // There is no test for an earlier call: the last InitBool determines the record.
    impl_->boolRecord = SpecialInteger("InitBool", name, parst);
    ParstCheck("InitBool", parst, "parst");
    PaTypeToOther::Instance().SetParstName(parst, "bool");
}

void PaInit::InitWchar_t(const char* name) {
    // As with bool, wchar_t may just borrow an existing integer type, and kPaNoParst records that
    // it has no parst of its own.
    impl_->wcharRecord = SpecialInteger("InitWchar_t", name, kPaNoParst);
}

void PaInit::InitWchar_t(const char* name, uint16_t parst) {
    impl_->wcharRecord = SpecialInteger("InitWchar_t", name, parst);
    ParstCheck("InitWchar_t", parst, "parst");
    PaTypeToOther::Instance().SetParstName(parst, "wchar_t");
}

void PaInit::InitFloat(bool nanHasHighMantissaBit, bool noSubnormals) {
    impl_->nanHasHighMantissaBit = nanHasHighMantissaBit;
    impl_->noSubnormals = noSubnormals;
    // The flag is needed because false for both properties is a valid description; Initialize
    // could not otherwise tell it from a call that was never made.
    impl_->floatPropertiesSet = true;
}

void PaInit::InitFloat(const char* name, const SsAbstractType* type, uint16_t parst,
                       uint16_t size, uint16_t alignment) {
    std::string n = name ? name : "";
    if (n != "float" && n != "double" && n != "long double") {
        PaInitError("InitFloat", "Unknown type");
    } else {
        // The list holds a record for each name given so far, so a second "double" is found here
        // and reported.
        for (const PaInitFloat& f : impl_->floats) {
            if (f.name == n)
                PaInitError("InitFloat", "Already initialized " + n);
        }
    }
    ParstCheck("InitFloat", parst, "parst");
    SizeCheck(n, size, alignment);
    impl_->floats.push_back(PaInitFloat{n, type, parst, size, alignment});
    PaTypeToOther::Instance().SetParstName(parst, n);
}

// The name is not compared with a list of known types, and it is not registered with
// PaTypeToOther, so this call gives InitShiftCount and InitJmpBuf no name for the parst.
void PaInit::InitFixedPoint(const char* name, const SsAbstractType* type, uint16_t parst,
                            uint16_t size, uint16_t alignment) {
    std::string n = name ? name : "";
    ParstCheck("InitFixedPoint", parst, "parst");
    SizeCheck(n, size, alignment);
    impl_->fixedPoints.push_back(PaInitFixedPoint{n, type, parst, size, alignment});
}

// ---------------------------------------------------------------------------
// Memories

namespace {

// The common end of the function and data memory calls. Size and alignment are those of a pointer
// into the memory, not of the memory itself. Errors from here name the operation InitMemoryAttr
// for both callers.
void RecordMemory(PaInitImpl& impl, PaInitMemory record) {
    std::string display = record.keyword + " pointer";
    ParstCheck("InitMemoryAttr", record.pointerParst, "parst");
    SizeCheck(display, record.size, record.alignment);
    impl.memories.push_back(record);
    PaTypeToOther::Instance().SetParstName(record.pointerParst, display);
}

} // namespace

void PaInit::InitFunctionMemoryAttr(const char* keyword, const SsAbstractType* pointerType,
                                    uint16_t pointerParst, uint16_t size, uint16_t alignment,
                                    uint16_t memory, bool visible, const char* messageSuffix) {
    PaInitMemory record;
    record.keyword = keyword ? keyword : "";
    record.pointerType = pointerType;
    record.pointerParst = pointerParst;
    record.size = size;
    record.alignment = alignment;
    record.memory = memory;
    // This flag separates function memories from data memories in the shared list. The index type
    // and the heap flag are not set, as this call has no arguments for them.
    record.codeMemory = true;
    record.visible = visible;
    record.hasSuffix = messageSuffix != nullptr;
    record.messageSuffix = messageSuffix ? messageSuffix : "";
    RecordMemory(*impl_, record);
}

void PaInit::InitDataMemoryAttr(const char* keyword, const SsAbstractType* pointerType,
                                uint16_t pointerParst, uint16_t size, uint16_t alignment,
                                uint16_t memory, bool hasHeap, const char* indexType,
                                bool visible, const char* messageSuffix) {
    std::string index = indexType ? indexType : "";
    // The first 8 characters are enough to refuse each "unsigned" type: an index into a data
    // memory has to be signed.
    if (index.empty() || index.compare(0, 8, "unsigned") == 0)
        PaInitError("InitDataMemoryAttr", "Bad index-type");
    // Plain char leaves its sign to the target, so the signed form is recorded instead. After this
    // step the index type always spells out its sign when it is a char.
    if (index == "char")
        index = "signed char";
    PaInitMemory record;
    record.keyword = keyword ? keyword : "";
    record.pointerType = pointerType;
    record.pointerParst = pointerParst;
    record.size = size;
    record.alignment = alignment;
    record.memory = memory;
    record.indexType = index;
    record.hasHeap = hasHeap;
    record.visible = visible;
    record.hasSuffix = messageSuffix != nullptr;
    record.messageSuffix = messageSuffix ? messageSuffix : "";
    RecordMemory(*impl_, record);
}

void PaInit::AddNoVariableMemory(uint16_t memory) { impl_->noVariableMemories.insert(memory); }

// This and the other setters that take a memory and a value keep one value per memory, and a later
// call replaces the earlier one. The memory number is not compared with the recorded memories, so
// these calls may come before InitDataMemoryAttr.
void PaInit::SetHeapSegmentName(uint16_t memory, const char* segment) {
    impl_->heapSegmentNames[memory] = segment ? segment : "";
}

void PaInit::SetMemoryPageSize(uint16_t memory, uint64_t pageSize) {
    impl_->pageSizes[memory] = pageSize;
}

void PaInit::SetHeapMemory(uint16_t memory, uint16_t heapMemory) {
    impl_->heapMemories[memory] = heapMemory;
}

void PaInit::SetMemoryIntPtrType(uint16_t memory, const char* integerType) {
    impl_->intPtrTypes[memory] = integerType ? integerType : "";
}

void PaInit::AddHalfSizeMemory(uint16_t memory) { impl_->halfSizeMemories.insert(memory); }

// ---------------------------------------------------------------------------
// Attributes

void PaInit::InitDataTypeAttr(const char* keyword, uint16_t number, bool available,
                              const char* messageSuffix) {
    // Data type attributes have offset 0 and keep their numbers, from 0 to 32.
    impl_->dataTypeAttributes.push_back(
        Attribute("InitDataTypeAttr", keyword, number, 0, 32, available, messageSuffix));
}

void PaInit::InitFunctionTypeAttr(const char* keyword, uint16_t number, bool available,
                                  const char* messageSuffix) {
    // The number is shifted by 4: 0 is recorded as 4 and the largest, 28, as 32.
    impl_->functionTypeAttributes.push_back(
        Attribute("InitFunctionTypeAttr", keyword, number, 4, 28, available, messageSuffix));
}

void PaInit::InitDataObjectAttr(const char* keyword, uint16_t number, bool available,
                                const char* messageSuffix) {
    // The number is shifted by 2, so 0 to 30 become 2 to 32.
    impl_->dataObjectAttributes.push_back(
        Attribute("InitDataObjectAttr", keyword, number, 2, 30, available, messageSuffix));
}

void PaInit::InitFunctionObjectAttr(const char* keyword, uint16_t number, bool available,
                                    const char* messageSuffix) {
    // The number is shifted by 3, so 0 to 29 become 3 to 32.
    impl_->functionObjectAttributes.push_back(
        Attribute("InitFunctionObjectAttr", keyword, number, 3, 29, available, messageSuffix));
}

// ---------------------------------------------------------------------------
// Structural parsts and internal types

void PaInit::InitVoidParst(uint16_t parst) {
    // The parst is not checked here or in the union, struct, function and array calls. Initialize
    // refuses kPaNoParst for these five kinds.
    impl_->voidParst = parst;
    PaTypeToOther::Instance().SetParstName(parst, "void");
}

void PaInit::InitUnionParst(uint16_t parst) {
    impl_->unionParst = parst;
    PaTypeToOther::Instance().SetParstName(parst, "union");
}

void PaInit::AddTypeMapperRecord(uint16_t first, uint16_t second, uint16_t third,
                                 uint32_t fourth) {
    impl_->typeMapperRecords.push_back(PaTypeMapperRecord{first, second, third, fourth});
}

void PaInit::InitStructParst(uint16_t parst) {
    impl_->structParst = parst;
    PaTypeToOther::Instance().SetParstName(parst, "struct");
}

void PaInit::EnableSingleMemberEquivalence() { impl_->singleMemberEquivalence = true; }

void PaInit::InitFunctionParst(uint16_t parst) {
    impl_->functionParst = parst;
    PaTypeToOther::Instance().SetParstName(parst, "function");
}

void PaInit::InitArrayParst(uint16_t parst) {
    impl_->arrayParst = parst;
    PaTypeToOther::Instance().SetParstName(parst, "array");
}

void PaInit::SetMinStructureAlignment(uint16_t alignment) {
    // Initialize does not look at this value, so zero has to be caught here.
    if (alignment == 0)
        PaInitError("SetMinStructureAlignment", "0 alignment not allowed");
    impl_->minStructureAlignment = alignment;
}

void PaInit::EnablePragmaPack(bool allowed) { impl_->pragmaPackAllowed = allowed; }

namespace {

// Whether plain char is signed depends on the target, as plainCharSigned shows, so an internal
// type must name its sign.
void CheckNotChar(const char* operation, const std::string& name) {
    GeCheck(name != "char",
            "%s: Cannot set internal types to 'char' - use 'signed char' or 'unsigned char' "
            "instead.",
            operation);
}

} // namespace

void PaInit::InitShiftCount(uint16_t parst) {
    // The parst is looked up by name, so the type it belongs to must have been recorded first. The
    // temporary string lives until the call ends, and the overload makes its own copy.
    InitShiftCount(PaTypeToOther::Instance().ParstName(parst).c_str());
}

void PaInit::InitShiftCount(const char* typeName) {
    std::string n = typeName ? typeName : "";
    CheckNotChar("InitShiftCount", n);
    impl_->shiftCountType = n;
}

void PaInit::SetDefaultPointerMemories(uint16_t dataMemory, uint16_t functionMemory) {
    // Initialize refuses kPaNoMemory for either of the two, so both defaults have to be given.
    impl_->defaultDataMemory = dataMemory;
    impl_->defaultFunctionMemory = functionMemory;
}

void PaInit::InitIntPtrT(const char* typeName) {
    // Only plain "char" is refused here. That the type is signed is checked later, in Initialize.
    std::string n = typeName ? typeName : "";
    CheckNotChar("InitIntPtrT", n);
    impl_->intPtrType = n;
}

void PaInit::InitJmpBuf(uint16_t parst, uint32_t count) {
    // Like InitShiftCount, this needs the element type to have been recorded before its parst can
    // be turned into a name.
    InitJmpBuf(PaTypeToOther::Instance().ParstName(parst).c_str(), count);
}

void PaInit::InitJmpBuf(const char* elementType, uint32_t count) {
    std::string n = elementType ? elementType : "";
    CheckNotChar("InitJmpBuf", n);
    impl_->jmpBufElementType = n;
    impl_->jmpBufCount = count;
}

void PaInit::SetThirdPointerMemory(uint16_t memory) { impl_->thirdPointerMemory = memory; }

// ---------------------------------------------------------------------------
// Keywords, pragmas and switches

void PaInit::SetInterruptKeyword(bool enable, bool underscoreOnly) {
    // The five keyword setters store the same three values, 0, 1 or 2, which KeywordMode works
    // out. A later call for the same keyword replaces the mode.
    impl_->interruptMode = KeywordMode(enable, underscoreOnly);
}
void PaInit::SetTrapKeyword(bool enable, bool underscoreOnly) {
    impl_->trapMode = KeywordMode(enable, underscoreOnly);
}
void PaInit::SetMonitorKeyword(bool enable, bool underscoreOnly) {
    impl_->monitorMode = KeywordMode(enable, underscoreOnly);
}
void PaInit::SetTaskKeyword(bool enable, bool underscoreOnly) {
    impl_->taskMode = KeywordMode(enable, underscoreOnly);
}
void PaInit::SetNoInitKeyword(bool enable, bool underscoreOnly) {
    impl_->noInitMode = KeywordMode(enable, underscoreOnly);
}

void PaInit::EnableMemoryPragma(bool allowed) { impl_->memoryPragmaAllowed = allowed; }
void PaInit::EnableFunctionPragma(bool allowed) { impl_->functionPragmaAllowed = allowed; }
// Only the pointer is stored, so the object must stay alive as long as the description uses it.
// Initialize reports a null pointer.
void PaInit::SetTargetControl(PaTargetControl* control) { impl_->targetControl = control; }

void PaInit::VaArgumentHandling(bool stackDecreasing, uint16_t stackAlignment,
                                bool alignmentExtraBefore) {
    impl_->vaStackDecreasing = stackDecreasing;
    impl_->vaStackAlignment = stackAlignment;
    impl_->vaAlignmentExtraBefore = alignmentExtraBefore;
    // The three values do not show whether they were given, so this flag records the call for
    // Initialize.
    impl_->vaArgumentsSet = true;
}

void PaInit::InitCDialectAllowed(int level, int dialect) {
    if (impl_->dialectAllowedDone)
        PaInitError("InitCDialectAllowed", "Already done this");
    // Set before the arguments are looked at, so the call counts as made even when neither value
    // selects a handle.
    impl_->dialectAllowedDone = true;
    // A level outside 0 to 3 selects nothing and leaves allowedLevel unchanged; this also keeps
    // the index within the handle array.
    if (level >= 0 && level <= 3)
        impl_->allowedLevel = impl_->languageHandles[level];
    // Dialect 1 gives index 4 and dialect 2 gives index 5, the places the constructor filled after
    // the four levels. Other values leave allowedDialect unchanged.
    if (dialect == 1 || dialect == 2)
        impl_->allowedDialect = impl_->languageHandles[3 + dialect];
}

void PaInit::EnableMultipleInheritance() { impl_->multipleInheritance = true; }

void PaInit::InitPredefinedMacros(const char* name, const char* value) {
    std::string n = name ? name : "";
    // A macro may be given once. The test must come before the assignment, because indexing the
    // map creates the entry.
    if (impl_->targetMacros.count(n))
        PaInitError("InitPredefinedMacros", "Already inserted this macro " + n);
    impl_->targetMacros[n] = value ? value : "";
}

const char* PaInit::SetPreIncludeText(const char* text) {
    impl_->preIncludeText = text;
    return text;
}

bool PaInit::EnableFixedPointTypes() {
    // Three places have to agree: the front end's global, PaQor and this record. The first two
    // change at once, without waiting for Initialize.
    fixed_point_types_enabled = TRUE;
    PaQor::EnableFixedPoint();
    impl_->fixedPointAllowed = true;
    return true;
}

void PaInit::InitObjectPragmas(const char* name, int kind) {
    std::string n = name ? name : "";
    if (n.empty())
        PaInitError("InitObjectPragmas", "No name on object pragma");
    impl_->objectPragmas.emplace_back(n, kind);
}

// Here and in the other calls without an argument, the call itself fixes the value, so repeating
// it changes nothing.
void PaInit::DisableEnumSwitch() { impl_->enumSwitch = false; }
void PaInit::SelectBitFieldStyle() { impl_->bitFieldStyle = true; }
void PaInit::TruncateOversizedBitFields() { impl_->bitFieldTruncation = true; }
void PaInit::DisallowConstDynamicInit() { impl_->constDynamicInit = false; }
void PaInit::DisallowLocatedConstants() { impl_->locatedConstants = false; }
void PaInit::DisallowRoot() { impl_->rootAllowed = false; }
void PaInit::SetLittleEndian(bool little) { impl_->littleEndian = little; }

// ---------------------------------------------------------------------------
// PaSetupAccessor

void PaInit::SetTargetId(uint16_t id) {
    char text[16];
    // The id is padded to at least four hex digits: 26 becomes "0x001a". A 16-bit id needs 7 bytes
    // with the terminator, which fits. The text is never empty, so Initialize accepts an id of 0
    // as set.
    std::snprintf(text, sizeof text, "0x%04x", unsigned(id));
    impl_->tidText = text;
}

void PaInit::SetVersion(int version, char subversion, int buildNumber) {
    // Only one upper-case letter is accepted. The version itself is not checked here, but
    // Initialize takes 0 to mean that SetVersion was not called.
    GeCheck(subversion >= 'A' && subversion <= 'Z', "Subversion must be in [A,Z]");
    impl_->version = version;
    impl_->subversion = subversion;
    impl_->buildNumber = buildNumber;
}

void PaInit::SetIncludeVariable(const char* name) { impl_->includeVariable = name ? name : ""; }

void PaInit::SetSourceExtension(const char* extension) {
    impl_->sourceExtension = extension ? extension : "";
}

// ---------------------------------------------------------------------------
// Completeness

void PaInit::Initialize() {
    // Has to run after the target has made its calls: it checks what the record holds and fills in
    // nothing that is missing. Optional parts such as fixed point, bool or wchar_t are not asked
    // for.
    PaInitImpl& d = *impl_;
    // Checked first because the size checks further down take the number of bits in a char from
    // this record.
    if (!d.hasChar)
        PaInitError("Initialize", "Char not initialized");
    if (!d.vaArgumentsSet)
        PaInitError("Initialize", "VaArgumentHandling() not called");
    const std::pair<const char*, uint16_t> structural[] = {{"void", d.voidParst},
                                                           {"union", d.unionParst},
                                                           {"struct", d.structParst},
                                                           {"function", d.functionParst},
                                                           {"array", d.arrayParst}};
    for (const auto& [kind, parst] : structural) {
        // The kind is passed as the operation, so a missing struct parst is reported under "PaInit
        // - struct".
        if (parst == kPaNoParst)
            PaInitError(kind, "parst not OK");
    }
    if (d.shiftCountType.empty())
        PaInitError("ShiftCount", "type not OK");
    if (d.defaultDataMemory == kPaNoMemory)
        PaInitError("Initialize", "Default data pointer memory not OK");
    if (d.defaultFunctionMemory == kPaNoMemory)
        PaInitError("Initialize", "Default func pointer memory not OK");
    if (d.intPtrType.empty())
        PaInitError("intptr_t", "type not OK");
    if (d.jmpBufElementType.empty())
        PaInitError("jmpbuf element type", "type not OK");
    // InitIntPtrT takes unsigned names without complaint, so the sign is checked here. "unsigned
    // int" matches the 9-character prefix and is reported.
    if (d.intPtrType.compare(0, 9, "unsigned ") == 0)
        MsConsole::Instance().ReportInternalError("PaInit", "intptr_t must be a signed type");
    // A missing type counts as 0 bits, so the check below reports it instead of reading through a
    // null pointer.
    int charBits = d.charRecord.signedType ? d.charRecord.signedType->Width() : 0;
    GeCheck(charBits == 8, "Char size (%d bits) other than 8 bits not supported", charBits);
    bool haveShort = false, haveInt = false, haveLong = false;
    // char takes part in this loop too, because InitChar put a copy of its record into the list.
    for (const PaInitInteger& r : d.integers) {
        int width = r.signedType ? r.signedType->Width() : 0;
        // Storage may be larger than the value but not smaller: a 32-bit type passes with size 4
        // (8 * 4 = 32) and fails with size 2, which holds only 16 bits.
        GeCheck(unsigned(charBits) * r.size >= unsigned(width),
                "PaInit - Size of '%s' (%lu bits) is not big enough to hold value (%lu bits)",
                r.name.c_str(), static_cast<unsigned long>(unsigned(charBits) * r.size),
                static_cast<unsigned long>(width));
        haveShort = haveShort || r.name == "short int";
        haveInt = haveInt || r.name == "int";
        haveLong = haveLong || r.name == "long int";
    }
    // "long long int" is not asked for, so a target may leave it out. The other three are
    // required.
    if (!haveShort || !haveInt || !haveLong)
        PaInitError("Initialize", "All integers not initialized");
    bool haveFloat = false, haveDouble = false, haveLongDouble = false;
    for (const PaInitFloat& f : d.floats) {
        int width = f.type ? f.type->Width() : 0;
        // The same rule as for integers: a 64-bit type needs a size of at least 8.
        GeCheck(unsigned(charBits) * f.size >= unsigned(width),
                "PaInit - Size of '%s' (%lu bits) is not big enough to hold value (%lu bits)",
                f.name.c_str(), static_cast<unsigned long>(unsigned(charBits) * f.size),
                static_cast<unsigned long>(width));
        haveFloat = haveFloat || f.name == "float";
        haveDouble = haveDouble || f.name == "double";
        haveLongDouble = haveLongDouble || f.name == "long double";
    }
    // All three names are required, even when a target gives two of them the same format.
    if (!haveFloat || !haveDouble || !haveLongDouble)
        PaInitError("Initialize", "All floats not initialized");
    if (!d.floatPropertiesSet)
        PaInitError("Initialize", "InitFloat(bool, bool) not called");
    if (!d.targetControl)
        PaInitError("Initialize", "No PaTargetControl object");
    // The text is empty only when SetTargetId was not called, since that method writes at least
    // the "0x" and four digits.
    if (d.tidText.empty())
        PaInitError("Initialize", "__TID__ macro value not set");
    if (d.version == 0)
        PaInitError("Initialize", "__VER__ macro value not set");
    // Set last, after the checks, so a check that leaves by an exception does not mark the
    // description as installed.
    d.installed = true;
}
