// The code generator's tree factory.

#include "codegen/CgCvmFactory.h"

#include "backend/BeCallingConvention.h"
#include "codegen/CgCvm.h"
#include "codegen/CgCvmForest.h"
#include "codegen/CgFunctionInfo.h"
#include "codegen/CgInterface.h"
#include "codegen/CgRegisterAllocator.h"
#include "codegen/CgVariableTab.h"
#include "console/MsConsole.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TaIntrinsicHandler.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <cstring>

namespace {

// Kinds 3 to 5 are the call nodes that MakeCall builds, 5 being the thunk call. OperatorCvm relies
// on this test before it casts a node to CgCallCvmBase.
bool IsCall(const CgCvm* node) {
    return node && node->Kind() >= 3 && node->Kind() <= 5;
}

// An argument chain is linked through First() and ends at the first node that is not an argument,
// null included, so this test serves as the loop condition wherever a chain is walked.
bool IsArgument(const CgCvm* node) {
    return node && (node->Kind() == 44 || node->Kind() == 45);
}

// Null stands for "no known variable". Callers use that answer to fall back to the type's size and
// alignment or to give up a shortcut.
CgVariableLocation* VariableOf(CgCvm* node) {
    return CgIsVariableAddress(node) ? node->VariableLocation() : nullptr;
}

// The division lets the alignment be any number, not just a power of two: 10 rounded to 4 gives 13
// / 4 * 4 = 12. An alignment of 0 or 1 returns x unchanged, which also avoids dividing by zero.
uint64_t RoundUp(uint64_t x, uint64_t a) {
    return a > 1 ? (x + a - 1) / a * a : x;
}

// The function type of a callee's type: the type itself or what it points to.
PaType* FunctionTypeOf(PaType* type) {
    if (!type)
        return nullptr;
    if (type->AsFunction())
        return type;
    // A call through a pointer arrives here with the pointer's type, so one level of indirection
    // is looked through. Anything else gives null, which MakeCall treats as a callee without a
    // prototype.
    PaType* target = type->ReferencedType();
    return target && target->AsFunction() ? target : nullptr;
}

// The widest signed integer of at most 32 bits.
PaType* WidestSigned32() {
    PaType* type = PaIntegerType::SignedOfSize(4);
    if (type && type->Size() > 4)
        type = type->NextLesserInteger();
    return type;
}

bool HasPrototype(PaType* functionType) {
    return functionType && functionType->HasPrototype();
}

} // namespace

// The factory owns both objects from here on and deletes them in its destructor. The convention
// may be null; CreateForest then asks the interface for one.
CgCvmFactory::CgCvmFactory(BeCallingConvention* convention, CgInterface* target) {
    interfaces_.emplace_back(convention, target);
}

CgCvmFactory::~CgCvmFactory() {
    // This covers the registered pairs. A convention that CreateForest got from
    // GetCallingConvention is not in the list and is not deleted here, nor is the forest.
    for (auto& [convention, target] : interfaces_) {
        delete convention;
        delete target;
    }
    free_register_file_C01();
}

// A null type counts as void, because statementParst_ holds the void type's parst once
// CreateForest has run.
int32_t CgCvmFactory::ParstOf(PaType* type) const {
    return type ? type->Parst() : statementParst_;
}

// The forest, its function information and its variable table are set together in CreateForest, so
// this one test covers them all. A method that gets false returns null or does nothing.
bool CgCvmFactory::Ready(const char* where) const {
    if (forest_)
        return true;
    MsConsole::Instance().ReportInternalError(where, "No forest is being built");
    return false;
}

// A null set, or one of another class, comes out as null, which the nodes take as "no set given".
CgLocationSet* CgCvmFactory::SetOf(BeLocationSet* set) const {
    return dynamic_cast<CgLocationSet*>(set);
}

// A null location gives an empty set rather than a null one. The forest creates the set.
CgLocationSet* CgCvmFactory::SetWith(CgVariableLocation* location) {
    CgLocationSet* set = forest_->NewLocationSet(nullptr);
    if (location)
        set->Insert(location);
    return set;
}

// Variables are unregistered while the nodes still exist. Deleting a node takes its children with
// it, so code that wants to keep a child has to detach it with SetFirst(nullptr) or
// SetSecond(nullptr) beforehand.
void CgCvmFactory::Destroy(CgCvm* tree) const {
    if (!tree)
        return;
    tree->UnregisterVariables();
    delete tree;
}

// --- Forests -------------------------------------------------------------------

CgCvmForest* CgCvmFactory::CreateForest(PaSymbol* function, DiStatement* debugStatement,
                                        const BeForestSettings& settings) {
    // Conversions left from an earlier function point at locations of that function's variable
    // table, so they must not reach the new forest.
    pending_.clear();
    BeForestSettings own = settings;
    bool noParameterCopyPropagation = false;
    // The changes go into a copy, leaving the caller's settings as they were. Level 2 runs as
    // level 3 with parameter copy propagation switched off, so the flag is what still tells the
    // two levels apart.
    if (own.optimizationLevel == 2) {
        own.optimizationLevel = 3;
        noParameterCopyPropagation = true;
    }
    if (own.flagSettingA == 2)
        own.flagSettingA = 3;

    PaFunctionSymbol* symbol = function ? function->AsFunctionSymbol() : nullptr;
    const std::pair<BeCallingConvention*, CgInterface*>* chosen = nullptr;
    // The loop does not stop at a match: if several interfaces accept the function, the one
    // registered last is used.
    for (const auto& pair : interfaces_)
        if (pair.second && pair.second->AcceptsFunction(symbol))
            chosen = &pair;
    if (!chosen) {
        GeCheck(false, "CgCvmFactory::CreateForest - No interface found");
        return nullptr;
    }
    interface_ = chosen->second;
    PaType* functionType = function ? function->Type() : nullptr;
    convention_ = chosen->first ? chosen->first : interface_->GetCallingConvention(functionType);
    set_register_target_C01(interface_, function, own.optimizationLevel, own.flagSettingB);

    forest_ = new CgCvmForest(function, convention_, *interface_, this, own,
                              noParameterCopyPropagation);
    // Both pointers are borrowed from the forest and are valid only as long as it lives.
    info_ = forest_->FunctionInfo();
    table_ = &info_->VariableTable();
    // Null means that the function returns its result directly. Kind 46 in OperatorCvm tests this,
    // so a value from the previous function must not survive.
    returnValue_ = nullptr;
    // This has to precede the first use of ParstOf with a null type and the first statement node,
    // which both read it.
    statementParst_ = PaType::VoidType()->Parst();
    CgFunctionArgument* hidden =
        info_->HasHiddenArgument() ? info_->Argument(info_->HiddenArgumentIndex()) : nullptr;
    PaType* resultType = BeFunctionResultType(info_->FunctionType());
    // A function that returns through a hidden address hands that address back, so its return node
    // takes the address's parst and not that of the result.
    returnParst_ = hidden ? ParstOf(hidden->Type()) : ParstOf(resultType);
    // The debug statement goes in ahead of the enter node, so the function's entry already falls
    // under it.
    if (debugStatement)
        AddDebugStatement(debugStatement, BeImmutableLocationSet());
    AddStatement(new CgEnterCvm(statementParst_, info_, returnParst_));

    if (hidden) {
        // The caller passes the place for the result as an extra argument. It is copied on entry
        // into a register temporary, and each return statement then reads the address from there.
        CgVariableLocation* incoming = table_->NewParameterLocation(
            hidden->Type(), nullptr, info_->HiddenArgumentIndex(), *hidden, 0);
        CgVariableLocation* temporary = table_->NewRegisterTemp(hidden->Type(), nullptr, 0);
        // If the address arrived in the frame, its slot becomes the temporary's master, as
        // ParameterLocation does for parameters passed on the stack.
        if (incoming && incoming->RootKind() == CgVariableLocation::kFrame)
            temporary->SetMaster(incoming);
        returnValue_ = temporary;
        CopyStatement(hidden->Type(), incoming, hidden->Type(), temporary, false, true);
    }
    return forest_;
}

