#include "backend/BeTargetControl.h"

#include "backend/BeMessages.h"
#include "console/MsConsole.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/fe_init.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

namespace {

DiSourceRange At(const DiSourcePosition& position) { return DiSourceRange(position, position); }

} // namespace

bool BeHasOwnStorage(PaDataSymbol* object) {
    return object && (object->HasAllocation() || object->IsDefined());
}

BeTargetControl::BeTargetControl(const TaMemoryAttributeTable& table, bool segmentPragmasSupported)
    : table_(table), segmentPragmasSupported_(segmentPragmasSupported ? 1 : 0) {}

// An unset role gives -1, which callers test with "< 0" before they try a fallback role. An
// attribute of 0 therefore still counts as set.
int BeTargetControl::Entry(int role) const {
    const TaMemoryAttributeTable::Entry& entry = table_.entries[role];
    return entry.set ? int(entry.attribute) : -1;
}

// Does not return: the exception ends the whole check, so the code after a call to Fail can rely
// on the refused case being gone.
void BeTargetControl::Fail(uint16_t number, const DiSourcePosition& position,
                           const std::string& text) {
    ReportBeMessage(MsConsole::Error, number, At(position), text);
    throw Failure();
}

// ---------------------------------------------------------------------------
// Types

PaType* BeTargetControl::ApplyMemory(PaType* type, unsigned memory, const DiSourcePosition&) {
    return type ? type->WithMemoryAttribute(memory) : nullptr;
}

// Type attributes are taken as they are given: the type gets the attribute.
PaType* BeTargetControl::ApplyFunctionTypeAttribute(PaType* type, unsigned n,
                                                    const DiSourcePosition&) {
    return type ? type->WithExtendedAttribute(n) : nullptr;
}

PaType* BeTargetControl::ApplyDataTypeAttribute(PaType* type, unsigned n, const DiSourcePosition&) {
    return type ? type->WithAttribute(n) : nullptr;
}

// The function kinds are kept as numbered type attributes: 0 for interrupt, 1 for monitor, 2 for
// trap and 3 for task. The role choice and the checks in CheckFunctionDeclaration read these
// numbers, so the mapping must stay the same in both places.
PaType* BeTargetControl::ApplyInterrupt(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute0() : nullptr;
}
PaType* BeTargetControl::ApplyTrap(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute2() : nullptr;
}
PaType* BeTargetControl::ApplyMonitor(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute1() : nullptr;
}
PaType* BeTargetControl::ApplyTask(PaType* type, const DiSourcePosition&) {
    return type ? type->WithAttribute3() : nullptr;
}

PaType* BeTargetControl::OkToPointTo(PaType* type, const DiSourcePosition&) {
    if (!type)
        return nullptr;
    // The memory is put on the pointee before the pointer type is built from it. Null comes back
    // when the pointee has no memory and the table gives no default for it.
    PaType* pointee = type->AsFunction() ? FunctionPointerTarget(type) : DataPointerTarget(type);
    return pointee ? pointee->PointerToUnqualified() : nullptr;
}

PaType* BeTargetControl::SegmentType(const char*, PaType* type, const DiSourcePosition&) {
    return type;
}

namespace {

// A type with a memory attribute keeps it (or takes the replacement the
// table gives for it); one without gets the role's default, else the
// fallback role's; none when neither is set.
PaType* PointerTarget(const BeTargetControl& control, PaType* type, int role, int fallback) {
    if (type->HasMemoryAttribute()) {
        uint16_t memory = uint16_t(type->MemoryAttribute());
        // The first matching pair decides and its result is not looked up again: with the pairs 1
        // to 2 and 2 to 3, a type in memory 1 gets 2, not 3.
        for (const auto& [from, to] : control.Table().first) {
            if (from == memory)
                return type->WithMemoryAttribute(to);
        }
        return type;
    }
    int memory = control.Entry(role);
    if (memory < 0)
        memory = control.Entry(fallback);
    return memory < 0 ? nullptr : type->WithMemoryAttribute(unsigned(memory));
}

} // namespace

PaType* BeTargetControl::DataPointerTarget(PaType* type) {
    return PointerTarget(*this, type, kDataPointerTarget, kDataObject);
}

