// The code-generator tree nodes: construction, tree links, copying,
// destruction and the operations each node class answers.

#include "codegen/CgCvm.h"

#include "backend/BeCallingConvention.h"
#include "codegen/CgAddress.h"
#include "codegen/CgTreeRewriter.h"
#include "console/MsConsole.h"
#include "lowlevel/graph/EbkLabel.h"
#include "parser/DiRangeList.h"
#include "parser/PaInlineAsmStatementInfo.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace {

uint32_t NextNodeSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

// The variable a whole-variable write goes to: the factory judged the write
// whole past the address's wrappers, so the variable is found past them too.
CgCvm* WholeTarget(CgCvm* address) {
    CgCvm* variable = CgSkipAddressWrappers(address);
    return CgIsVariableAddress(variable) ? variable : nullptr;
}

} // namespace

bool CgIsVariableAddress(const CgCvm* node) {
    return node && (node->Kind() == 43 || node->Kind() == 40);
}

CgCvm* CgSkipAddressWrappers(CgCvm* node) {
    while (node) {
        int32_t kind = node->Kind();
        if (kind == 57 || kind == 34)
            node = node->First();
        else if (kind == 63 || kind == 65)
            node = node->Second();
        else
            break;
    }
    return node;
}

// --- Label and function locations -------------------------------------------

CgLabelLocation::CgLabelLocation() : label_(new EbkLabel) {}

// The function's graph refers to the label until the module is emitted.
CgLabelLocation::~CgLabelLocation() {
    EbkRetireLabel(label_);
}

bool CgLabelLocation::LabelOf(EbkLabel*& label) const {
    label = label_;
    return true;
}

void CgLabelLocation::Address(CgAddress& out) const {
    out = CgAddress::MakeLabel(label_, 0, 1, Number());
}

PaType* CgFunctionLocation::Type() const {
    return function_ ? function_->Type() : nullptr;
}

bool CgFunctionLocation::AddressMarker() const {
    PaFunctionSymbol* function = function_ ? function_->AsFunctionSymbol() : nullptr;
    return function && function->IsAddressTaken();
}

void CgFunctionLocation::Address(CgAddress& out) const {
    if (!function_) {
        out = CgAddress();
        return;
    }
    out = CgAddress::MakeSymbol(function_, function_->Type(), 0, AddressMarker() ? 1 : 0, 1,
                                Number());
}

// --- The base node ----------------------------------------------------------

CgCvm::CgCvm(int32_t kind, int32_t parst, CgCvm* first, CgCvm* second)
    : kind_(kind), parst_(parst), first_(first), second_(second), serial_(NextNodeSerial()) {}

CgCvm::~CgCvm() {
    // Each node's operands are taken out before it is deleted, so every
    // destructor sees a node without operands and nothing recurses.
    std::vector<CgCvm*> pending;
    if (second_)
        pending.push_back(second_);
    if (first_)
        pending.push_back(first_);
    first_ = second_ = nullptr;
    while (!pending.empty()) {
        CgCvm* node = pending.back();
        pending.pop_back();
        if (node->second_)
            pending.push_back(node->second_);
        if (node->first_)
            pending.push_back(node->first_);
        node->first_ = node->second_ = nullptr;
        delete node;
    }
}

void CgCvm::SetFirst(CgCvm* node) {
    if (first_ && first_->parent_ == this)
        first_->parent_ = nullptr;
    first_ = node;
    if (node)
        node->parent_ = this;
}

void CgCvm::SetSecond(CgCvm* node) {
    if (second_ && second_->parent_ == this)
        second_->parent_ = nullptr;
    second_ = node;
    if (node)
        node->parent_ = this;
}

CgCvm* CgCvm::Attach(CgCvm* parent, int which, CgCvm* node) {
    GeCheck(!node->parent_, "Already has parent.");
    CgCvm* replaced = which == 1 ? parent->first_ : parent->second_;
    if (which == 1)
        parent->SetFirst(node);
    else
        parent->SetSecond(node);
    return replaced;
}

int CgCvm::Detach() {
    CgCvm* parent = parent_;
    if (!parent)
        return 0;
    if (parent->first_ == this) {
        parent->first_ = nullptr;
        parent_ = nullptr;
        return 1;
    }
    if (parent->second_ == this) {
        parent->second_ = nullptr;
        parent_ = nullptr;
        return 2;
    }
    GeCheck(false, "Cvm not member of parent");
    return 0;
}