void CgCvmFactory::AddDebugStatement(DiStatement* statement, const BeImmutableLocationSet& uses) {
    if (Ready("CgCvmFactory::AddDebugStatement"))
        forest_->AddDebugStatement(statement, uses);
}

void CgCvmFactory::AddStatement(CgCvm* tree) {
    if (!Ready("CgCvmFactory::AddStatement"))
        return;
    // Parent links are set when the finished tree is handed over. Until then the builders detach,
    // replace and relink children without keeping the links up to date.
    CgCvm::SetParentLinks(tree);
    forest_->AddStatement(tree);
}

void CgCvmFactory::EndBlock(uint32_t weight) {
    if (Ready("CgCvmFactory::EndBlock"))
        forest_->EndBlock(weight);
}

// Builds a kind 48 load over a kind 43 variable address, with the location as the single member of
// its access set. Each call makes new nodes, so a value needed in two places takes two calls. It
// uses the forest without testing for it.
CgCvm* CgCvmFactory::LoadOf(PaType* type, CgVariableLocation* location) {
    CgCvm* address = VariableCvm(43, forest_->LocalPointerType(type), location);
    return new CgIndCvm(48, type && type->IsVolatile(), type, ParstOf(type), SetWith(location),
                        address, nullptr);
}

// Builds load, optional conversion, store and enclosing statement, then adds the result to the
// forest. With a null location on either side nothing is added, so callers need not test what the
// variable table returned.
void CgCvmFactory::CopyStatement(PaType* sourceType, CgVariableLocation* source,
                                 PaType* destinationType, CgVariableLocation* destination,
                                 bool convert, bool parameter) {
    if (!source || !destination)
        return;
    CgCvm* value = LoadOf(sourceType, source);
    if (convert)
        value = CastCvm(sourceType, destinationType, value);
    CgCvm* address = VariableCvm(43, forest_->LocalPointerType(destinationType), destination);
    // For an aggregate type AssignCvm turns the load and store into one block move, so this path
    // copies scalars and aggregates alike.
    CgCvm* store = AssignCvm(49, destinationType && destinationType->IsVolatile(),
                             destinationType, destinationType, SetWith(destination), address, value);
    CgCvm* statement = OperatorCvm(47, destinationType, store, nullptr);
    CgCvm::SetParentLinks(statement);
    // Copies of incoming parameters enter the forest through their own method, apart from the
    // statements of the body.
    if (parameter)
        forest_->AddParameterStatement(statement);
    else
        forest_->AddStatement(statement);
}

// --- Leaves and statements ---------------------------------------------------------

CgCvm* CgCvmFactory::AsmCvm(PaInlineAsmStatementInfo* statement) {
    return new CgAsmCvm(statementParst_, statement);
}

CgCvm* CgCvmFactory::ConstCvm(PaType* type, const SsValue& value) {
    return new CgConstCvm(ParstOf(type), value, nullptr);
}

CgCvm* CgCvmFactory::VariableCvm(int32_t kind, PaType* type, BeLocation* location) {
    if (kind != 40 && kind != 43)
        GeCheck(false, "Illegal CVM (%d)", kind);
    auto* own = dynamic_cast<CgLocation*>(location);
    CgVariableLocation* variable = own ? own->AsVariableLocation() : nullptr;
    // A variable with an absolute address becomes a constant, split into two 32-bit halves:
    // address 0x100000010 gives the low word 0x10 and the high word 1. The node still carries the
    // variable, where ConstCvm passes null.
    if (kind == 40 && own) {
        PaSymbol* symbol = own->Symbol();
        PaVariableSymbol* located = symbol ? symbol->AsVariableSymbol() : nullptr;
        if (located && located->HasAbsoluteAddress()) {
            uint64_t address = located->AbsoluteAddress();
            SsValue value = SsValue::FromInt64(PaTypeToOther::Instance().Type(type),
                                               static_cast<uint32_t>(address),
                                               static_cast<uint32_t>(address >> 32));
            return new CgConstCvm(ParstOf(type), value, variable);
        }
    }
    return new CgVariableCvm(kind, ParstOf(type), variable);
}

CgCvm* CgCvmFactory::FunctionCvm(PaType* type, PaSymbol* function) {
    return new CgFunctionCvm(ParstOf(type), function);
}

CgCvm* CgCvmFactory::LabelCvm() {
    return new CgLabelCvm(statementParst_);
}

CgCvm* CgCvmFactory::JumpCvm(int32_t kind, CgCvm* target, CgCvm* condition) {
    if (kind != 6 && kind != 7 && kind != 8)
        GeCheck(false, "Illegal CVM (%d)", kind);
    // Kind 0 is what makes the downcast to CgLabelCvm below valid. For any other target the check
    // reports its kind, or -1 for null, and the jump gets a null label.
    bool label = target && target->Kind() == 0;
    if (!label)
        GeCheck(false, "Illegal CVM (%d)", target ? target->Kind() : -1);
    return new CgJumpCvm(kind, statementParst_, label ? static_cast<CgLabelCvm*>(target) : nullptr,
                         condition);
}

