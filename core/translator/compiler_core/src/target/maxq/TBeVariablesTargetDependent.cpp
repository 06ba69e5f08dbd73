/*
 * Chooses the segments of MAXQ variables, asks for the start-up routines their memory needs, and
 * writes addresses as data. The segment functions reduce a variable to its memory attribute and a
 * segment kind, and FamilySegment turns that pair into a segment. The zeroed and initialized
 * generators request the clearing or copying routine as soon as they are constructed. In the data
 * line writer, AddressInPointer sets two flags, OutputLines leads to LabelText, which shapes the
 * label by them, and the flags are cleared again at the end.
 */
#include "target/maxq/TBeVariablesTargetDependent.h"

#include "backend/BeParst.h"
#include "backend/BeSegments.h"
#include "backend/BeVariables.h"
#include "console/MsConsole.h"
#include "optimizer/SsValue.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaTargetConfig.h"

namespace {

// Kinds within a segment group, as TaSegmentGroup numbers them.
enum SegmentKind : int { kZ = 0, kI = 1, kID = 2, kN = 3, kAN = 4, kC = 5, kSFR = 6, kAC = 7 };

// The memory attribute for which AbsoluteUninitializedSegment takes the kSFR segment instead of
// kAN.
constexpr uint16_t kIo = 2;

// Returns 0 for a null variable, a variable without a type or a type without a memory attribute.
// FamilySegment places 0 in the DATA16 family, whereas RequestStartUp reports it as an internal
// error.
uint16_t MemoryOf(PaVariableSymbol* variable) {
    PaType* type = variable ? variable->Type() : nullptr;
    return type && type->HasMemoryAttribute() ? uint16_t(type->MemoryAttribute()) : uint16_t(0);
}

bool IsData8(uint16_t memory) { return memory == 9 || memory == 10; }
bool IsData16(uint16_t memory) { return memory == 11 || memory == 12; }

// The start-up routine that clears (or copies) the memory of the attribute
// is required by the part.
void RequestStartUp(BeVariables& owner, OgSegmentPart* part, uint16_t memory, bool copy) {
    if (!part)
        return;
    // The value -1 means that no routine fits, so real ids must not be negative. Attribute 10 with
    // copy set picks CstartInitData8Copy, attribute 11 without it picks CstartInitZero, and
    // attribute 2 leaves -1 and is reported.
    int32_t id = -1;
    if (IsData8(memory))
        id = copy ? TaLibRoutineId::CstartInitData8Copy : TaLibRoutineId::CstartInitData8Zero;
    else if (IsData16(memory))
        id = copy ? TaLibRoutineId::CstartInitCopy : TaLibRoutineId::CstartInitZero;
    if (id < 0) {
        MsConsole::Instance().ReportInternalError(
            copy ? "TBeVariablesTargetDependent::RequestCopying"
                 : "TBeVariablesTargetDependent::RequestZeroing",
            "Illegal mattr");
        return;
    }
    OgOutput* output = owner.GetOutputGenerator();
    if (!output)
        return;
    // The requirement is attached to the part that holds the object, not to the module as a whole,
    // and names the library routine through an external label.
    part->Require(output->ExternalDataLabel(TaLibRoutineTable::Instance().Name(id)));
}

} // namespace

TBeVariablesTargetDependent::TBeVariablesTargetDependent(const TaTargetConfig& config,
                                                         TBeAllSegments& segments)
    : config_(config), segments_(segments) {}

const BeSegment* TBeVariablesTargetDependent::FamilySegment(uint16_t memoryAttribute,
                                                            int kindOffset) const {
    // Group 1 is taken for attributes 9 and 10 and group 0 for all others, including 0 and kIo.
    // The kinds must lie consecutively after SegmentZ() in the order of SegmentKind: attribute 9
    // with kID gives the segment two after the first one of group 1.
    TaSegmentGroup group(IsData8(memoryAttribute) ? 1 : 0);
    return segments_.Segment(group.SegmentZ() + kindOffset);
}

const BeSegment* TBeVariablesTargetDependent::UninitializedSegment(PaVariableSymbol* variable) {
    return FamilySegment(MemoryOf(variable), kN);
}

const BeSegment* TBeVariablesTargetDependent::ZeroedSegment(PaVariableSymbol* variable) {
    return FamilySegment(MemoryOf(variable), kZ);
}

const BeSegment* TBeVariablesTargetDependent::InitializedSegment(PaVariableSymbol* variable) {
    return FamilySegment(MemoryOf(variable), kI);
}

// Without constants in code, a constant shares the kI segment with initialized data.
// NewConstantGenerator has to make the same choice, so that the constant is also copied there at
// start-up.
const BeSegment* TBeVariablesTargetDependent::ConstantSegment(PaVariableSymbol* variable) {
    return FamilySegment(MemoryOf(variable), config_.IsConstInCode() ? kC : kI);
}