PaType* BeTargetControl::FunctionPointerTarget(PaType* type) {
    return PointerTarget(*this, type, kFunctionPointerTarget, kFunction);
}

// A missing type counts as alignment 1, which asks nothing of an address.
unsigned BeTargetControl::TypeAlignment(PaType* type) { return type ? type->Alignment() : 1; }

unsigned BeTargetControl::RequiredAlignment(PaDataSymbol* data) {
    return data ? TypeAlignment(data->Type()) : 1;
}

bool BeTargetControl::IsInterrupt(PaType* functionType) {
    return functionType && functionType->HasAttribute0();
}

bool BeTargetControl::IsTask(PaType* functionType) {
    return functionType && functionType->HasAttribute3();
}

// ---------------------------------------------------------------------------
// Pointers

// A memory reaches another through a chain of the relation's pairs (the
// relation has no cycles).
bool BeTargetControl::Reaches(int from, int to) const {
    if (from == to)
        return true;
    // Searches depth first. With the pairs 1 to 2 and 2 to 3, memory 1 reaches 3 by way of 2, but
    // 3 does not reach 1. Nothing here remembers visited memories, so a pair added to the table
    // must not close a cycle, or the recursion would not end.
    for (const auto& pair : table_.second)
        if (pair.first == from && Reaches(pair.second, to))
            return true;
    return false;
}

bool BeTargetControl::PointerConversionAllowed(int fromMemory, int toMemory) {
    return Reaches(fromMemory, toMemory);
}

// A pointer of one representation converts to another when the memory of
// the first reaches that of the second.
bool BeTargetControl::PointerConverts(uint16_t fromParst, uint16_t toParst) {
    const PaTypeToOther& mapper = PaTypeToOther::Instance();
    int from = mapper.MemoryOfPointerParst(fromParst);
    int to = mapper.MemoryOfPointerParst(toParst);
    // A negative memory means that the mapper knows none for this representation, and the
    // conversion is then refused.
    if (from < 0 || to < 0)
        return false;
    return PointerConversionAllowed(from, to);
}

// A pointer converts to one of the same representation, or to one into a
// memory that the pointee's memory reaches.
bool BeTargetControl::TypesCompatible(const PaType* a, const PaType* b, uint32_t*) {
    // Only a pair of two pointers is judged here; any other combination passes as compatible.
    if (!a || !b || !a->AsPointer() || !b->AsPointer())
        return true;
    return a->Parst() == b->Parst() || PointerConverts(a->Parst(), b->Parst());
}

// The memory that pointers into memories a and b both convert to: b when a
// reaches it, a when b reaches it, else one reached through b's pairs; -1
// when there is none.
int BeTargetControl::CommonMemory(int a, int b) const {
    if (Reaches(a, b))
        return b;
    if (Reaches(b, a))
        return a;
    // Walks on from b until it meets a memory that a reaches as well. With the pairs 1 to 3 and 2
    // to 3, memories 1 and 2 do not reach each other, but the pair from 2 leads to 3, which 1
    // reaches, so the answer is 3. When several would do, the order of the pairs decides.
    for (const auto& pair : table_.second) {
        if (pair.first != b)
            continue;
        int common = CommonMemory(a, pair.second);
        if (common >= 0)
            return common;
    }
    return -1;
}

// A pointer to b's pointee in the memory both pointees convert to.
PaType* BeTargetControl::CompositePointerType(PaType* a, PaType* b, uint32_t*) {
    if (!a || !b || !a->AsPointer() || !b->AsPointer())
        return b;
    const PaTypeToOther& mapper = PaTypeToOther::Instance();
    int from = mapper.MemoryOfPointerParst(a->Parst());
    int to = mapper.MemoryOfPointerParst(b->Parst());
    if (from < 0 || to < 0)
        return nullptr;
    // Pointers into the same memory need no new type, so b itself is the answer.
    if (from == to)
        return b;
    int common = CommonMemory(from, to);
    PaType* pointee = common >= 0 ? b->ReferencedType() : nullptr;
    if (!pointee)
        return nullptr;
    // The pointee gives up its own memory for the common one before the pointer is formed, so both
    // operands can convert to the result.
    return pointee->WithoutMemoryAttribute()->WithMemoryAttribute(unsigned(common))
        ->PointerToUnqualified();
}