CgCvm* CgCvmFactory::SwitchCvm(PaType* type, BeSwitchTable* table, CgCvm* value) {
    return new CgVSwitchCvm(ParstOf(type), table, value);
}

BeSwitchTable* CgCvmFactory::SwitchTable(uint64_t cases) {
    if (!Ready("CgCvmFactory::SwitchTable"))
        return nullptr;
    auto* table = new CgSwitchTableInsert(cases);
    // The forest takes ownership. The caller gets a borrowed pointer to fill in and pass to
    // SwitchCvm.
    forest_->AdoptSwitchTable(table);
    return table;
}

CgCvm* CgCvmFactory::QMarkCvm(PaType* type, CgCvm* first, CgCvm* second, void* third) {
    return new CgQMarkCvm(ParstOf(type), first, second, third);
}

// --- Memory accesses ------------------------------------------------------------------

CgCvm* CgCvmFactory::BitCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                            uint32_t bitOffset, uint32_t bitWidth, BeLocationSet* access,
                            CgCvm* address, CgCvm* value) {
    // The kind is tested first, so the offset rule is applied to kind 59 alone: its field has to
    // start at bit 0.
    if (kind != 41 && kind != 42 && kind != 59)
        GeCheck(false, "Illegal CVM (%d)", kind);
    else if (kind == 59 && bitOffset != 0)
        GeCheck(false, "Illegal offset (%u)", bitOffset);
    return new CgBitCvm(kind, isVolatile, accessedType, ParstOf(type), SetOf(access), bitOffset,
                        bitWidth, address, value);
}

CgCvm* CgCvmFactory::IncDecCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                               BeLocationSet* access, int32_t amount, CgCvm* address) {
    if (kind < 50 || kind > 53) {
        GeCheck(false, "Illegal CVM (%d)", kind);
        return nullptr;
    }
    return new CgIncDecCvm(kind, isVolatile, accessedType, ParstOf(type), SetOf(access), amount,
                           address);
}

CgCvm* CgCvmFactory::IndCvm(int32_t kind, bool isVolatile, PaType* accessedType, PaType* type,
                            BeLocationSet* access, CgCvm* first, CgCvm* second, uint32_t number) {
    // The kind decides the node class. The number matters to kinds 63 and 65 alone; the other
    // cases ignore it.
    switch (kind) {
    case 19: case 20: case 21: case 22: case 23: case 26: case 27: case 31: case 32: case 33:
    case 48: case 55: case 56:
        return new CgIndCvm(kind, isVolatile, accessedType, ParstOf(type), SetOf(access), first,
                            second);
    case 63:
    case 65:
        return new CgCseCvm(kind, isVolatile, accessedType, ParstOf(type), SetOf(access), first,
                            second, number);
    case 67:
        // Only the variable is kept.
        Destroy(second);
        return new CgInitAutoCvm(ParstOf(type), first);
    default:
        GeCheck(false, "Illegal CVM (%d)", kind);
        return nullptr;
    }
}

// The kind argument is ignored, because the stored type decides the node: a scalar becomes a store
// and an aggregate a block move. Both trees pass to the result, so the caller must not use them
// afterwards.
CgCvm* CgCvmFactory::AssignCvm(int32_t, bool isVolatile, PaType* accessedType, PaType* type,
                               BeLocationSet* access, CgCvm* destination, CgCvm* value) {
    // This comes first because a redirected call writes the destination itself and no store is
    // needed. On success the destination tree has already been destroyed.
    if (CgCvm* call = RedirectCall(destination, value, access))
        return call;
    CgVariableLocation* target = VariableOf(CgSkipAddressWrappers(destination));
    // The store covers the whole variable when the variable is no larger than the stored type.
    // Storing 4 bytes to a 4-byte variable is whole; storing 4 bytes to an 8-byte one leaves the
    // rest of its old value in place.
    bool whole = target && target->Type() && type && target->Type()->Size() <= type->Size();
    int32_t parst = ParstOf(type);
    if (!IsAggregateParst(static_cast<uint16_t>(parst)))
        return new CgStoreIndCvm(parst, isVolatile, accessedType, whole, SetOf(access),
                                 destination, value);
    CgLocationSet* sourceSet = nullptr;
    // A block move works on addresses, so the load around the source is removed. Its access set is
    // kept as the move's source set, and its address is detached before the delete so that it
    // survives.
    if (value && value->Kind() == 48) {
        sourceSet = value->FirstLocationSet();
        CgCvm* address = value->First();
        value->SetFirst(nullptr);
        delete value;
        value = address;
    }
    uint64_t size = type ? type->Size() : 0;
    uint32_t alignment = type ? type->Alignment() : 1;
    CgVariableLocation* source = VariableOf(CgSkipAddressWrappers(value));
    auto ofStoredType = [type](CgVariableLocation* location) {
        PaType* own = location ? location->Type() : nullptr;
        return own && (own == type || own->IsIdentical(type));
    };
    // When both sides are variables of the stored type, their own sizes and alignments replace the
    // type's. The smaller alignment is the one both addresses meet: a target aligned to 8 and a
    // source aligned to 4 give 4.
    if (ofStoredType(target) && ofStoredType(source)) {
        size = std::min(target->Size(), source->Size());
        alignment = std::min(target->Alignment(), source->Alignment());
    }
    return new CgMoveLongCvm(parst, isVolatile, accessedType, static_cast<uint32_t>(size),
                             alignment, whole, SetOf(access), sourceSet, destination, value);
}

// --- Operators -------------------------------------------------------------------------

bool CgCvmFactory::AddressAlignment(CgCvm* address, uint32_t& alignment) const {
    // Follows an address down to the variable it is based on and adds up the constant offsets on
    // the way. If it meets a variable amount or an unknown node, it returns false and leaves the
    // alignment argument unchanged.
    int64_t offset = 0;
    for (CgCvm* node = address; node;) {
        switch (node->Kind()) {
        case 34:
            node = node->First();
            break;
        case 63:
        case 65:
            node = node->Second();
            break;
        case 57: {
            // Only a constant amount, kind 39, can be added to the offset. Any other amount leaves
            // the final address, and so its alignment, unknown.
            CgCvm* amount = node->Second();
            if (!amount || amount->Kind() != 39)
                return false;
            offset += amount->IntValue(amount->Parst());
            node = node->First();
            break;
        }
        case 40:
        case 43: {
            CgVariableLocation* variable = node->VariableLocation();
            if (!variable)
                return false;
            uint32_t limit = std::max<uint32_t>(variable->Alignment(), 1);
            uint32_t c = 1;
            // Finds the largest power of two that is within the variable's alignment and divides
            // the offset. With alignment 8 and offset 12, c goes from 1 to 2 to 4 and stops, as 12
            // % 8 is 4. Offset 0 keeps the full alignment, and negative offsets work because the
            // remainder is just compared with zero.
            while (c * 2 <= limit && offset % (c * 2) == 0)
                c *= 2;
            alignment = c;
            return true;
        }
        default:
            return false;
        }
    }
    return false;
}