const BeSegment*
TBeVariablesTargetDependent::AbsoluteUninitializedSegment(PaVariableSymbol* variable) {
    return FamilySegment(MemoryOf(variable), MemoryOf(variable) == kIo ? kSFR : kAN);
}

const BeSegment* TBeVariablesTargetDependent::AbsoluteConstantSegment(PaVariableSymbol* variable) {
    return FamilySegment(MemoryOf(variable), kAC);
}

// The kID segment goes with kI of the same family: both come from the same memory attribute, so
// the initial values and the object they belong to cannot end up in different families.
const BeSegment* TBeVariablesTargetDependent::InitializerSegmentOf(PaVariableSymbol* variable) {
    return FamilySegment(MemoryOf(variable), kID);
}

// The writer receives this object as its target, so the directives it asks for are the MAXQ ones,
// such as DC16 for a word.
BeVariablesBasicType* TBeVariablesTargetDependent::NewDataLineWriter(
    OgOutput* output, const std::string& indentation, bool partOrder, OgSegmentPart* part) {
    return new TBeVariablesBasicType(output, indentation, partOrder, *this, part, config_);
}

BeVariableGenerator* TBeVariablesTargetDependent::NewInitializedGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint32_t alignment, bool keep,
    BeVariables& variables) {
    return new TBeInitializedVariableGenerator(variables, variable, snapshot, alignment, keep);
}

BeVariableGenerator* TBeVariablesTargetDependent::NewZeroedGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint32_t alignment, bool keep,
    BeVariables& variables) {
    return new TBeZeroedVariableGenerator(variables, variable, snapshot, alignment, keep);
}

// Serves values that have no variable. Object and snapshot are therefore null, and the memory
// attribute is passed on in their place, for the generator to find its segments and its start-up
// routine.
BeVariableGenerator* TBeVariablesTargetDependent::NewConstantGeneratorFor(
    uint16_t memoryAttribute, uint32_t alignment, BeVariables& variables) {
    if (config_.IsConstInCode())
        return BeVariablesTargetDependent::NewConstantGeneratorFor(memoryAttribute, alignment,
                                                                   variables);
    return new TBeInitializedVariableGenerator(variables, nullptr, nullptr, alignment, false,
                                               memoryAttribute);
}

BeVariableGenerator* TBeVariablesTargetDependent::NewConstantGenerator(
    PaVariableSymbol* variable, const BeSegmentSnapshot* snapshot, uint32_t alignment, bool keep,
    BeVariables& variables) {
    // Constants in code keep the default generator, so no copying routine is requested here;
    // otherwise the constant is treated exactly like an initialized variable.
    if (config_.IsConstInCode())
        return BeVariablesTargetDependent::NewConstantGenerator(variable, snapshot, alignment,
                                                                keep, variables);
    return new TBeInitializedVariableGenerator(variables, variable, snapshot, alignment, keep);
}

// ---------------------------------------------------------------------------
// Generators

TBeZeroedVariableGenerator::TBeZeroedVariableGenerator(BeVariables& owner,
                                                       PaVariableSymbol* object,
                                                       const BeSegmentSnapshot* snapshot,
                                                       uint64_t alignment, bool keep)
    : BeZeroedVariableGenerator(owner, object, snapshot, alignment, keep) {
    // Part() comes from the base class, so the request can be made only after the base constructor
    // has run. False selects the clearing routine.
    RequestStartUp(owner_, Part(), MemoryOf(object), false);
}

TBeInitializedVariableGenerator::TBeInitializedVariableGenerator(
    BeVariables& owner, PaVariableSymbol* object, const BeSegmentSnapshot* snapshot,
    uint64_t alignment, bool keep, uint16_t memoryAttribute)
    : BeInitializedVariableGenerator(owner, object, snapshot, alignment, keep, memoryAttribute) {
    // A null object has no type to read, so the attribute given to the constructor counts instead.
    // In this body virtual calls already reach the overrides below, which they would not do from
    // the base constructor.
    RequestStartUp(owner_, Part(), object ? MemoryOf(object) : memoryAttribute_, true);
}

// The segments of a value of a memory attribute: _I and _ID of its family.
const BeSegment* TBeInitializedVariableGenerator::SegmentOf(PaVariableSymbol* object,
                                                            const BeSegmentSnapshot* snapshot) {
    if (object)
        return BeInitializedVariableGenerator::SegmentOf(object, snapshot);
    // FamilySegment would put an unknown attribute in the DATA16 family without notice, so it is
    // stopped here. The result is then null, which callers must expect.
    if (!IsData8(memoryAttribute_) && !IsData16(memoryAttribute_)) {
        MsConsole::Instance().ReportInternalError("TBeInitializedVariableGenerator",
                                                  "Unhandled memory attribute");
        return nullptr;
    }
    // The cast is unchecked: the owner's target must be a TBeVariablesTargetDependent.
    auto& target = static_cast<TBeVariablesTargetDependent&>(owner_.Target());
    return target.FamilySegment(memoryAttribute_, kI);
}