// A reinterpreting cast between pointers: the target's message, if any, goes
// back in the option word, family letters in its low two bytes and the
// number above them.
bool BeTargetControl::CanReinterpret(const PaType* a, const PaType* b, uint32_t* option) {
    MsMessageId message;
    bool allowed = CheckPointerCast(a, b, &message);
    // The option word is written only when there is a message, so the caller's value stays
    // otherwise. The letters B and e with number 7 give 0x00076542. The casts to unsigned char
    // keep a letter with its top bit set from spreading ones over the higher bytes.
    if (option && message.HasFamily())
        *option = uint32_t(static_cast<unsigned char>(message.first)) |
                  uint32_t(static_cast<unsigned char>(message.second)) << 8 |
                  uint32_t(message.number) << 16;
    return allowed;
}

bool BeTargetControl::CheckPointerCast(const PaType*, const PaType*, MsMessageId*) {
    return true;
}

// ---------------------------------------------------------------------------
// Questions the back end answers yes or no to

bool BeTargetControl::CheckInitializer(PaDataSymbol*, const DiSourcePosition&) { return true; }

// An interrupt function is entered by its vector only, never called.
bool BeTargetControl::CheckCallWithCallee(PaFunctionSymbol*, PaType* functionType,
                                          const DiSourcePosition&, PaFunctionSymbol*) {
    return IsNotInterrupt(functionType);
}

bool BeTargetControl::CheckCall(PaFunctionSymbol*, PaType* functionType, const DiSourcePosition&) {
    return IsNotInterrupt(functionType);
}

// An unused routine may go unless its vector or the task scheduler enters it;
// an unused variable may always go.
bool BeTargetControl::RoutineMayBeRemoved(PaFunctionSymbol* routine) {
    // A null routine leads to a null type, which is neither interrupt nor task, so the answer is
    // then yes.
    PaType* type = routine ? routine->Type() : nullptr;
    return !IsInterrupt(type) && !IsTask(type);
}
bool BeTargetControl::VariableMayBeRemoved(PaVariableSymbol*) { return true; }

bool BeTargetControl::FunctionPointersCompatible(const PaType*, const PaType*) { return true; }

bool BeTargetControl::CallSiteQuery(PaFunctionSymbol*, int) { return false; }
bool BeTargetControl::CallQuery(PaFunctionSymbol*, int) { return false; }

// Every override with a covariant return keeps its body in a companion.
bool BeTargetControl::HasCompanionRoutine(PaFunctionSymbol*) {
    return true;
}

bool BeTargetControl::IsIntrinsic(PaSymbol*, int32_t&) { return false; }

// ---------------------------------------------------------------------------
// Data objects

bool BeTargetControl::CheckDataDeclaration(PaSymbol*, unsigned flags, PaDataSymbol* data, bool,
                                           const DiSourcePosition& position) {
    if (!data || !data->Type())
        return true;
    return CheckDataObject(data, flags, position, false);
}

// Settles the memory of an object. A memory already in the type stands; otherwise an active
// constseg serves constants, an active dataseg serves no-init variables, and the table serves the
// rest by role. The result is written back into the object's type, where the later checks find it.
// False means that no source gave a memory.
bool BeTargetControl::AssignDefaultDataAttribute(PaDataSymbol* object, unsigned flag,
                                                 const DiSourcePosition& position) {
    PaType* type = object->Type();
    if (type->HasMemoryAttribute()) {
        // In the GNU dialect __typeof__ of a variable carries the memory the
        // variable was given; the memory of automatic objects comes that way
        // into "__typeof__(a) b" and is not refused.
        bool carried = gnu_mode && int(type->MemoryAttribute()) == Entry(kAutomatic);
        if (object->IsAutomatic() && !carried)
            Fail(9, position);
        return true;
    }
    PaVariableSymbol* variable = object->AsVariableSymbol();
    bool constant = variable && variable->IsReadOnly();
    bool noInit = variable && variable->HasAttributeNoInit();
    int memory = -1;
    if (constant && constSegActive_)
        memory = constSegAttribute_;
    else if (noInit && dataSegActive_)
        memory = dataSegAttribute_;
    else {
        int role = kOther;
        // Automatic is tested first, so an automatic object with an absolute address still gets
        // the automatic role here and is refused later by CheckLocation. Of the located ones, a
        // constant takes kLocatedConstant whatever the flag says; the flag only divides the
        // others.
        if (object->IsAutomatic())
            role = kAutomatic;
        else if (variable && variable->HasAbsoluteAddress())
            role = constant ? kLocatedConstant : (flag ? kLocatedFlagged : kLocated);
        else if (constant)
            role = kConstant;
        else
            role = flag ? kOtherFlagged : kOther;
        // A role without an entry of its own falls back to the general one for data objects.
        memory = Entry(role);
        if (memory < 0)
            memory = Entry(kDataObject);
    }
    if (memory < 0)
        return false;
    object->SetType(type->WithMemoryAttribute(unsigned(memory)));
    return true;
}