// A thunk call stands as a statement by itself. The first part of a split
// function has no exit of its own: it calls the wrapper that holds the rest
// and returns with the wrapper's result.
CgCvm* CgCvmFactory::ThunkCallStatement(CgCvm* call) {
    if (!info_ || info_->FlagSettingD() != 0)
        return call;
    // The call is added to the forest at once, so the kind 11 node returned here comes after it
    // when the caller adds that as a statement.
    AddStatement(call);
    return new CgCvm(11, statementParst_, nullptr, nullptr);
}

// Most kinds become a plain node. Kinds 46 and 47 may also add statements to the forest while they
// build their result, so they have to be called in program order.
CgCvm* CgCvmFactory::OperatorCvm(int32_t kind, PaType* type, CgCvm* first, CgCvm* second) {
    switch (kind) {
    case 2: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 24:
    case 25: case 28: case 29: case 30: case 34: case 35: case 36: case 37: case 38: case 57:
    case 58: case 61: case 62:
        return new CgCvm(kind, ParstOf(type), first, second);
    case 44: {
        int32_t parst = ParstOf(type);
        // In an argument node the first operand is the next argument and the second is the value.
        // The type is recorded in the function argument, where ExpandIntrinsic reads it back.
        if (!IsAggregateParst(static_cast<uint16_t>(parst))) {
            auto* argument = new CgParaCvm(44, parst, 0, first, second, false);
            argument->FunctionArgument()->SetType(type);
            return argument;
        }
        CgCvm* value = second;
        CgLocationSet* loadSet = nullptr;
        // An aggregate is passed by the address it is read from. The load is taken off as in
        // AssignCvm, with its access set kept for the argument node.
        if (value && value->Kind() == 48) {
            loadSet = value->FirstLocationSet();
            CgCvm* address = value->First();
            value->SetFirst(nullptr);
            delete value;
            value = address;
        }
        uint32_t alignment = 0;
        // An address based on a known variable may give a better or a worse alignment than the
        // type, so the type's is used just when the walk fails. The result is at least 1.
        if (!AddressAlignment(value, alignment))
            alignment = type ? type->Alignment() : 1;
        alignment = std::max<uint32_t>(alignment, 1);
        uint64_t size = type ? type->Size() : 0;
        // The size goes in twice, rounded to the alignment and rounded to 2: an aggregate of 5
        // bytes at alignment 4 gives 8 and 6. The parst is that of the address, since the address
        // is now the value.
        auto* argument = new CgLongFargCvm(value ? value->Parst() : parst, 0, first, value, false,
                                           static_cast<uint32_t>(RoundUp(size, alignment)),
                                           alignment, static_cast<uint32_t>(RoundUp(size, 2)),
                                           loadSet);
        argument->FunctionArgument()->SetType(type);
        return argument;
    }
    case 46: {
        if (!returnValue_) {
            if (first && first->Kind() == 5)
                return ThunkCallStatement(first);
            return new CgCvm(46, ParstOf(type), first, second);
        }
        // A call's result goes straight to where the caller wants it.
        CgCvm* call = first;
        // MakeCall wraps a call that returns an aggregate through a hidden address in a kind 48
        // load, so the call is looked for under that load.
        if (call && call->Kind() == 48 && IsCall(call->First()))
            call = call->First();
        if (IsCall(call)) {
            for (CgCvm* argument = static_cast<CgCallCvmBase*>(call)->ArgumentList();
                 IsArgument(argument);
                 argument = argument->First()) {
                // MakeCall marks the argument that holds the hidden address. Its value, the
                // address of a local temporary, is replaced by the address this function received,
                // so the callee writes straight into the caller's place.
                if (!argument->IsResultAddress())
                    continue;
                PaType* hiddenType = returnValue_->Type();
                Destroy(argument->Second());
                argument->SetSecond(LoadOf(hiddenType, returnValue_));
            }
        }
        // The test comes after the loop above so that a thunk call, too, already passes on this
        // function's own result address.
        if (first && first->Kind() == 5)
            return ThunkCallStatement(first);
        PaType* hiddenType = returnValue_->Type();
        CgCvm* result;
        CgCvm* destination = LoadOf(hiddenType, returnValue_);
        // An aggregate is moved by the return's operand itself. A scalar is stored by a statement
        // of its own and then read back through the hidden address to give the return an operand.
        if (IsAggregateParst(static_cast<uint16_t>(ParstOf(type)))) {
            result = AssignCvm(49, false, type, type, forest_->NewLocationSet(nullptr),
                               destination, first);
        } else {
            CgCvm* store = AssignCvm(49, false, type, type, forest_->NewLocationSet(nullptr),
                                     destination, first);
            AddStatement(OperatorCvm(47, type, store, nullptr));
            result = new CgIndCvm(48, false, type, ParstOf(type), forest_->NewLocationSet(nullptr),
                                  LoadOf(hiddenType, returnValue_), nullptr);
        }
        // The return node carries the hidden address's parst, which CreateForest stored in
        // returnParst_, and not the parst of the result type.
        return new CgCvm(46, returnParst_, result, nullptr);
    }
    case 47:
        if (first && first->Kind() == 5)
            return ThunkCallStatement(first);
        // An aggregate that the statement discards is not loaded (no rule
        // loads a whole aggregate): a call that writes it through its hidden
        // address is the statement, a variable's address is dropped and any
        // other address is still computed.
        if (first && first->Kind() == 48 &&
            IsAggregateParst(static_cast<uint16_t>(first->Parst()))) {
            // The address is detached first, because deleting the load would otherwise delete it
            // as well.
            CgCvm* address = first->First();
            first->SetFirst(nullptr);
            delete first;
            first = address;
            if (CgIsVariableAddress(first)) {
                Destroy(first);
                first = nullptr;
            }
        }
        return new CgQuitExprCvm(first ? first->Parst() : ParstOf(type), first);
    default:
        GeCheck(false, "Illegal CVM (%d)", kind);
        return nullptr;
    }
}

// --- Conversions ---------------------------------------------------------------------------