void CgCvm::SetParentLinks(CgCvm* root) {
    if (!root)
        return;
    root->parent_ = nullptr;
    std::vector<CgCvm*> pending{root};
    while (!pending.empty()) {
        CgCvm* node = pending.back();
        pending.pop_back();
        for (CgCvm* operand : {node->first_, node->second_}) {
            if (operand) {
                operand->parent_ = node;
                pending.push_back(operand);
            }
        }
    }
}

void CgCvm::Illegal() const {
    GeCheck(false, "Illegal CVM %d", kind_);
}

PaInlineAsmStatementInfo* CgCvm::AsmStatement() const {
    Illegal();
    return nullptr;
}
const char* CgCvm::AsmText() const {
    Illegal();
    return nullptr;
}
int32_t CgCvm::IntValue(int32_t) const {
    Illegal();
    return 0;
}
const SsValue* CgCvm::Value() const {
    Illegal();
    return nullptr;
}
EbkLabel* CgCvm::Label() const {
    Illegal();
    return nullptr;
}
CgLocation* CgCvm::Location() const {
    Illegal();
    return nullptr;
}
int32_t CgCvm::SourceParst() const {
    Illegal();
    return 0;
}
CgAccess CgCvm::Access() const {
    Illegal();
    return {1, nullptr};
}
uint32_t CgCvm::SizeRounded() const {
    Illegal();
    return 0;
}
uint32_t CgCvm::Alignment() const {
    Illegal();
    return 0;
}
uint32_t CgCvm::BitOffset() const {
    Illegal();
    return 0;
}
uint32_t CgCvm::BitWidth() const {
    Illegal();
    return 0;
}
int32_t CgCvm::Amount() const {
    Illegal();
    return 0;
}
CgFunctionArgument* CgCvm::FunctionArgument() {
    Illegal();
    return nullptr;
}
PaType* CgCvm::CalleeType() const {
    Illegal();
    return nullptr;
}
DiRangeList* CgCvm::CallPoint() {
    Illegal();
    return nullptr;
}
CgReturnPoint* CgCvm::ReturnPoint() {
    Illegal();
    return nullptr;
}
void* CgCvm::IntrinsicDescriptor() const {
    Illegal();
    return nullptr;
}
CgFunctionInfo* CgCvm::FunctionInfo() const {
    Illegal();
    return nullptr;
}
BeSwitchTable* CgCvm::SwitchTable() const {
    Illegal();
    return nullptr;
}
int32_t CgCvm::ReturnParst() const {
    Illegal();
    return 0;
}
BeArgLayoutConcrete* CgCvm::ArgumentLayout() const {
    Illegal();
    return nullptr;
}
uintptr_t CgCvm::VCallWord1() const {
    Illegal();
    return 0;
}
uintptr_t CgCvm::VCallWord3() const {
    Illegal();
    return 0;
}
uintptr_t CgCvm::VCallWord2() const {
    Illegal();
    return 0;
}
void* CgCvm::ThirdOperand() const {
    Illegal();
    return nullptr;
}
uint32_t CgCvm::CseNumber() const {
    Illegal();
    return 0;
}
bool CgCvm::CallFlag() const {
    Illegal();
    return false;
}
void CgCvm::SetFlagA(bool) {
    Illegal();
}
void CgCvm::SetFlagB(bool) {
    Illegal();
}
CgCvm* CgCvm::AssignedVariable() {
    return nullptr;
}
bool CgCvm::WholeVariable() const {
    Illegal();
    return false;
}
void CgCvm::SetLocation(CgVariableLocation*) {
    Illegal();
}
CgVariableLocation* CgCvm::VariableLocation() const {
    Illegal();
    return nullptr;
}
DiCallPoint* CgCvm::CallPointRequest() const {
    Illegal();
    return nullptr;
}
DiCallPoint* CgCvm::ReturnPointRequest() const {
    Illegal();
    return nullptr;
}
void CgCvm::SetCallPoint(DiRangeList*) {
    Illegal();
}
void CgCvm::SetReturnPoint(const CgReturnPoint&) {
    Illegal();
}
CgLocationSet* CgCvm::FirstLocationSet() const {
    Illegal();
    return nullptr;
}
CgLocationSet* CgCvm::SecondLocationSet() const {
    Illegal();
    return nullptr;
}
void CgCvm::SetFirstLocationSet(CgLocationSet*) {
    Illegal();
}
void CgCvm::SetSecondLocationSet(CgLocationSet*) {
    Illegal();
}
BeImmutableLocationSet CgCvm::ArgumentHandle() const {
    Illegal();
    return {};
}
CgCvm* CgCvm::ResultArgument() {
    Illegal();
    return nullptr;
}