const BeSegment* TBeInitializedVariableGenerator::InitializerSegmentOf(PaVariableSymbol* object) {
    if (object)
        return BeInitializedVariableGenerator::InitializerSegmentOf(object);
    // Gives null for the same attributes as SegmentOf, but without a second report.
    if (!IsData8(memoryAttribute_) && !IsData16(memoryAttribute_))
        return nullptr;
    auto& target = static_cast<TBeVariablesTargetDependent&>(owner_.Target());
    return target.FamilySegment(memoryAttribute_, kID);
}

// ---------------------------------------------------------------------------
// Data lines

TBeVariablesBasicType::TBeVariablesBasicType(OgOutput* output, const std::string& indentation,
                                             bool partOrder, BeVariablesTargetDependent& target,
                                             OgSegmentPart* part, const TaTargetConfig& config)
    : BeVariablesBasicType(output, indentation, partOrder, target, part, false),
      config_(config) {}

bool TBeVariablesBasicType::ConstantsInCodeOf68() const {
    return config_.IsMaxq68() && config_.IsConstInCode();
}

// A code address is a word offset: a pointer to a function holds half its
// byte address; a word-addressed pointer (parst 26, 28, 30) holds the word
// address (W:) of its object, cut to 16 bits.
void TBeVariablesBasicType::AddressInPointer(PaPointerType* type, PaSymbol* symbol,
                                             const SsValue& offset) {
    // The flags tell LabelText which form to write. A word-addressed pointer sets codeAddress_
    // alone, a plain data pointer dataAddress_ alone, and a function pointer that is not
    // word-addressed sets both. With no symbol the first gives "W:0" and the other two give "0".
    bool wordPointer = ParstIsIntPointer(type->Parst());
    PaType* pointee = type->ReferencedType();
    bool toFunction = pointee && pointee->AsFunction();
    codeAddress_ = toFunction || wordPointer;
    dataAddress_ = !wordPointer;
    // Joins the two words of the offset, with word 0 as the low half.
    uint64_t value = uint64_t(offset.ToWord(0)) | (uint64_t(offset.ToWord(1)) << 32);
    // The offset is cut to 16 bits before it is halved: 0x10006 becomes 6 and then 3. For a
    // word-addressed pointer to data it is cut but not halved, so 0x10006 stays 6.
    if (toFunction)
        value = (value & 0xFFFF) / 2;
    else if (wordPointer)
        value &= 0xFFFF;
    OutputLines(type->Size(), symbol, value, true);
    // Data lines written afterwards must get plain labels, so neither flag may stay set.
    codeAddress_ = dataAddress_ = false;
}

// For a function f the code form is "f/2", and for a variable v it is "W:v". A constant k in the
// code memory of MAXQ68 gives "W:k | 0x8000" as a code address and "k | 0x8000" as a data address.
// With both flags clear the base text is returned unchanged.
std::string TBeVariablesBasicType::LabelText(PaSymbol* symbol) {
    std::string text = BeVariablesBasicType::LabelText(symbol);
    PaVariableSymbol* variable = symbol ? symbol->AsVariableSymbol() : nullptr;
    bool constantData = variable && variable->IsReadOnly();
    if (codeAddress_) {
        if (!symbol)
            text = "W:0";
        else if (symbol->AsFunctionSymbol())
            text += "/2";
        else if (constantData && ConstantsInCodeOf68())
            text = "W:" + text + " | 0x8000";
        else if (symbol->AsDataSymbol())
            text = "W:" + text;
    }
    if (dataAddress_) {
        if (!symbol)
            text = "0";
        else if (constantData && ConstantsInCodeOf68())
            text += " | 0x8000";
    }
    return text;
}

void TBeVariablesBasicType::OutputLines(uint64_t size, PaSymbol* symbol, uint64_t value,
                                        bool hexadecimal) {
    PaVariableSymbol* variable = symbol ? symbol->AsVariableSymbol() : nullptr;
    // Only two-byte items that refer to a variable at an absolute address are written here, and
    // only for MAXQ68 with constants in code; all others take the base path.
    if (size == 2 && ConstantsInCodeOf68() && variable && variable->HasAbsoluteAddress()) {
        std::string label = LabelText(symbol);
        // For a label with this text the directive itself carries bit 15, placed in front of the
        // label.
        const char* directive =
            label.find("`?<Constant") != std::string::npos ? "DC16 0x8000 |" : "DC16";
        // Masking before the cast keeps the value within 0 to 65535, so an offset of -2 is written
        // as 0xFFFE and not as a negative number.
        EmitItem(size, directive, label, int64_t(value & 0xFFFF), hexadecimal);
        return;
    }
    BeVariablesBasicType::OutputLines(size, symbol, value, hexadecimal);
}