CgCvm* CgCvmFactory::CastCvm(PaType* source, PaType* destination, CgCvm* value) {
    // Converts in steps: each round picks a type nearer to the destination, adds a cast node if
    // the value changes, and goes on from there. With integers of 1, 2 and 4 bytes, going from
    // signed 1 byte to unsigned 4 bytes makes two casts, to signed 2 bytes and then to unsigned 4.
    int32_t currentParst = ParstOf(source);
    int32_t destinationParst = ParstOf(destination);
    // Types with one parst need no node, so the value is returned as it came. Calls that pass the
    // same type twice end here.
    if (currentParst == destinationParst)
        return value;
    PaTypeToOther& types = PaTypeToOther::Instance();
    // Integers and pointers step by their own types; floats by the type of
    // their parst.
    auto normal = [&types](PaType* type) -> PaType* {
        if (!type || type->AsInteger() || type->AsPointer())
            return type;
        return types.BasicType(type->Parst());
    };
    PaType* current = normal(source);
    PaType* target = normal(destination);
    PaType* widest = WidestSigned32();
    for (int steps = 0; currentParst != destinationParst; ++steps) {
        // The step limit ends a ladder that never arrives, for example when the interface keeps
        // substituting types. After the report the value is returned with the casts made so far.
        if (!current || !target || steps > 16) {
            GeCheck(false, "Illegal type");
            break;
        }
        bool currentPointer = current->AsPointer() != nullptr;
        bool targetPointer = target->AsPointer() != nullptr;
        bool currentInteger = current->AsInteger() != nullptr;
        bool targetInteger = target->AsInteger() != nullptr;
        bool numeric = (currentInteger || current->AsFloat()) && (targetInteger || target->AsFloat());
        PaType* step = nullptr;
        bool needed = true;
        if (currentPointer && targetPointer) {
            // Pointers of one size share their bits; a pointer of another
            // size (a __data8 address becoming a __data16 one) converts.
            step = target;
            needed = current->Size() != target->Size();
        } else if (currentPointer) {
            // A pointer becomes the unsigned integer of its own size, which
            // then takes the integer ladder.
            PaIntegerType* same = PaIntegerType::SignedOfSize(current->Size());
            // An 8-byte pointer going to a 4-byte integer first becomes the unsigned 8-byte
            // integer and then shrinks on the next round. If the destination integer already has
            // the pointer's size, it is taken directly.
            step = targetInteger && target->Size() == current->Size()
                       ? target
                       : (same ? PaIntegerType::Unsigned(same) : widest);
        } else if (targetPointer) {
            // An integer reaches a pointer from the integer of the pointer's
            // size.
            if (!currentInteger || current->Size() == target->Size())
                step = currentInteger ? target : widest;
            else
                step = current->Size() < target->Size() ? current->NextLargerInteger()
                                                        : current->NextLesserInteger();
        } else if (currentInteger && targetInteger) {
            // Integers of one size differ in signedness alone. The tracked type changes, but the
            // value needs no cast node.
            if (current->Size() == target->Size()) {
                step = target;
                needed = false;
            } else {
                step = current->Size() < target->Size() ? current->NextLargerInteger()
                                                        : current->NextLesserInteger();
                // The step that reaches the destination's width takes its
                // signedness too.
                if (step && step->Size() == target->Size())
                    step = target;
            }
        } else if (numeric) {
            // Where a float is involved there is no ladder: one step goes straight to the
            // destination, unless the interface replaces it below.
            step = target;
        }
        if (!step) {
            GeCheck(false, "Illegal type");
            break;
        }
        int32_t stepParst = step->Parst();
        bool stepInteger = step->AsInteger() != nullptr;
        // Steps between two integers are final. For the others the interface may name a different
        // intermediate type, and the loop then continues from that type.
        if (currentPointer || step->AsPointer() || !currentInteger || !stepInteger) {
            int32_t replaced = interface_
                                   ? interface_->ConversionStep(currentParst, stepParst,
                                                                destinationParst, needed)
                                   : stepParst;
            if (replaced != stepParst) {
                stepParst = replaced;
                // The type has to follow the replaced parst, because the next round chooses its
                // step from the type and not from the parst.
                step = types.BasicType(static_cast<uint16_t>(replaced));
            }
        }
        // The tracked parst and type move on even if no node is made; otherwise a change of
        // signedness alone would repeat until the step limit.
        if (needed)
            value = new CgCastCvm(stepParst, currentParst, value);
        currentParst = stepParst;
        current = step;
    }
    return value;
}

// --- Locations ------------------------------------------------------------------------------

BeLocation* CgCvmFactory::NewVariableLocation(PaType* type, bool inRegister, PaSymbol* symbol,
                                              uint32_t instance, bool marker) {
    if (!Ready("CgCvmFactory::NewVariableLocation"))
        return nullptr;
    CgVariableLocation* location;
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    // The register request is tested before static storage, so a caller that asks for a register
    // gets one even for a static symbol.
    if (inRegister)
        location = table_->NewRegisterTemp(type, symbol, instance);
    else if (data && data->IsStaticStorage())
        location = table_->NewStaticLocation(type, symbol, instance);
    else
        location = table_->NewWorkSegmentLocation(type, symbol, instance);
    if (marker)
        location->SetAddressMarker(true);
    return location;
}