bool BeTargetControl::CheckDataObject(PaDataSymbol* object, unsigned flag,
                                      const DiSourcePosition& position, bool resetPragmas) {
    // The pragmas are restored on every way out.
    struct Saved {
        // Fail leaves by an exception, so the restoring is done in a destructor, which runs then
        // as well as on a return. The two flags are enough, because the recorded attributes and
        // records are not changed during the check.
        BeTargetControl& control;
        uint8_t constActive, dataActive;
        ~Saved() {
            control.constSegActive_ = constActive;
            control.dataSegActive_ = dataActive;
        }
    } saved{*this, constSegActive_, dataSegActive_};
    if (resetPragmas)
        constSegActive_ = dataSegActive_ = 0;

    // This must be read before the default is assigned: afterwards the type carries a memory in
    // either case, and one written in the source could no longer be told from a default.
    bool explicitMemory = object->Type()->HasMemoryAttribute();
    uint16_t explicitAttribute =
        explicitMemory ? uint16_t(object->Type()->MemoryAttribute()) : uint16_t(0);
    if (!AssignDefaultDataAttribute(object, flag, position))
        return false;
    PaVariableSymbol* variable = object->AsVariableSymbol();
    bool constant = variable && variable->IsReadOnly();
    if (BeHasOwnStorage(object) && object->IsStaticStorage()) {
        DiSourceRange where(position, position);
        if (constant) {
            if (constSegActive_ && explicitMemory && explicitAttribute != constSegAttribute_)
                ReportBeMessage(MsConsole::Remark, 7, where, "constseg");
        } else if (dataSegActive_) {
            // At most one of the two messages appears: the remark on a differing memory comes
            // first, and the warning is for a variable that is not no-init while a dataseg is
            // active.
            if (explicitMemory && explicitAttribute != dataSegAttribute_)
                ReportBeMessage(MsConsole::Remark, 7, where, "dataseg");
            else if (!(variable && variable->HasAttributeNoInit()))
                ReportBeMessage(MsConsole::Warning, 8, where);
        }
    }
    bool located = variable && variable->HasAbsoluteAddress();
    if (located)
        CheckLocation(object, position);
    if (variable && variable->SegmentName())
        CheckSegmentName(object, flag, position);
    if (located) {
        // The alignment is read from the type now that its memory is settled. An object aligned to
        // 4 at address 0x1002 leaves a remainder of 2 and is refused. Testing for more than 1
        // first also keeps an alignment of 0 out of the division.
        unsigned alignment = TypeAlignment(object->Type());
        if (alignment > 1 && variable->AbsoluteAddress() % alignment != 0)
            ReportMisalignedLocation(position);
    }
    return true;
}

void BeTargetControl::CheckLocation(PaDataSymbol* object, const DiSourcePosition& position) {
    // The automatic case goes first so that it gets its own message; a constant or no-init
    // automatic object would pass the second test.
    if (object->IsAutomatic())
        Fail(21, position);
    PaVariableSymbol* variable = object->AsVariableSymbol();
    bool constant = variable && variable->IsReadOnly();
    bool noInit = variable && variable->HasAttributeNoInit();
    if (!constant && !noInit)
        Fail(22, position);
}