uint32_t CgCvm::StatementWeight() const {
    const CgCvm* root = this;
    while (root->parent_)
        root = root->parent_;
    return root == this ? 0 : root->StatementWeight();
}

void CgCvm::UnregisterVariables() {
    std::vector<CgCvm*> pending{this};
    while (!pending.empty()) {
        CgCvm* node = pending.back();
        pending.pop_back();
        node->UnregisterSelf();
        if (node->second_)
            pending.push_back(node->second_);
        if (node->first_)
            pending.push_back(node->first_);
    }
}

CgCvm* CgCvm::CopyNode() const {
    return new CgCvm(kind_, parst_, nullptr, nullptr);
}

CgCvm* CgCvm::Clone() const {
    CgCvm* root = CopyNode();
    if (!root)
        return nullptr;
    struct Pair {
        const CgCvm* from;
        CgCvm* to;
    };
    std::vector<Pair> pending{{this, root}};
    std::vector<Pair> copied;
    bool failed = false;
    while (!pending.empty()) {
        Pair pair = pending.back();
        pending.pop_back();
        copied.push_back(pair);
        for (int which = 1; which <= 2; ++which) {
            const CgCvm* from = which == 1 ? pair.from->first_ : pair.from->second_;
            if (!from)
                continue;
            CgCvm* to = from->CopyNode();
            if (!to) {
                failed = true;
                continue;
            }
            (which == 1 ? pair.to->first_ : pair.to->second_) = to;
            pending.push_back({from, to});
        }
    }
    if (failed) {
        delete root;
        return nullptr;
    }
    // Operands before the nodes that hold them.
    for (auto it = copied.rbegin(); it != copied.rend(); ++it)
        it->to->AfterCopy(*it->from);
    return root;
}

// --- Statement roots, constants and variables -------------------------------

CgCvm* CgQuitExprCvm::CopyNode() const {
    auto* copy = new CgQuitExprCvm(Parst(), nullptr);
    copy->weight_ = weight_;
    return copy;
}

const char* CgAsmCvm::AsmText() const {
    return statement_ ? statement_->Text().c_str() : "";
}

CgCvm* CgAsmCvm::CopyNode() const {
    auto* copy = new CgAsmCvm(Parst(), statement_);
    copy->weight_ = weight_;
    return copy;
}

int32_t CgConstCvm::IntValue(int32_t) const {
    return static_cast<int32_t>(value_.ToWord(0));
}

CgCvm* CgConstCvm::CopyNode() const {
    return new CgConstCvm(Parst(), value_, origin_);
}

CgVariableCvm::CgVariableCvm(int32_t kind, int32_t parst, CgVariableLocation* location)
    : CgCvm(kind, parst, nullptr, nullptr), location_(location) {
    if (location_)
        location_->AddReference(this);
}

reg_node_C01* CgVariableCvm::AllocatedRegister() const {
    return location_ ? location_->AllocatedRegister() : nullptr;
}

void CgVariableCvm::SetLocation(CgVariableLocation* location) {
    location_ = location;
}

CgCvm* CgVariableCvm::CopyNode() const {
    return new CgVariableCvm(Kind(), Parst(), location_);
}

void CgVariableCvm::UnregisterSelf() {
    if (location_)
        location_->RemoveReference(this);
}

// --- Memory accesses ----------------------------------------------------------

CgCvm* CgIndCvm::CopyNode() const {
    auto* copy = new CgIndCvm(Kind(), false, nullptr, Parst(), nullptr, nullptr, nullptr);
    copy->CopyAccess(*this);
    return copy;
}

CgCvm* CgCseCvm::CopyNode() const {
    auto* copy = new CgCseCvm(Kind(), false, nullptr, Parst(), nullptr, nullptr, nullptr, number_);
    copy->CopyAccess(*this);
    return copy;
}

CgCvm* CgInitAutoCvm::CopyNode() const {
    return new CgInitAutoCvm(Parst(), nullptr);
}

CgCvm* CgStoreIndCvm::AssignedVariable() {
    return whole_ ? WholeTarget(First()) : nullptr;
}

CgCvm* CgStoreIndCvm::CopyNode() const {
    auto* copy = new CgStoreIndCvm(Parst(), false, nullptr, whole_, nullptr, nullptr, nullptr);
    copy->CopyAccess(*this);
    return copy;
}

CgCvm* CgIncDecCvm::CopyNode() const {
    auto* copy = new CgIncDecCvm(Kind(), false, nullptr, Parst(), nullptr, amount_, nullptr);
    copy->CopyAccess(*this);
    return copy;
}