// Declares where a parameter arrives, picks the home that the body uses and adds the copy between
// them. Null means a bad index, a parameter that is not wanted or no incoming location.
BeLocation* CgCvmFactory::ParameterLocation(PaType* type, PaSymbol* symbol, bool inRegister,
                                            bool wanted, uint32_t index, bool marker) {
    if (!Ready("CgCvmFactory::ParameterLocation"))
        return nullptr;
    // Callers count declared parameters, while the argument list also holds the hidden result
    // address. With that address at index 0, parameter 0 is argument 1; with it at index 2,
    // parameter 1 stays and parameter 2 becomes argument 3.
    if (info_->HasHiddenArgument() && index >= info_->HiddenArgumentIndex())
        ++index;
    CgFunctionArgument* argument = info_->Argument(index);
    if (!argument) {
        GeCheck(false, "Parameter index %u out of range", index);
        return nullptr;
    }
    PaType* argumentType = argument->Type() ? argument->Type() : type;
    int32_t parameterParst = ParstOf(type);
    int32_t argumentParst = ParstOf(argumentType);
    // An aggregate gets its home in memory whatever the caller asked for, and so does a parameter
    // passed on the stack when IntSettingA is 1.
    if (IsAggregateParst(static_cast<uint16_t>(parameterParst)) ||
        (info_->IntSettingA() == 1 && !argument->IsInRegister()))
        inRegister = false;

    bool conversion = false;
    int32_t adjustment = 0;
    // The passed type can differ from the declared one. The value is then either converted on
    // entry or read in the declared type from its slot, with an adjustment that the interface
    // works out from the two sizes.
    if (PaFunctionSymbolIsInline(info_->FunctionSymbol()) && argumentParst != parameterParst) {
        conversion = argument->IsInRegister() || interface_->ConvertsParameter(parameterParst);
        if (!conversion)
            adjustment = interface_->ParameterAdjustment(
                static_cast<uint32_t>(type ? type->Size() : 0),
                static_cast<uint32_t>(argumentType ? argumentType->Size() : 0));
    }
    // With a conversion the incoming place has the type that was passed, otherwise the declared
    // type. It is recorded even if the parameter is not wanted, so this must stay ahead of the
    // early return.
    CgVariableLocation* incoming = table_->NewParameterLocation(
        conversion ? argumentType : type, symbol, index, *argument, adjustment);
    if (!wanted || !incoming)
        return nullptr;

    CgVariableLocation* home = inRegister ? table_->NewRegisterTemp(type, symbol, 0)
                                          : table_->NewWorkSegmentLocation(type, symbol, 0);
    if (marker)
        home->SetAddressMarker(true);
    if (!argument->IsInRegister() && home != incoming)
        home->SetMaster(incoming);
    // Here the conversion is put off: the unconverted value goes to a register temporary now, and
    // FlushParameterConversions fills the home later. This keeps conversion code from coming
    // between the parameter copies.
    if (conversion && interface_->ConvertsParameterInRegister(parameterParst)) {
        CgVariableLocation* temporary = table_->NewRegisterTemp(argumentType, nullptr, 0);
        CopyStatement(argumentType, incoming, argumentType, temporary, false, true);
        pending_.push_back({argumentType, temporary, type, home});
        return home;
    }
    if (incoming != home)
        CopyStatement(conversion ? argumentType : type, incoming, type, home, conversion, true);
    return home;
}

// Has to run after the last ParameterLocation call and before the body reads the parameters, as
// the queued homes have no value until then. The conversions are added as ordinary statements, and
// clearing the list makes a second call do nothing.
void CgCvmFactory::FlushParameterConversions() {
    if (!Ready("CgCvmFactory::FlushParameterConversions"))
        return;
    for (const PendingConversion& entry : pending_)
        CopyStatement(entry.sourceType, entry.source, entry.destinationType, entry.destination,
                      true, false);
    pending_.clear();
}

BeLocation* CgCvmFactory::TemporaryLocation(PaType* type, bool inRegister, uint64_t size,
                                            bool marker) {
    if (!Ready("CgCvmFactory::TemporaryLocation"))
        return nullptr;
    PaType* own = type;
    // A given type takes precedence over the size. Without one, the signed integer of exactly that
    // size is used, and a size that no integer type matches is reported.
    if (!own && size > 0) {
        own = PaIntegerType::SignedOfSize(size);
        if (!own || own->Size() != size)
            GeCheck(false, "Illegal type");
    }
    CgVariableLocation* location = inRegister ? table_->NewRegisterTemp(own, nullptr, 0)
                                              : table_->NewWorkSegmentLocation(own, nullptr, 0);
    if (location && marker)
        location->SetAddressMarker(true);
    return location;
}

BeLocation* CgCvmFactory::Constant(PaType* type, bool inRegister,
                                   const CgConstantObject* constant, bool marker) {
    // Constants exist in memory only, so a register request is refused before the forest is even
    // looked at.
    if (inRegister) {
        MsConsole::Instance().ReportInternalError("CgCvmFactory::Constant",
                                                  "Can't handle register  constants");
        return nullptr;
    }
    if (!Ready("CgCvmFactory::Constant"))
        return nullptr;
    CgVariableLocation* location = table_->NewConstantLocation(type, constant);
    if (marker)
        location->SetAddressMarker(true);
    return location;
}

BeLocationSet* CgCvmFactory::NewLocationSet() {
    if (!Ready("CgCvmFactory::NewLocationSet"))
        return nullptr;
    return forest_->NewLocationSet(nullptr);
}

// --- Calls -----------------------------------------------------------------------------------

CgCvm* CgCvmFactory::FCallCvm(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                              const BeCallParts& parts, int32_t kind) {
    bool handled = false;
    CgCvm* expansion = ExpandIntrinsic(resultType, callee, arguments, parts, handled);
    // The flag is needed because a null expansion is ambiguous: it can mean "not an intrinsic" or
    // an intrinsic that was reported as illegal. In the second case the operands are already
    // destroyed and must not reach MakeCall.
    if (handled)
        return expansion;
    return MakeCall(resultType, callee, arguments, parts, kind, nullptr);
}

CgCvm* CgCvmFactory::VCallCvm(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                              const BeCallParts& parts, uintptr_t word1, uintptr_t word2,
                              uintptr_t word3) {
    // The array may live on the stack because MakeCall passes its three words to the node by value
    // before it returns. Calls of this kind skip the expansion of intrinsics.
    const uintptr_t words[3] = {word1, word2, word3};
    return MakeCall(resultType, callee, arguments, parts, 4, words);
}

CgCvm* CgCvmFactory::IntrinsicCvm(PaType* resultType, void* descriptor, CgCvm* first,
                                  CgCvm* second, const BeCallParts& parts) {
    return new CgIntrinsicCvm(ParstOf(resultType), descriptor, first, second,
                              parts.callPointRequest, parts.returnPointRequest,
                              SetOf(parts.firstSet), SetOf(parts.secondSet),
                              parts.argumentHandle);
}