void BeTargetControl::CheckSegmentName(PaDataSymbol* object, unsigned flag,
                                       const DiSourcePosition& position) {
    if (!BeHasOwnStorage(object))
        return;
    PaVariableSymbol* variable = object->AsVariableSymbol();
    const char* name = variable ? variable->SegmentName() : nullptr;
    if (!name)
        return;
    bool constant = variable->IsReadOnly();
    bool noInit = variable->HasAttributeNoInit();
    // A constant may name a segment whatever the flag says, a no-init variable only when the flag
    // is clear. Everything else with a segment name ends at the Fail below.
    if (object->IsStaticStorage() && (constant || (noInit && !flag))) {
        int kind = constant ? BeNamedSegmentRegistry::kConstantSegment
                            : BeNamedSegmentRegistry::kDataSegment;
        uint16_t memory =
            object->Type()->HasMemoryAttribute() ? uint16_t(object->Type()->MemoryAttribute()) : 0;
        if (!BeNamedSegmentRegistry::Instance().RegisterSegmentUse(name, kind, memory, nullptr))
            Fail(6, position, name);
        return;
    }
    Fail(10, position);
}

void BeTargetControl::ReportMisalignedLocation(const DiSourcePosition& position) {
    Fail(16, position);
}

// ---------------------------------------------------------------------------
// Functions

bool BeTargetControl::CheckRoutineDeclaration(PaFunctionSymbol* routine,
                                              const DiSourcePosition& position) {
    if (!routine || !routine->Type())
        return true;
    return CheckFunctionObject(routine, position);
}

bool BeTargetControl::CheckFunctionObject(PaFunctionSymbol* function,
                                          const DiSourcePosition& position) {
    // A non-static member is refused before its parameters are looked at:
    // its object parameter would give Be014 instead.
    PaFunctionSymbolExpanded* expanded = function->AsFunctionExpanded();
    if (IsInterrupt(function->Type()) && expanded && expanded->IsMemberFunction() &&
        !function->IsStatic())
        ReportMemberInterrupt(position);
    if (!CheckFunctionDeclaration(function, position))
        return false;
    if (function->HasAbsoluteAddress())
        ReportFunctionLocation(position);
    // This has to follow CheckFunctionDeclaration, which may have just put the default memory on
    // the function's type; the registry records that memory with the name.
    if (function->SegmentName())
        RegisterFunctionSegment(function, position);
    return true;
}

// Gives the function its memory and checks the rules for main, vectors and interrupt functions.
// Rule violations that have a message throw through Fail. A plain false means that no memory could
// be found, or that an interrupt function is also a task or a trap.
bool BeTargetControl::CheckFunctionDeclaration(PaFunctionSymbol* function,
                                               const DiSourcePosition& position) {
    // A function without a memory attribute gets the default memory of its
    // kind; a later declaration without one takes the memory recorded here.
    PaType* type = function->Type();
    if (!type->HasMemoryAttribute()) {
        // The first attribute found decides, in the order interrupt, trap, monitor, task: a
        // function marked both interrupt and monitor takes the interrupt role. A role without an
        // entry falls back to that of a plain function.
        int role = type->HasAttribute0()   ? kInterruptFunction
                   : type->HasAttribute2() ? kTrapFunction
                   : type->HasAttribute1() ? kMonitorFunction
                   : type->HasAttribute3() ? kTaskFunction
                                           : kFunction;
        int memory = Entry(role);
        if (memory < 0)
            memory = Entry(kFunction);
        if (memory >= 0)
            type = function->SetType(type->WithMemoryAttribute(unsigned(memory)));
    }
    // True whenever the type now has a memory, whether the declaration or the table gave it.
    bool defaulted = type->HasMemoryAttribute();
    const char* name = function->Name();
    // The name is tested for null before a std::string is built from it, as null is not allowed
    // there. A main that is not global is an ordinary function, and the task attribute is not
    // among those refused for main.
    bool isMain = name && std::string(name) == "main" && function->IsGlobal();
    if (isMain && (type->HasAttribute0() || type->HasAttribute2() || type->HasAttribute1()))
        Fail(18, position);
    if (!defaulted)
        return false;
    // This comes before the return for ordinary functions, because a vector on a function that is
    // neither interrupt nor trap is exactly what it has to catch.
    if (!CheckVector(function, position))
        Fail(13, position);
    if (!IsInterrupt(type))
        return true;
    if (IsTask(type) || type->HasAttribute2())
        return false;
    if (type->ParamCount() != 0)
        Fail(14, position);
    PaType* result = type->ResultType();
    // A missing result type passes just as void does.
    if (result && !result->AsVoid())
        Fail(17, position);
    return true;
}