CgCvm* CgBitCvm::CopyNode() const {
    auto* copy =
        new CgBitCvm(Kind(), false, nullptr, Parst(), nullptr, offset_, width_, nullptr, nullptr);
    copy->CopyAccess(*this);
    return copy;
}

CgCvm* CgMoveLongCvm::AssignedVariable() {
    return whole_ ? WholeTarget(First()) : nullptr;
}

CgCvm* CgMoveLongCvm::CopyNode() const {
    auto* copy = new CgMoveLongCvm(Parst(), false, nullptr, size_, alignment_, whole_, nullptr,
                                   secondSet_, nullptr, nullptr);
    copy->CopyAccess(*this);
    return copy;
}

// --- Control flow -------------------------------------------------------------

namespace {
CgCvm* CannotClone() {
    CgDriverError("CgCvm::Clone", "Cannot clone CVM");
    return nullptr;
}
} // namespace

CgCvm* CgLabelCvm::CopyNode() const {
    return CannotClone();
}

EbkLabel* CgJumpCvm::Label() const {
    return target_ ? target_->Label() : nullptr;
}

CgLocation* CgJumpCvm::Location() const {
    return target_ ? target_->Location() : nullptr;
}

CgCvm* CgJumpCvm::CopyNode() const {
    return CannotClone();
}

CgCvm* CgVSwitchCvm::CopyNode() const {
    return CannotClone();
}

CgCvm* CgEnterCvm::CopyNode() const {
    return CannotClone();
}

// --- Arguments, conversions and the rest ----------------------------------------

CgCvm* CgParaCvm::CopyNode() const {
    auto* copy = new CgParaCvm(Kind(), Parst(), 0, nullptr, nullptr, false);
    copy->CopyArgument(*this);
    return copy;
}

CgCvm* CgLongFargCvm::CopyNode() const {
    auto* copy = new CgLongFargCvm(Parst(), 0, nullptr, nullptr, false, sizeRounded_, alignment_,
                                   sizeEven_, loadAccess_);
    copy->CopyArgument(*this);
    return copy;
}

CgCvm* CgCastCvm::CopyNode() const {
    return new CgCastCvm(Parst(), sourceParst_, nullptr);
}

CgCvm* CgQMarkCvm::CopyNode() const {
    return new CgQMarkCvm(Parst(), nullptr, nullptr, third_);
}

CgCvm* CgFunctionCvm::CopyNode() const {
    return new CgFunctionCvm(Parst(), location_.Symbol());
}

// --- Calls ----------------------------------------------------------------------

CgCallCvmBase::CgCallCvmBase(int32_t kind, int32_t parst, PaSymbol* callee, CgCvm* first,
                             CgCvm* second, DiCallPoint* callPointRequest,
                             DiCallPoint* returnPointRequest, CgLocationSet* firstSet,
                             CgLocationSet* secondSet, BeImmutableLocationSet argumentHandle)
    : CgCvm(kind, parst, first, second), callPointRequest_(callPointRequest),
      returnPointRequest_(returnPointRequest), firstSet_(firstSet), secondSet_(secondSet),
      argumentHandle_(std::move(argumentHandle)), location_(callee) {
    if (returnPointRequest_)
        returnPoint_ = new CgReturnPoint;
}

DiRangeList* CgCallCvmBase::CallPoint() {
    callPointTaken_ = 1;
    return callPoint_;
}

CgReturnPoint* CgCallCvmBase::ReturnPoint() {
    returnPointTaken_ = 1;
    return returnPoint_.Get();
}

void CgCallCvmBase::Verify() {
    // Both are reported before the console ends the compilation at the first.
    std::exception_ptr first;
    try {
        GeCheck(callPointTaken_, "Call Point not used!");
    } catch (const MsConsoleException&) {
        first = std::current_exception();
    }
    GeCheck(returnPointTaken_, "Return Point not used!");
    if (first)
        std::rethrow_exception(first);
}

void CgCallCvmBase::SetReturnPoint(const CgReturnPoint& record) {
    if (!returnPoint_)
        returnPoint_ = new CgReturnPoint;
    returnPoint_->record = record.record;
    if (returnPoint_->syncInfo && record.record)
        returnPoint_->syncInfo->Assign(*record.record);
}

void CgCallCvmBase::CopyCall(const CgCallCvmBase& other) {
    callPointTaken_ = 1;
    returnPointTaken_ = 1;
    callPointRequest_ = other.callPointRequest_;
    returnPointRequest_ = other.returnPointRequest_;
    firstSet_ = other.firstSet_;
    secondSet_ = other.secondSet_;
    argumentHandle_ = other.argumentHandle_;
    callPoint_ = other.callPoint_;
    returnPoint_ = other.returnPoint_;
}