CgCvm* CgCvmFactory::ExpandIntrinsic(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                                     const BeCallParts& parts, bool& handled) {
    // While this stays false, the callee and the arguments are left untouched, so FCallCvm can go
    // on to build an ordinary call from them. Once it is true, both trees have been used up.
    handled = false;
    if (!callee || callee->Kind() != 40 || !forest_)
        return nullptr;
    CgLocation* location = callee->Location();
    PaSymbol* symbol = location ? location->Symbol() : nullptr;
    PaFunctionSymbol* function = symbol ? symbol->AsFunctionSymbol() : nullptr;
    if (!function || !function->HasAttribute0())
        return nullptr;
    const char* name = function->Name();
    CgVariableLocation* frameBase = table_->FrameBase();
    if (name && std::strcmp(name, "__va_start") == 0) {
        handled = true;
        CgCvm* argument = IsArgument(arguments) ? arguments : nullptr;
        CgCvm* destination = argument ? argument->Second() : nullptr;
        if (!argument || !destination) {
            Destroy(callee);
            Destroy(arguments);
            GeCheck(false, "Illegal __va_start");
            return nullptr;
        }
        // The destination is detached because it goes into the assignment below, while the rest of
        // the argument chain is destroyed.
        argument->SetSecond(nullptr);
        PaType* type = argument->FunctionArgument()->Type();
        // The list's own value is stored: a byte pointer, while the
        // argument, the list's address, may hold a word address.
        if (type && type->AsPointer() && type->ReferencedType() &&
            type->ReferencedType()->AsPointer())
            type = type->ReferencedType();
        // The access set is built from the destination before that tree passes to AssignCvm, which
        // may destroy it.
        CgLocationSet* access = SetWith(VariableOf(CgSkipAddressWrappers(destination)));
        CgCvm* frame = CastCvm(type, type, VariableCvm(43, type, frameBase));
        Destroy(callee);
        Destroy(arguments);
        return AssignCvm(49, false, type, type, access, destination, frame);
    }
    if (name && std::strcmp(name, "__va_start1") == 0) {
        handled = true;
        Destroy(callee);
        Destroy(arguments);
        // The frame's address leaves as the value of the expression here, so the frame base gets
        // the address marker. A void result could not carry the address and is reported.
        frameBase->SetAddressMarker(true);
        if (!resultType || resultType->AsVoid()) {
            GeCheck(false, "Illegal __va_start1");
            return nullptr;
        }
        return CastCvm(resultType, resultType, VariableCvm(43, resultType, frameBase));
    }
    // The other intrinsics are numbered by the target's intrinsic table; a
    // call of one that no table declares stays an ordinary call. The node
    // keeps the declaration, which lives as long as the table.
    const IntrinsicDescriptor* declaration = TaIntrinsicHandler::Instance().Declaration(function);
    if (!declaration)
        return nullptr;
    handled = true;
    // Just the callee is destroyed, since the arguments become the first operand of the intrinsic
    // node.
    Destroy(callee);
    return IntrinsicCvm(resultType, const_cast<IntrinsicDescriptor*>(declaration), arguments,
                        nullptr, parts);
}

// Collects the arguments, adds a hidden result address if the convention wants one, lays them out,
// relinks them in the layout's order and builds the call node. The operand trees belong to this
// method, so it frees them when there is no forest.
CgCvm* CgCvmFactory::MakeCall(PaType* resultType, CgCvm* callee, CgCvm* arguments,
                              const BeCallParts& parts, int32_t kind, const uintptr_t* words) {
    if (!Ready("CgCvmFactory::MakeCall")) {
        Destroy(callee);
        Destroy(arguments);
        return nullptr;
    }
    PaType* functionType = FunctionTypeOf(parts.calleeType);
    PaType* returnType = BeFunctionResultType(parts.calleeType);
    std::vector<CgCvm*> list;
    // After the loop this is whatever followed the last argument. It is attached again behind the
    // rebuilt chain.
    CgCvm* end = arguments;
    while (IsArgument(end)) {
        list.push_back(end);
        end = end->First();
    }
    // The arguments are relinked below; the chain's links are cut first.
    for (CgCvm* argument : list)
        argument->SetFirst(nullptr);

    // The hidden address of the result.
    PaType* hiddenType = convention_ && returnType && !returnType->AsVoid()
                             ? convention_->ResultPointerTypeOf(functionType, returnType)
                             : nullptr;
    CgVariableLocation* result = nullptr;
    uint32_t hiddenPosition = 0;
    uint32_t declared = HasPrototype(functionType) ? functionType->DeclaredParamCount()
                                                   : static_cast<uint32_t>(list.size());
    if (hiddenType) {
        // The caller supplies the memory for a result returned through an address. This temporary
        // is the default; RedirectCall or a return statement may later put another address in its
        // place.
        result = table_->NewWorkSegmentLocation(returnType, nullptr, 0);
        PaType* pointer = forest_->LocalPointerType(returnType);
        CgCvm* value = CastCvm(pointer, hiddenType, VariableCvm(43, pointer, result));
        // The last argument marks the node as the result address, which is how OperatorCvm finds
        // it when the call is returned.
        auto* hidden = new CgParaCvm(44, ParstOf(hiddenType), 0, nullptr, value, true);
        hidden->FunctionArgument()->SetType(hiddenType);
        // "Last" means after the declared arguments but before the variable ones: with 2 declared
        // and 4 passed, the address goes to position 2. The minimum covers a call that passes
        // fewer arguments than declared.
        if (convention_->ResultPointerLast(functionType))
            hiddenPosition = std::min<uint32_t>(declared, static_cast<uint32_t>(list.size()));
        list.insert(list.begin() + hiddenPosition, hidden);
    }

    // The layout of the declared arguments; those beyond go on the stack.
    uint32_t count = HasPrototype(functionType) ? functionType->DeclaredParamCount() +
                                                      (hiddenType ? 1u : 0u)
                                                : static_cast<uint32_t>(list.size());
    // With 2 declared arguments, a hidden address and 5 entries in the list, the first 3 are laid
    // out and the other 2 go on the stack. Without a prototype the whole list is laid out.
    count = std::min<uint32_t>(count, static_cast<uint32_t>(list.size()));
    std::vector<BeFunctionArgument*> laid;
    for (uint32_t i = 0; i < list.size(); ++i) {
        CgFunctionArgument* argument = list[i]->FunctionArgument();
        // The index is the position before reordering. RedirectCall compares it with the layout's
        // result pointer index, so it must be set before the chain is relinked.
        argument->SetIndex(i);
        if (i < count)
            laid.push_back(argument);
        else if (convention_)
            convention_->LayoutStackArgument(*argument);
    }
    std::unique_ptr<BeArgLayoutConcrete> layout;
    if (convention_)
        layout = convention_->CreateArgumentLayout(functionType, laid, hiddenType != nullptr,
                                                   static_cast<int32_t>(hiddenPosition));
    CgCvm* chain = end;
    // The chain is built from its tail. The arguments beyond the declared ones are linked first,
    // in their own order, and so end up behind the laid-out ones.
    for (uint32_t i = static_cast<uint32_t>(list.size()); i-- > count;) {
        list[i]->SetFirst(chain);
        chain = list[i];
    }
    for (uint32_t position = count; position-- > 0;) {
        // The layout names the argument for each place in the chain: if OrderAt(0) is 2, list[2]
        // comes first. Without a layout the source order stays.
        uint32_t index = layout ? layout->OrderAt(position) : position;
        CgCvm* argument = list[index < list.size() ? index : position];
        argument->SetFirst(chain);
        chain = argument;
    }

    CgLocationSet* firstSet = SetOf(parts.firstSet);
    if (kind == 5) {
        // A thunk passes its stack arguments on untouched: they leave the
        // chain, and what their values read becomes what the call reads.
        CgCvm* last = nullptr;
        CgCvm* cut = chain;
        // This relies on register arguments standing ahead of stack arguments in the chain:
        // everything from the first stack argument on is cut off.
        while (IsArgument(cut) && cut->FunctionArgument()->IsInRegister()) {
            last = cut;
            cut = cut->First();
        }
        if (IsArgument(cut)) {
            CgLocationSet* reads = forest_->NewLocationSet(nullptr);
            CgCvm* tail = cut;
            CgCvm* before = nullptr;
            while (IsArgument(tail)) {
                CgCvm* value = tail->Second();
                // A scalar argument that is a load has its access set on that load. An aggregate's
                // load was removed earlier, so its set is on the argument node itself.
                if (value && value->Kind() == 48 && value->FirstLocationSet())
                    reads->UnionWith(*value->FirstLocationSet());
                if (tail->Kind() == 45 && tail->SecondLocationSet())
                    reads->UnionWith(*tail->SecondLocationSet());
                before = tail;
                tail = tail->First();
            }
            before->SetFirst(nullptr);
            // What followed the arguments is joined to the last register argument, or becomes the
            // whole chain if there was none.
            if (last)
                last->SetFirst(tail);
            else
                chain = tail;
            cut->UnregisterVariables();
            // The cut nodes are handed to the forest instead of being deleted, since the layout
            // was created from the argument objects they hold.
            forest_->AddRemovedNode(cut);
            firstSet = reads;
        }
    }

    // For an aggregate the call itself yields the hidden address, and the load built at the end
    // turns that address into the value. In all other cases the call node yields the result type
    // directly.
    bool loadsResult = hiddenType && IsAggregateParst(static_cast<uint16_t>(ParstOf(returnType)));
    int32_t parst = loadsResult ? ParstOf(hiddenType) : ParstOf(resultType);
    CgCvm* call;
    if (kind == 4) {
        call = new CgVCallCvm(parst, chain, callee, parts.callPointRequest,
                              parts.returnPointRequest, firstSet, SetOf(parts.secondSet),
                              parts.argumentHandle, parts.calleeType, std::move(layout), parts.word,
                              parts.flag, words[0], words[1], words[2]);
    } else {
        // The call node gets a symbol only for a direct callee whose location names a function. A
        // call through a pointer passes null and depends on the callee tree.
        CgLocation* target = callee && callee->Kind() == 40 ? callee->Location() : nullptr;
        PaSymbol* symbol = target ? target->Symbol() : nullptr;
        if (symbol && !symbol->AsFunctionSymbol())
            symbol = nullptr;
        call = new CgCallCvm(kind, parst, symbol, callee, chain,
                             parts.callPointRequest, parts.returnPointRequest, firstSet,
                             SetOf(parts.secondSet), parts.argumentHandle, parts.calleeType,
                             std::move(layout), parts.word, parts.flag);
    }
    if (!loadsResult)
        return call;
    return new CgIndCvm(48, returnType->IsVolatile(), returnType, ParstOf(returnType),
                        SetWith(result), call, nullptr);
}