bool BeTargetControl::CheckVector(PaFunctionSymbol* function, const DiSourcePosition&) {
    PaType* type = function->Type();
    return !function->HasVectors() || IsInterrupt(type) || type->HasAttribute2();
}

void BeTargetControl::ReportFunctionLocation(const DiSourcePosition& position) {
    Fail(11, position);
}

void BeTargetControl::RegisterFunctionSegment(PaFunctionSymbol* function,
                                              const DiSourcePosition& position) {
    const char* name = function->SegmentName();
    PaType* type = function->Type();
    uint16_t memory = type->HasMemoryAttribute() ? uint16_t(type->MemoryAttribute()) : 0;
    if (!BeNamedSegmentRegistry::Instance().RegisterSegmentUse(
            name, BeNamedSegmentRegistry::kNoKind, memory, nullptr))
        Fail(6, position, name);
}

void BeTargetControl::ReportMemberInterrupt(const DiSourcePosition& position) {
    Fail(15, position);
}

// ---------------------------------------------------------------------------
// Segment pragmas

int BeTargetControl::SegmentPragmaGetDefaultMattr(bool) {
    MsConsole::Instance().ReportInternalError("BeTargetControl::SegmentPragmaGetDefaultMattr",
                                              "Target should override this method");
    // The negative value makes SegmentPragma give up before it changes any state.
    return -1;
}

bool BeTargetControl::AcceptsSegmentPragmaMattr(int) { return true; }

void* BeTargetControl::Segment(const char* name, int kind, bool memoryGiven, unsigned memory,
                               const DiSourcePosition& position, bool memoryPragma) {
    const BeSegmentSnapshot* snapshot = SegmentPragma(
        name ? name : "", kind == 1, memoryGiven ? int(memory) : -1, memoryPragma, position);
    return const_cast<BeSegmentSnapshot*>(snapshot);
}

const BeSegmentSnapshot* BeTargetControl::SegmentPragma(const std::string& name, bool isConstant,
                                                        int memory, bool resetOther,
                                                        const DiSourcePosition& position) {
    if (!segmentPragmasSupported_) {
        ReportBeMessage(MsConsole::Warning, 5, At(position));
        return nullptr;
    }
    if (!name.empty()) {
        if (memory < 0)
            memory = SegmentPragmaGetDefaultMattr(isConstant);
        if (memory < 0 || !AcceptsSegmentPragmaMattr(memory))
            return nullptr;
        // The record belongs to the registry and is only pointed to from here, so these pointers
        // must not be used after the registry has been cleared.
        const BeSegmentPragmaRecord* record = nullptr;
        int kind = isConstant ? BeNamedSegmentRegistry::kConstantSegment
                              : BeNamedSegmentRegistry::kDataSegment;
        if (!BeNamedSegmentRegistry::Instance().RegisterSegmentUse(name, kind, uint16_t(memory),
                                                                   &record)) {
            // Reported without Fail, so no exception reaches the caller, who gets null instead.
            ReportBeMessage(MsConsole::Error, 6, At(position), name);
            return nullptr;
        }
        if (isConstant) {
            constSegRecord_ = record;
            constSegActive_ = 1;
            constSegAttribute_ = uint16_t(memory);
            if (resetOther) {
                dataSegActive_ = 0;
                dataSegRecord_ = nullptr;
            }
        } else {
            dataSegRecord_ = record;
            dataSegActive_ = 1;
            dataSegAttribute_ = uint16_t(memory);
            if (resetOther) {
                constSegActive_ = 0;
                constSegRecord_ = nullptr;
            }
        }
    } else {
        // Ending a dataseg without resetOther leaves a constseg in force, and the other way round;
        // with resetOther both end.
        if (isConstant || resetOther) {
            constSegActive_ = 0;
            constSegRecord_ = nullptr;
        }
        if (!isConstant || resetOther) {
            dataSegActive_ = 0;
            dataSegRecord_ = nullptr;
        }
        if (!constSegActive_ && !dataSegActive_)
            return nullptr;
    }
    snapshots_.push_back(BeSegmentSnapshot{dataSegRecord_, constSegRecord_});
    return &snapshots_.back();
}