CgCallCvm::CgCallCvm(int32_t kind, int32_t parst, PaSymbol* callee, CgCvm* first, CgCvm* second,
                     DiCallPoint* callPointRequest, DiCallPoint* returnPointRequest,
                     CgLocationSet* firstSet, CgLocationSet* secondSet,
                     BeImmutableLocationSet argumentHandle, PaType* calleeType,
                     std::unique_ptr<BeArgLayoutConcrete> layout, uintptr_t word, bool flag)
    : CgCallCvmBase(kind, parst, callee, first, second, callPointRequest, returnPointRequest,
                    firstSet, secondSet, std::move(argumentHandle)),
      calleeType_(calleeType), layout_(std::move(layout)), word_(word), flag_(flag) {}

CgCallCvm::~CgCallCvm() = default;

void CgCallCvm::CopyCallCvm(const CgCallCvm& other) {
    CopyCall(other);
    calleeType_ = other.calleeType_;
    flag_ = other.flag_;
    word_ = 0;
}

CgCvm* CgCallCvm::CopyNode() const {
    auto* copy = new CgCallCvm(Kind(), Parst(), Location()->Symbol(), nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, {}, nullptr, nullptr, 0, false);
    copy->CopyCallCvm(*this);
    return copy;
}

// The copy's layout keeps the original's decisions over the copy's own
// arguments, found by their index in the copied argument list.
void CgCallCvm::AfterCopy(const CgCvm& original) {
    const BeArgLayoutConcrete* layout = original.ArgumentLayout();
    if (!layout)
        return;
    std::vector<BeFunctionArgument*> arguments(layout->Count(), nullptr);
    for (CgCvm* node = ArgumentList(); node && (node->Kind() == 44 || node->Kind() == 45);
         node = node->First()) {
        CgFunctionArgument* argument = node->FunctionArgument();
        if (argument->Index() < arguments.size())
            arguments[argument->Index()] = argument;
    }
    layout_ = std::make_unique<BeArgLayoutConcrete>(*layout, std::move(arguments));
}

CgCvm* CgCallCvm::ArgumentValue(int32_t index) const {
    for (CgCvm* node = ArgumentList(); node && (node->Kind() == 44 || node->Kind() == 45);
         node = node->First()) {
        if (static_cast<int32_t>(node->FunctionArgument()->Index()) != index)
            continue;
        CgCvm* value = node->Second();
        while (value && value->Kind() == 34)
            value = value->First();
        return value;
    }
    return nullptr;
}

CgCvm* CgCallCvm::AssignedVariable() {
    if (layout_ && layout_->HasResultPointer()) {
        CgCvm* value = ArgumentValue(layout_->ResultPointerIndex());
        PaType* result = BeFunctionResultType(calleeType_);
        CgLocation* location = CgIsVariableAddress(value) ? value->Location() : nullptr;
        PaType* type = location ? location->Type() : nullptr;
        if (type && result && type->Size() >= result->Size())
            return value;
        return nullptr;
    }
    // A thunk call's first set holds what its stack arguments read, left
    // where they are: it writes no variable of its own.
    if (Kind() == 5)
        return nullptr;
    CgLocationSet* set = FirstLocationSet();
    if (!set || set->IsEmpty())
        return nullptr;
    if (!set->HasExactlyOne()) {
        GeCheck(false, "Too many locations");
        return nullptr;
    }
    CgVariableLocation* only = *set->begin();
    for (CgCvm* node = ArgumentList(); node && (node->Kind() == 44 || node->Kind() == 45);
         node = node->First()) {
        CgCvm* value = node->Second();
        if (CgIsVariableAddress(value) && value->Location() == only)
            return value;
    }
    return nullptr;
}

CgCvm* CgCallCvm::ResultArgument() {
    if (!layout_ || !layout_->HasResultPointer())
        return nullptr;
    return ArgumentValue(layout_->ResultPointerIndex());
}

CgCvm* CgVCallCvm::CopyNode() const {
    auto* copy = new CgVCallCvm(Parst(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {},
                                nullptr, nullptr, 0, false, word1_, word2_, word3_);
    copy->CopyCallCvm(*this);
    return copy;
}

CgCvm* CgIntrinsicCvm::CopyNode() const {
    auto* copy = new CgIntrinsicCvm(Parst(), descriptor_, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, {});
    copy->CopyCall(*this);
    return copy;
}