// Saves a copy: a call that writes its result to a temporary is made to write the assignment's
// variable instead. Null means that it does not apply and nothing was changed. On success the
// destination and the nodes above the call are gone, and the call stands for the whole assignment.
CgCvm* CgCvmFactory::RedirectCall(CgCvm* destination, CgCvm* value, BeLocationSet* access) {
    CgCvm* call = value;
    while (call && call->Kind() == 34)
        call = call->First();
    if (!call || call->Kind() != 3 || !call->ArgumentLayout())
        return nullptr;
    CgCvm* temporary = call->ResultArgument();
    if (!temporary || temporary->Kind() != 43 || call->AssignedVariable() != temporary)
        return nullptr;
    CgVariableLocation* target = VariableOf(destination);
    CgVariableLocation* made = temporary->VariableLocation();
    // The callee writes as many bytes as the temporary has, so the destination must be at least
    // that large: an 8-byte variable cannot replace a 16-byte temporary.
    if (!target || !made || !target->Type() || !made->Type() ||
        target->Type()->Size() < made->Type()->Size())
        return nullptr;
    CgLocationSet* writes = call->SecondLocationSet();
    CgLocationSet* sure = call->FirstLocationSet();
    // The variable must already be in one of the call's two location sets. Otherwise the call
    // would write a variable that its sets do not mention.
    if (!(writes && writes->Contains(target)) && !(sure && sure->Contains(target)))
        return nullptr;
    // The temporary's address node is replaced by the destination's.
    int32_t index = call->ArgumentLayout()->ResultPointerIndex();
    for (CgCvm* argument = static_cast<CgCallCvmBase*>(call)->ArgumentList();
         IsArgument(argument); argument = argument->First()) {
        // The chain is in layout order, so the argument is found by its recorded index and not by
        // its place in the chain.
        if (static_cast<int32_t>(argument->FunctionArgument()->Index()) != index)
            continue;
        CgCvm* holder = argument;
        // MakeCall may have put conversions above the temporary's address. The search goes from
        // the argument to its value and then down through First() until it reaches the node that
        // holds the temporary.
        while (holder->Second() != temporary && holder->First() != temporary)
            holder = holder == argument ? argument->Second() : holder->First();
        // The new node keeps the temporary's parst, so conversions above it still fit.
        auto* replacement = new CgVariableCvm(43, temporary->Parst(), target);
        if (holder->Second() == temporary)
            holder->SetSecond(replacement);
        else
            holder->SetFirst(replacement);
        Destroy(temporary);
        break;
    }
    // The assignment's access set, if there is one, replaces the call's first set, because the
    // call now does the assignment's write.
    if (CgLocationSet* set = SetOf(access))
        call->SetFirstLocationSet(set);
    // The conversions above the call and the destination are dropped.
    if (value != call) {
        CgCvm* parent = value;
        while (parent->First() != call)
            parent = parent->First();
        // The call is detached from its direct parent first; destroying the wrappers would
        // otherwise destroy the call with them.
        parent->SetFirst(nullptr);
        Destroy(value);
    }
    Destroy(destination);
    return call;
}
