// Value numbering: the dictionary of value numbers, the statement driver
// that numbers every expression of a function block by block, and the
// cancellation of common terms in sums and equality tests.

#include "optimizer/scalar/GoValueNumber.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoVar.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <optional>
#include <string>

// Operators whose value number is the operator over its operands' numbers.
bool GoIsNumberedOperator(int32_t kind) {
    using K = GoCvmConstants;
    // GoVnCompare, Lookup and Number all rely on this list. A kind in it is keyed by the marks of
    // its operands, so these must be numbered first. Any further property that changes its result
    // has to go into the key's extra field and be compared there, as the width of kBitLoadSigned
    // does.
    switch (kind) {
    case K::kNeg:
    case K::kCompl:
    case K::kAdd:
    case K::kSub:
    case K::kMul:
    case K::kDiv:
    case K::kRem:
    case K::kShr:
    case K::kShl:
    case K::kAnd:
    case K::kOr:
    case K::kXor:
    case K::kCast:
    case K::kLt:
    case K::kGe:
    case K::kEq:
    case K::kNe:
    case K::kPtrAdd:
    case K::kBitLoadSigned:
        return true;
    default:
        return false;
    }
}

namespace {

using K = GoCvmConstants;


bool IsComparisonKind(int32_t kind) {
    return kind == K::kLt || kind == K::kGe || kind == K::kEq || kind == K::kNe;
}

bool IsFloating(const PaType* type) {
    return type && type->AsFloat();
}

// The order of key types: scalars first, bool before other scalars, then by
// representation class; signedness and floating split a class, so that a
// number never stands for two readings of the same bits.
int CompareTypes(PaType* a, PaType* b) {
    // Gives a negative, zero or positive result. Zero lets two different type objects share one
    // number, so every property that changes how the bits are read must be compared before zero is
    // returned.
    if (a == b)
        return 0;
    // A null type sorts before any real type.
    if (!a || !b)
        return a ? 1 : -1;
    bool sa = a->AsScalar() != nullptr;
    bool sb = b->AsScalar() != nullptr;
    if (sa != sb)
        return sa ? -1 : 1;
    if (sa) {
        bool ba = GoIsBoolType(a);
        bool bb = GoIsBoolType(b);
        if (ba != bb)
            return ba ? -1 : 1;
        // All bool types count as one, whatever their size or representation.
        if (ba)
            return 0;
        if (a->Parst() != b->Parst())
            return a->Parst() < b->Parst() ? -1 : 1;
        bool fa = a->AsFloat() != nullptr;
        bool fb = b->AsFloat() != nullptr;
        if (fa != fb)
            return fa ? 1 : -1;
        // A scalar without an SsType is treated as unsigned here.
        const SsAbstractType* ta = a->SsType();
        const SsAbstractType* tb = b->SsType();
        bool siga = ta && ta->IsSigned();
        bool sigb = tb && tb->IsSigned();
        if (siga != sigb)
            return siga ? 1 : -1;
        if (a->Size() != b->Size())
            return a->Size() < b->Size() ? -1 : 1;
        return 0;
    }
    // Types that are not scalars are the same key type only when their serials match.
    if (a->Serial() != b->Serial())
        return a->Serial() < b->Serial() ? -1 : 1;
    return 0;
}

template <class T> int Order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The value's bits cut to the width of its type.
uint64_t Bits(const SsValue& value, int width) {
    // The high word is read only when the value's type is wider than 32 bits. The mask then drops
    // bits beyond the given width: 0x1FF at width 8 gives 0xFF. Widths of 0 and of 64 or more skip
    // the mask, because shifting a 64-bit one by 64 is undefined.
    uint64_t bits = value.ToWord(0);
    if (value.Type() && value.Type()->Width() > 32)
        bits |= static_cast<uint64_t>(value.ToWord(1)) << 32;
    if (width > 0 && width < 64)
        bits &= (uint64_t(1) << width) - 1;
    return bits;
}

// Bytes to bits; a null type gives 0, which Bits takes as no masking.
int TypeWidth(const PaType* type) {
    return type ? static_cast<int>(type->Size() * 8) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Keys and the dictionary

bool GoVnCompare::operator()(const ValueNumberKey& a, const ValueNumberKey& b) const {
    // This must stay a strict weak ordering, since two keys of which neither is less than the
    // other get the same value number. With the kinds equal from here on, each case may read the
    // fields in the meaning Lookup gave them for that kind.
    if (a.kind != b.kind)
        return a.kind < b.kind;
    int c = 0;
    switch (a.kind) {
    case K::kConst: {
        c = CompareTypes(a.type, b.type);
        if (c != 0)
            return c < 0;
        const SsValue& x = *a.constant;
        const SsValue& y = *b.constant;
        // CompareTypes can call two distinct types equal, so the types of the values themselves
        // are told apart too before their representations are compared.
        if (x.Type() != y.Type())
            return std::less<const void*>()(x.Type(), y.Type());
        if (x.IsRepresentationLessThan(y))
            return true;
        if (y.IsRepresentationLessThan(x))
            return false;
        return false;
    }
    case K::kFuncAddr:
        // std::less gives a total order even for unrelated pointers. That order can differ from
        // run to run, but the numbers do not depend on it: they are handed out in the sequence of
        // first lookups.
        if (a.object != b.object)
            return std::less<const void*>()(a.object, b.object);
        break;
    case K::kVarAddr:
        // Variable number, offset, the Local value and the cluster decide. The variable and symbol
        // pointers also kept in the key are not compared, so the key inserted first supplies them
        // for all equal addresses.
        if ((c = Order(a.operand1, b.operand1)) != 0)
            return c < 0;
        if ((c = Order(a.extra, b.extra)) != 0)
            return c < 0;
        if ((c = Order(a.operand2, b.operand2)) != 0)
            return c < 0;
        if (a.object != b.object)
            return std::less<const void*>()(a.object, b.object);
        break;
    case K::kPhi:
        // A phi is identified by its variable number and its block number; its type and its root
        // take no part.
        if ((c = Order(a.operand2, b.operand2)) != 0)
            return c < 0;
        return a.extra < b.extra;
    default:
        if (!GoIsNumberedOperator(a.kind)) {
            GoCvm::Report("GoVnCompare", "bad CVM");
            return false;
        }
        if (a.kind == K::kBitLoadSigned && a.extra != b.extra)
            return a.extra < b.extra;
        // With floating types the negated byte matters: if an operand is NaN, "not less" is true
        // while "greater or equal" is false. For other types the byte is ignored, and comparisons
        // that differ only in it share a number.
        if ((IsComparisonKind(a.kind) || a.kind == K::kBitLoadSigned) && IsFloating(a.type) &&
            IsFloating(b.type) && a.extra != b.extra)
            return a.extra < b.extra;
        if ((c = Order(a.operand2, b.operand2)) != 0)
            return c < 0;
        if ((c = Order(a.operand1, b.operand1)) != 0)
            return c < 0;
        break;
    }
    // The type comes last but still counts: casts of one operand to two types that CompareTypes
    // tells apart get two numbers.
    return CompareTypes(a.type, b.type) < 0;
}

ValueNumberDictionary::ValueNumberDictionary() {
    // Number 0 is taken up by a null entry, because a mark of 0 means "not numbered" throughout
    // the pass. From here on entries_ and next_ must grow together, as a number is used as the
    // index of its entry.
    entries_.reserve(4096);
    entries_.push_back(nullptr);
}

// A number equal to no other, for a value nothing is known about. Its entry is null, so
// ConstantOf, OperandIfKind and the other queries find nothing behind it.
uint32_t ValueNumberDictionary::NewOpaque() {
    entries_.push_back(nullptr);
    return next_++;
}

const ValueNumberKey* ValueNumberDictionary::Entry(uint32_t number) const {
    // Null for 0, for an opaque number and for a number out of range; callers need not tell these
    // apart.
    return number < entries_.size() ? entries_[number] : nullptr;
}

// Finds or creates the number for a node from its kind, type and operand marks. It does not
// descend, so the operands must carry their final marks already; Number checks this before calling
// for an operator.
uint32_t ValueNumberDictionary::Lookup(const GoCvm* node) {
    ValueNumberKey key;
    key.kind = node->Kind();
    const GoExprCvm* expression = node->AsExpr();
    key.type = expression ? expression->Type() : nullptr;
    // A provisional number; it takes effect only if the insertion below finds no equal key.
    key.number = next_;
    if (GoIsNumberedOperator(key.kind)) {
        key.operand1 = node->Op1() ? node->Op1()->Mark() : 0;
        key.operand2 = node->Op2() ? node->Op2()->Mark() : 0;
        if (const GoCmpCvm* comparison = node->AsCmp())
            key.extra = comparison->NegatedByte();
        if (key.kind == K::kBitLoadSigned) {
            const GoBitCvm* bits = node->AsBit();
            // The width replaces the second operand in the key, so bit loads of different widths
            // from the same operand stay apart.
            key.extra = bits ? bits->BitWidth() : 0;
            key.operand2 = 0;
        }
        bool commutative = key.kind == K::kAdd || key.kind == K::kMul || key.kind == K::kAnd ||
                           key.kind == K::kOr || key.kind == K::kXor ||
                           ((key.kind == K::kEq || key.kind == K::kNe) && !IsFloating(key.type));
        // The smaller number first, unless it is a constant's: constants
        // stay second. Opaque numbers are ordered too, so that a + b and
        // b + a over unknown values meet.
        if (commutative && key.operand2 < key.operand1) {
            // Marks 7 and 3 are stored as 3 and 7. If 3 belongs to a constant, the pair stays 7
            // and 3, which is the shape IsOffsetOf and KnownDifferent expect, with the constant in
            // operand2.
            const ValueNumberKey* second = Entry(key.operand2);
            if (!second || second->kind != K::kConst)
                std::swap(key.operand1, key.operand2);
        }
    } else if (const GoConstCvm* constant = node->AsConst()) {
        // The key holds its own copy of the value, as the node may be replaced and deleted while
        // the key lives on.
        key.constant = std::make_shared<SsValue>(constant->Value());
    } else if (const GoFuncAddrCvm* function = node->AsFuncAddr()) {
        key.object = function->Function();
    } else if (const GoVarAddrCvm* address = node->AsVarAddr()) {
        key.operand1 = address->Variable() ? address->Variable()->Number() : 0;
        key.extra = static_cast<uint32_t>(address->Offset());
        key.operand2 = address->Local();
        key.object = address->Cluster();
        key.variable = address->Variable();
        key.symbol = address->Symbol();
        // Without a variable there is no identity to compare, so two such addresses must not meet
        // under one number.
        if (!address->Variable())
            return NewOpaque();
    } else if (key.kind == K::kPhi && node->Parent()) {
        const GoIndExprCvm* access = node->AsIndExpr();
        const GoRootCvm* root = node->Parent()->AsRoot();
        key.operand1 = 0;
        key.operand2 = access ? access->VariableNumber() : 0;
        key.extra = root && root->Block() ? static_cast<uint32_t>(root->Block()->Number()) : 0;
        key.object = root;
    } else {
        GoCvm::Report("ValueNumberDictionary::Lookup", "bad CVM");
        return NewOpaque();
    }
    auto inserted = keys_.insert(key);
    if (inserted.second) {
        // entries_ points straight into keys_, so elements of keys_ must not be erased or changed
        // while the dictionary is in use.
        entries_.push_back(&*inserted.first);
        ++next_;
    }
    // For a key already known this is the number from its first insertion, and next_ has not
    // moved.
    return inserted.first->number;
}

const SsValue* ValueNumberDictionary::ConstantOf(uint32_t number) const {
    const ValueNumberKey* key = Entry(number);
    return key && key->kind == K::kConst ? key->constant.get() : nullptr;
}

// Looks through one operator: if number 9 stands for the negation of 5, asking for kNeg on 9 gives
// 5. A mismatch gives 0, which is no valid number, so callers can test the result directly.
uint32_t ValueNumberDictionary::OperandIfKind(int32_t kind, uint32_t number) const {
    const ValueNumberKey* key = Entry(number);
    return key && key->kind == kind ? key->operand1 : 0;
}

bool ValueNumberDictionary::IsComplementPair(uint32_t a, uint32_t b) const {
    // Needed because OperandIfKind answers 0 for no match, which would otherwise compare equal to
    // an unnumbered operand.
    if (a == 0 || b == 0)
        return false;
    return OperandIfKind(K::kCompl, a) == b || OperandIfKind(K::kCompl, b) == a;
}

bool ValueNumberDictionary::HasOperand(int32_t kind, uint32_t x, uint32_t number) const {
    const ValueNumberKey* key = Entry(number);
    // A missing operand is stored as 0, so an x of 0 must not match it.
    return x != 0 && key && key->kind == kind && (key->operand1 == x || key->operand2 == x);
}

// Whether a is x plus a constant that is not zero in the width of the type. Integer sums wrap, so
// such a value cannot equal x. Floating types are refused, since adding a small constant may round
// back to x.
bool ValueNumberDictionary::IsOffsetOf(uint32_t a, uint32_t x) const {
    const ValueNumberKey* key = Entry(a);
    if (!key || (key->kind != K::kAdd && key->kind != K::kPtrAdd) || key->operand1 != x)
        return false;
    if (!key->type || !(key->type->AsInteger() || key->type->AsPointer()))
        return false;
    const SsValue* c = ConstantOf(key->operand2);
    // The cut to the type's width matters: adding 256 in a one-byte type changes nothing, and its
    // bits come out as 0 here.
    return c && Bits(*c, TypeWidth(key->type)) != 0;
}

// True is a proof that the values differ; false means only that nothing is known. Two shapes are
// recognised: one value is the other plus a nonzero constant, or both are the same base plus
// different constants.
bool ValueNumberDictionary::KnownDifferent(uint32_t a, uint32_t b) const {
    if (a == 0 || b == 0)
        return false;
    if (IsOffsetOf(a, b) || IsOffsetOf(b, a))
        return true;
    const ValueNumberKey* ka = Entry(a);
    const ValueNumberKey* kb = Entry(b);
    if (!ka || !kb || ka->kind != kb->kind || (ka->kind != K::kAdd && ka->kind != K::kPtrAdd) ||
        ka->operand1 != kb->operand1 || CompareTypes(ka->type, kb->type) != 0)
        return false;
    if (!ka->type || !(ka->type->AsInteger() || ka->type->AsPointer()))
        return false;
    const SsValue* c1 = ConstantOf(ka->operand2);
    const SsValue* c2 = ConstantOf(kb->operand2);
    // Bits of constants of different types are not compared; the answer is then "not known".
    if (!c1 || !c2 || c1->Type() != c2->Type())
        return false;
    int width = TypeWidth(ka->type);
    // In a one-byte type the offsets 1 and 257 both reduce to 1, so they do not prove a
    // difference.
    return Bits(*c1, width) != Bits(*c2, width);
}

bool ValueNumberDictionary::IsNonNullAddress(uint32_t number) const {
    // Follows casts and pointer additions down to the address of a variable, for at most 64 steps;
    // a longer chain counts as not known.
    for (int steps = 0; steps < 64; ++steps) {
        const ValueNumberKey* key = Entry(number);
        if (!key)
            return false;
        if (key->kind == K::kCast) {
            // Only casts from pointer to pointer are followed. A pointer made from an integer may
            // be null.
            const ValueNumberKey* operand = Entry(key->operand1);
            if (!key->type || !key->type->AsPointer() || !operand || !operand->type ||
                !operand->type->AsPointer())
                return false;
            number = key->operand1;
            continue;
        }
        if (key->kind == K::kPtrAdd) {
            // The offset is not looked at: a pointer computed from a variable's address is judged
            // by that variable.
            number = key->operand1;
            continue;
        }
        if (key->kind != K::kVarAddr || !key->variable)
            return false;
        // A variable has storage, unless its symbol says it may lack it.
        PaSymbol* symbol = key->variable->Symbol();
        PaVariableSymbol* data = symbol ? symbol->AsVariableSymbol() : nullptr;
        return !data || !data->MayLackStorage();
    }
    return false;
}

// Asks whether this constant, converted to the given type, has been numbered before. It adds
// nothing to the dictionary: 0 means there is no such constant yet, or that the number or type
// does not allow the question.
uint32_t ValueNumberDictionary::FindConstantOfType(uint32_t number, PaType* type) const {
    const SsValue* value = ConstantOf(number);
    if (!value || !type || !type->AsScalar() || !type->SsType())
        return 0;
    ValueNumberKey key;
    key.kind = K::kConst;
    key.type = type;
    SsValue converted = value->ConvertTo(type->SsType());
    converted.ClearOverflow();
    key.constant = std::make_shared<SsValue>(converted);
    auto found = keys_.find(key);
    return found != keys_.end() ? found->number : 0;
}

// Builds a new tree that computes the value behind a number, or gives null if it cannot. Without
// deep only plain constants qualify; with it also addresses, casts, and pointer additions with a
// constant offset. The tree has no parent, and the caller must place or delete it.
GoExprCvm* ValueNumberDictionary::MaterializeConstant(uint32_t number, PaType* type, GoMaker& maker,
                                                      bool deep) const {
    const ValueNumberKey* key = Entry(number);
    if (!key)
        return nullptr;
    // A null type accepts whatever type the key has; the recursive calls use this, because an
    // inner operand's type need not match the outer one.
    if (type && !(key->type && key->type->Size() == type->Size() &&
                  (key->type == type || key->type->IsIdentical(type) ||
                   GoTypesEquivalent(key->type, type))))
        return nullptr;
    GoExprCvm* result = nullptr;
    if (key->kind == K::kConst) {
        result = GoCvm::NewConst(*key->constant, key->type);
    } else if (!deep) {
        return nullptr;
    } else if (key->kind == K::kCast) {
        GoExprCvm* inner = MaterializeConstant(key->operand1, nullptr, maker, deep);
        if (!inner)
            return nullptr;
        result = GoCvm::NewCast(inner, key->type, 0);
    } else if (key->kind == K::kVarAddr) {
        if (!key->variable)
            return nullptr;
        // The object field means a cluster only for kVarAddr. It is a symbol for kFuncAddr and a
        // root for kPhi, so the kind has to be checked before each of these casts.
        GoVar* cluster = const_cast<GoVar*>(static_cast<const GoVar*>(key->object));
        result = new GoVarAddrCvm(key->type, key->variable, cluster, key->symbol,
                                  static_cast<int32_t>(key->extra),
                                  static_cast<uint8_t>(key->operand2), nullptr, nullptr);
    } else if (key->kind == K::kFuncAddr) {
        result = GoCvm::NewFuncAddr(
            const_cast<PaSymbol*>(static_cast<const PaSymbol*>(key->object)), key->type);
    } else if (key->kind == K::kPtrAdd && ConstantOf(key->operand2)) {
        GoExprCvm* pointer = MaterializeConstant(key->operand1, nullptr, maker, deep);
        if (!pointer)
            return nullptr;
        GoExprCvm* offset = MaterializeConstant(key->operand2, nullptr, maker, deep);
        result = GoCvm::NewPointerAddTyped(key->type, pointer, offset);
    } else {
        return nullptr;
    }
    // Each recursive call marks its own root, so the finished tree is numbered throughout and
    // needs no further pass.
    result->SetMark(number);
    return result;
}

// ---------------------------------------------------------------------------
// The pass

GoValueNumberImpl::GoValueNumberImpl(GoFunction& function, GoConstEval& constEval, int32_t mode)
    : function_(function), maker_(function.Maker()), dataFlow_(function.DataFlow()), mode_(mode),
      targetControl_(function.TargetControl()), constEval_(constEval) {
    // Decides whether a load may be replaced by a deeper tree, such as an address or a cast, or by
    // plain constants alone. Without settings it stays off.
    deepConstants_ = function.Settings() && function.Settings()->IsEnabled(1) ? 1 : 0;
    contents_ = std::make_unique<GoValueNumberContents>(function, dictionary_, constEval, maker_);
}

// Nodes taken out of the tree are deleted only here, because term maps may still point to them
// during the run and IsUnder has to walk their parents. Each node may be put into replaced_ once,
// or it would be deleted twice.
GoValueNumberImpl::~GoValueNumberImpl() {
    for (GoCvm* node : replaced_)
        delete node;
    contents_.reset();
}

void GoValueNumberImpl::InvalidateData() {
    function_.MarkDataFlowStale();
}

void GoValueNumberImpl::InvalidateControl() {
    function_.MarkControlFlowStale();
}

uint32_t GoValueNumberImpl::Run() {
    GoCtrlFlow* flow = function_.CtrlFlow();
    if (!flow || !dataFlow_ || !flow->FirstBlock())
        return 0;
    // Depth-first from the entry: a block's dominators come before it.
    for (GoBasicBlock* block = flow->FirstBlock(); block; block = block->NextFromEntry()) {
        block_ = block;
        contents_->BeginBlock(block);
        GoRootCvm* first = block->First();
        GoRootCvm* root = first;
        while (root) {
            // Taken before processing, since the root may be unlinked below.
            GoRootCvm* next = root->NextIn(first);
            int32_t kind = root->Kind();
            if (kind == K::kJumpIfTrue || kind == K::kSwitch || kind == K::kReturnValue ||
                kind == K::kExprStatement || kind == K::kAsm) {
                statement_ = root;
                // False means the statement has no effect left and is to go.
                if (!ProcessStatement(root)) {
                    // The list is circular, so reaching first again means the end. If only a label
                    // before and a goto after remain, syncs aside, the block does nothing but pass
                    // control on, as in "label; x = x; goto", and the control flow is marked
                    // stale.
                    GoRootCvm* before = root->Prev();
                    while (before != first && before->Kind() == K::kSync)
                        before = before->Prev();
                    GoRootCvm* after = root->Next();
                    while (after != first && after->Kind() == K::kSync)
                        after = after->Next();
                    if (before->Kind() == K::kLabel && after != first && after->Kind() == K::kGoto)
                        InvalidateControl();
                    root->Unlink();
                    replaced_.push_back(root);
                }
            }
            root = next;
        }
        statement_ = nullptr;
        contents_->EndBlock();
    }
    return changed_;
}

// Returns false when the statement should be removed, which happens only for expression
// statements.
bool GoValueNumberImpl::ProcessStatement(GoRootCvm* root) {
    int32_t kind = root->Kind();
    if (kind == K::kAsm) {
        contents_->ForgetAsmDefinitions();
        return true;
    }
    GoRootExprCvm* statement = root->AsRootExpr();
    if (!statement || !statement->Expression())
        return true;
    GoExprCvm* expression = statement->Expression();
    // A store runs its own rounds of simplification on both operands, so it skips the loop below.
    // A null result means the store was found to be redundant.
    if (kind == K::kExprStatement &&
        (expression->Kind() == K::kStore || expression->Kind() == K::kVarMark))
        return ComputeValueNumber(expression) != nullptr;
    // Numbering again while the terms change; a last numbering after the
    // last change.
    GoExprCvm* result = nullptr;
    // At most eight simplifications and nine numberings, so the marks are up to date when the loop
    // ends. The expression is fetched again each time because numbering may have put another node
    // at the top.
    for (int round = 0;; ++round) {
        result = ComputeValueNumber(statement->Expression());
        if (!result || round >= 8 || !SimplifySums(statement->Expression()))
            break;
    }
    // A switch over a constant has a single possible target, which changes the control flow.
    if (kind == K::kSwitch && statement->Expression() && statement->Expression()->AsConst())
        InvalidateControl();
    return result != nullptr || kind != K::kExprStatement;
}

// Puts m in the place of n and returns m. m is cut loose first because it may sit below n, as x
// does in -(-x). n is kept for the destructor, so neither may be deleted by the caller.
GoExprCvm* GoValueNumberImpl::Replace(GoExprCvm* n, GoExprCvm* m) {
    if (m->Parent())
        m->CutSelf();
    if (n->Parent())
        n->ReplaceWith(m);
    replaced_.push_back(n);
    if (!m->Mark())
        Number(m);
    return m;
}

void GoValueNumberImpl::Number(GoExprCvm* node) {
    int32_t kind = node->Kind();
    // Numbers one node without descending. An operator with an unmarked operand gets an opaque
    // number: keyed with 0, it would share its number with unrelated expressions whose operands
    // are unmarked as well.
    bool keyed =
        GoIsNumberedOperator(kind) || kind == K::kConst || kind == K::kFuncAddr || kind == K::kVarAddr;
    if (keyed && GoIsNumberedOperator(kind) &&
        ((node->Op1() && !node->Op1()->Mark()) || (node->Op2() && !node->Op2()->Mark())))
        keyed = false;
    node->SetMark(keyed ? dictionary_.Lookup(node) : dictionary_.NewOpaque());
}

GoExprCvm* GoValueNumberImpl::Renumber(GoExprCvm* node) {
    GoExprCvm* result = ComputeValueNumber(node);
    return result ? result : node;
}

// Makes a constant that is numbered at once, so it can go into a tree that is not numbered again
// right away. The value is handed over as a low and a high word.
GoConstCvm* GoValueNumberImpl::NewConstant(int64_t value, PaType* type) {
    GoConstCvm* constant = constEval_.NewConstant(static_cast<uint32_t>(value),
                                                  static_cast<uint32_t>(value >> 32), type);
    constant->SetMark(dictionary_.Lookup(constant));
    return constant;
}

// Numbers a tree from the leaves up and simplifies it on the way. The result is the node that now
// stands in the place of the given one, so callers must not go on using the old pointer. Null
// means there was no node, or a store that can be dropped.
GoExprCvm* GoValueNumberImpl::ComputeValueNumber(GoExprCvm* node) {
    if (!node)
        return nullptr;
    int32_t kind = node->Kind();
    switch (kind) {
    case K::kFCall:
    case K::kThunkCall:
        // Direct and thunk calls have their arguments numbered first and then fall through to the
        // callee.
        ComputeValueNumber(node->Op2());
        [[fallthrough]];
    case K::kICall:
    case K::kVCall:
        ComputeValueNumber(node->Op1());
        // Two calls with equal arguments may return different values, so each result is opaque.
        // Definitions are forgotten after the operands are numbered, so that the arguments still
        // see the values from before the call.
        node->SetMark(dictionary_.NewOpaque());
        contents_->ForgetCallDefinitions(node);
        return node;
    case K::kNeg:
    case K::kCompl: {
        GoExprCvm* operand = ComputeValueNumber(node->Op1());
        if (!operand)
            return node;
        if (operand->AsConst()) {
            GoExprCvm* folded = constEval_.ExpressionUnary(kind, node->Type(), operand, 0);
            if (folded && folded->AsConst()) {
                folded->SetMark(dictionary_.Lookup(folded));
                return Replace(node, folded);
            }
            delete folded;
        } else if (uint32_t inner = dictionary_.OperandIfKind(kind, operand->Mark())) {
            if (operand->Kind() == kind && operand->Op1())
                return Replace(node, operand->Op1());
            node->SetMark(inner);
            return node;
        } else if (kind == K::kNeg && operand->Kind() == K::kSub && !IsFloating(node->Type()) &&
                   operand->Op1() && operand->Op2()) {
            // -(a - b) is b - a.
            operand->Op1()->SwapWith(operand->Op2());
            GoExprCvm* difference = Replace(node, operand);
            // The old mark stood for a - b and must not survive the swap.
            difference->SetMark(0);
            return Renumber(difference);
        }
        Number(node);
        return node;
    }
    case K::kAdd:
    case K::kSub:
    case K::kMul:
    case K::kDiv:
    case K::kRem:
    case K::kShr:
    case K::kShl:
    case K::kAnd:
    case K::kOr:
    case K::kXor:
    case K::kLt:
    case K::kGe:
    case K::kEq:
    case K::kNe:
    case K::kPtrAdd: {
        // Both operands come first, since their marks make up the key of the node.
        ComputeValueNumber(node->Op1());
        ComputeValueNumber(node->Op2());
        GoExprCvm* result = Simplify(node);
        if (!result)
            return node;
        // A load has its number from the contents; Number would give it an opaque one and lose
        // that knowledge.
        if (result->Kind() == K::kLoad)
            return result;
        if (result->Kind() == K::kAnd) {
            if (GoConstCvm* constant = MaskedEvaluate(result, 0)) {
                InvalidateData();
                result = Replace(result, constant);
            }
        }
        // The node itself is numbered even if it has a mark, because that may date from an earlier
        // round with other operands. A different node keeps the mark it brought along.
        if (result == node || !result->Mark())
            Number(result);
        return result;
    }
    case K::kCast:
    case K::kBitLoadSigned: {
        GoExprCvm* operand = ComputeValueNumber(node->Op1());
        if (operand && operand->AsConst()) {
            int32_t extra = 0;
            if (kind == K::kBitLoadSigned) {
                const GoBitCvm* bits = node->AsBit();
                extra = bits ? bits->BitWidth() : 0;
            }
            GoExprCvm* folded = constEval_.ExpressionUnary(kind, node->Type(), operand, extra);
            if (folded && folded->AsConst()) {
                folded->SetMark(dictionary_.Lookup(folded));
                return Replace(node, folded);
            }
            delete folded;
        }
        Number(node);
        return node;
    }
    case K::kConst:
    case K::kFuncAddr:
    case K::kVarAddr:
        node->SetMark(dictionary_.Lookup(node));
        return node;
    // Arguments form a chain through the first operand with the value in the second. The link
    // itself gets no number.
    case K::kArg:
        ComputeValueNumber(node->Op1());
        ComputeValueNumber(node->Op2());
        return node;
    case K::kLoad: {
        ComputeValueNumber(node->Op1());
        GoIndExprCvm* load = node->AsIndExpr();
        // The number of the value held in memory, not of the load as an operator. After x = 5 a
        // load of x can get the number of 5, and the constant then replaces the load.
        uint32_t number = contents_->LoadValue(load);
        node->SetMark(number);
        GoExprCvm* tree =
            dictionary_.MaterializeConstant(number, node->Type(), maker_, deepConstants_ != 0);
        if (!tree)
            return node;
        PaType* type = node->Type();
        // Types that differ can still share a key, so the constant may come back in another type
        // than the load's. It is converted and looked up again, so that the parent sees the type
        // it had before.
        if (GoConstCvm* constant = tree->AsConst()) {
            // The constant in the load's own type.
            if (type && type->AsScalar() && type->SsType() && constant->Type() != type &&
                !constant->Type()->IsIdentical(type)) {
                SsValue value = constant->Value().ConvertTo(type->SsType());
                value.ClearOverflow();
                GoConstCvm* converted = GoCvm::NewConst(value, type);
                delete tree;
                converted->SetMark(dictionary_.Lookup(converted));
                tree = converted;
            }
        }
        // If the target does not accept the tree, or there is no target control, the load stays.
        // It keeps its number, so what is known about its value is not lost.
        if (!targetControl_ || !targetControl_->AcceptsConstant(GoCvmAdapter(tree))) {
            GoDeleteTrees(nullptr, tree);
            return node;
        }
        if (type && type->AsScalar() && !tree->AsConst())
            tree->SetType(type);
        InvalidateData();
        return Replace(node, tree);
    }
    case K::kStore:
    case K::kDependentStoreMoved: {
        // The stored value is handled before the address, each with its own rounds. The operand is
        // read from the store again after numbering, because it may have been replaced.
        for (int position = 2; position >= 1; --position) {
            for (int round = 0;; ++round) {
                GoExprCvm* operand = position == 2 ? node->Op2() : node->Op1();
                if (!ComputeValueNumber(operand) || round >= 8)
                    break;
                operand = position == 2 ? node->Op2() : node->Op1();
                if (!SimplifySums(operand))
                    break;
            }
        }
        GoExprCvm* value = node->Op2();
        // The store carries the number of the stored value, which is also what the contents record
        // for the target.
        node->SetMark(value ? value->Mark() : 0);
        bool changed = contents_->RecordStore(node->AsIndExpr(), node->Mark());
        // When recording changes nothing, null tells ProcessStatement to drop the statement. In
        // mode 1 the store is kept regardless.
        if (changed || mode_ == 1)
            return node;
        InvalidateData();
        return nullptr;
    }
    case K::kArgListEnd:
        return node;
    case K::kDependentLoadMoved:
        ComputeValueNumber(node->Op2());
        node->SetMark(node->Op2() ? node->Op2()->Mark() : 0);
        return node;
    case K::kVarMark:
        ComputeValueNumber(node->Op1());
        return node;
    default:
        GoCvm::Report("GoValueNumberImpl::ComputeValueNumber", "bad CVM");
        return node;
    }
}

// ---------------------------------------------------------------------------
// Cancelling common terms

void GoValueNumberImpl::Intersect(TermMap& common, TermMap& all) {
    // Changes both maps: common keeps only the numbers found in both, and its other terms move to
    // all. With 1 and 2 in all and 2 and 3 in common, all ends with 1, 2 and 3 and common with 2.
    // CollectTerms uses this to gather the terms of a whole sum.
    for (auto it = common.begin(); it != common.end();) {
        if (all.count(it->first)) {
            ++it;
        } else {
            all.insert(*it);
            it = common.erase(it);
        }
    }
}

void GoValueNumberImpl::DropNested(TermMap& common) {
    // If a term and its direct parent are both common, cancelling the parent covers the term.
    // Erasure waits until the scan is over, so that each test sees the full map.
    std::vector<uint32_t> nested;
    for (const auto& [number, term] : common) {
        GoCvm* parent = term->Parent();
        GoExprCvm* expression = parent ? parent->AsExpr() : nullptr;
        if (expression && expression->Mark() != number && common.count(expression->Mark()))
            nested.push_back(number);
    }
    for (uint32_t number : nested)
        common.erase(number);
}

// Once a term is replaced, the nodes above it no longer compute what their marks say, so they must
// not be matched by those marks.
void GoValueNumberImpl::ForgetAncestors(TermMap& all, GoExprCvm* term, GoExprCvm* root) {
    for (GoCvm* p = term->Parent(); p && p != root && p->AsExpr(); p = p->Parent())
        all.erase(p->AsExpr()->Mark());
}

namespace {

// Strictly below: a node is not under itself. A term already cut out of the tree fails this test,
// which keeps it from being cancelled again.
bool IsUnder(const GoCvm* node, const GoCvm* root) {
    for (const GoCvm* p = node ? node->Parent() : nullptr; p; p = p->Parent()) {
        if (p == root)
            return true;
    }
    return false;
}

} // namespace

bool GoValueNumberImpl::ScaleFactor(GoExprCvm* term, GoExprCvm* enclosing, SsValue& factor) {
    const SsAbstractType* type = term->Type() ? term->Type()->SsType() : nullptr;
    if (!type)
        return false;
    // Multiplies up the signs and constant factors on the path from the term to the enclosing
    // node. For x in a - x * 4 the product gives 4 and the subtraction turns it into -4.
    factor = SsValue(type);
    factor.SetInt(1);
    GoCvm* from = term;
    // The walk ends with the enclosing node, whose own kind counts too.
    for (GoCvm* p = term->Parent(); p; from = p, p = p->Parent()) {
        switch (p->Kind()) {
        case K::kNeg:
            factor = factor.Negate();
            break;
        case K::kSub:
            // Only the right side of a subtraction changes sign.
            if (p->Op2() == from)
                factor = factor.Negate();
            break;
        case K::kMul: {
            const GoConstCvm* c = p->Op2() ? p->Op2()->AsConst() : nullptr;
            if (!c) {
                GoCvm::Report("GoValueNumberCommutativeComponents::ScaleFactor", "bad MUL");
                return false;
            }
            factor = factor.Mul(c->Value().ConvertTo(type));
            break;
        }
        case K::kShl: {
            const GoConstCvm* c = p->Op2() ? p->Op2()->AsConst() : nullptr;
            if (!c) {
                GoCvm::Report("GoValueNumberCommutativeComponents::ScaleFactor", "bad LShift");
                return false;
            }
            factor = factor.Shl(c->Value().ConvertTo(type));
            break;
        }
        default:
            break;
        }
        if (p == enclosing)
            break;
    }
    factor.ClearOverflow();
    return true;
}

// Enters a node and the terms reachable through negation, addition and subtraction into the map,
// cancelling within inner sums on the way. The result says whether the tree changed.
bool GoValueNumberImpl::CollectTerms(GoExprCvm* node, TermMap& map) {
    if (!node)
        return false;
    bool changed = false;
    int32_t kind = node->Kind();
    if (kind == K::kNeg) {
        changed = CollectTerms(node->Op1(), map);
    } else if (kind == K::kAdd || kind == K::kSub) {
        changed = CollectTerms(node->Op1(), map);
        // The right side gets a map of its own to be matched against the left. CancelSumTerms then
        // moves its unmatched terms into map, so that outer sums see them too.
        TermMap fresh;
        changed |= CollectTerms(node->Op2(), fresh);
        changed |= CancelSumTerms(node, map, fresh);
    } else {
        // The factor x of x * c is entered as well as the product, so that x * 4 can meet a plain
        // x.
        if ((kind == K::kMul || kind == K::kShl) && node->Op2() && node->Op2()->AsConst() &&
            node->Op1() && node->Op1()->Mark())
            map.emplace(node->Op1()->Mark(), node->Op1());
        // Below other operators a sum is a separate problem: its terms must not be cancelled
        // against those outside.
        if (node->Op1())
            changed |= SimplifySums(node->Op1());
        if (node->Op2())
            changed |= SimplifySums(node->Op2());
    }
    // An unnumbered node must not match anything. With equal numbers the first term entered stays.
    if (node->Mark())
        map.emplace(node->Mark(), node);
    return changed;
}

bool GoValueNumberImpl::SimplifySums(GoExprCvm* node) {
    // Moving terms around is valid for integers, whose arithmetic wraps; floating sums would round
    // differently.
    if (!node || !node->Type() || !node->Type()->AsInteger() || GoIsBoolType(node->Type()))
        return false;
    int32_t kind = node->Kind();
    if (kind == K::kAdd || kind == K::kSub || kind == K::kEq || kind == K::kNe) {
        TermMap left;
        TermMap right;
        bool changed = CollectTerms(node->Op1(), left);
        changed |= CollectTerms(node->Op2(), right);
        if (kind == K::kAdd || kind == K::kSub)
            changed |= CancelSumTerms(node, left, right);
        else
            changed |= CancelComparisonTerms(node, left, right);
        return changed;
    }
    bool changed = false;
    if (node->Op1())
        changed |= SimplifySums(node->Op1());
    if (node->Op2())
        changed |= SimplifySums(node->Op2());
    return changed;
}

// Pairs a term with one of the same number in the first map and finds the factor of each relative
// to root. There is no pair if an earlier cancellation has already taken either of them out of the
// tree.
std::optional<GoValueNumberImpl::TermPair>
GoValueNumberImpl::MatchTerms(GoExprCvm* root, TermMap& first, uint32_t number, GoExprCvm* second) {
    auto found = first.find(number);
    if (found == first.end())
        return std::nullopt;
    GoExprCvm* term = found->second;
    PaType* type = term->Type();
    if (term == second || !IsUnder(term, root) || !IsUnder(second, root) || !type ||
        !type->AsInteger() || !type->SsType())
        return std::nullopt;
    TermPair pair{term, SsValue(type->SsType()), SsValue(type->SsType())};
    if (!ScaleFactor(term, root, pair.firstScale) || !ScaleFactor(second, root, pair.secondScale))
        return std::nullopt;
    return pair;
}

// Joins equal terms of both operands. In x * 3 - x the factors are 3 and -1, so both places become
// 0 and x * 2 is added to the first operand: (0 * 3 + x * 2) - 0. The next numbering works on that
// tree. If the factors add up to 0, nothing is added.
bool GoValueNumberImpl::CancelSumTerms(GoExprCvm* root, TermMap& all, TermMap& common) {
    Intersect(common, all);
    if (common.empty())
        return false;
    DropNested(common);
    bool changed = false;
    for (const auto& [number, t2] : common) {
        std::optional<TermPair> pair = MatchTerms(root, all, number, t2);
        if (!pair)
            continue;
        GoExprCvm* t1 = pair->first;
        const SsValue& s1 = pair->firstScale;
        const SsValue& s2 = pair->secondScale;
        ForgetAncestors(all, t1, root);
        ForgetAncestors(all, t2, root);
        GoConstCvm* zero = NewConstant(0, t1->Type());
        // A node has one parent, so the second place needs its own zero; the mark is copied
        // because the clone is not numbered here.
        GoExprCvm* zeroCopy = zero->Clone(maker_);
        zeroCopy->SetMark(zero->Mark());
        t2->ReplaceWith(zeroCopy);
        replaced_.push_back(t2);
        t1->ReplaceWith(zero);
        SsValue sum = s1.Add(s2.ConvertTo(s1.Type()));
        sum.ClearOverflow();
        if (!sum.IsZero()) {
            SsValue scale = sum.ConvertTo(root->Type()->SsType());
            scale.ClearOverflow();
            GoConstCvm* constant = GoCvm::NewConst(scale, root->Type());
            // The sum goes under the first operand, whose sign is positive for addition and
            // subtraction alike. t1 is used again in the product and so does not go into
            // replaced_.
            GoExprCvm* first = root->Op1();
            first->CutSelf();
            GoExprCvm* product = GoCvm::NewMul(t1, constant);
            GoCvm::NewAdd(first, product)->PasteUnder(root, 1);
        } else {
            replaced_.push_back(t1);
            // Erased only when the term is gone. Otherwise the entry still leads to t1 inside the
            // product, and in x + x + x the outer sum finds it with factor 2 and makes it 3.
            all.erase(number);
        }
        changed = true;
    }
    return changed;
}

bool GoValueNumberImpl::CancelComparisonTerms(GoExprCvm* root, TermMap& left, TermMap& right) {
    if (left.empty() || right.empty())
        return false;
    Intersect(right, left);
    if (right.empty())
        return false;
    DropNested(right);
    bool changed = false;
    for (const auto& [number, tr] : right) {
        std::optional<TermPair> pair = MatchTerms(root, left, number, tr);
        if (!pair)
            continue;
        GoExprCvm* tl = pair->first;
        const SsValue& sl = pair->firstScale;
        const SsValue& sr = pair->secondScale;
        ForgetAncestors(left, tl, root);
        GoConstCvm* zero = NewConstant(0, tl->Type());
        // Equal factors cancel on both sides: a + 3 == a + 4 becomes 0 + 3 == 0 + 4.
        if (sl == sr.ConvertTo(sl.Type())) {
            GoExprCvm* zeroCopy = zero->Clone(maker_);
            zeroCopy->SetMark(zero->Mark());
            tr->ReplaceWith(zeroCopy);
            tl->ReplaceWith(zero);
            replaced_.push_back(tr);
            replaced_.push_back(tl);
        } else {
            // With different factors the right term moves to the left: x * 3 == x becomes x * 3 -
            // x * 1 == 0. Subtracting the same value from both sides keeps the equality even when
            // it wraps, and a later round can join the two terms.
            tr->ReplaceWith(zero);
            PaType* type = root->Op1()->Type();
            SsValue scale = sr.ConvertTo(type->SsType());
            scale.ClearOverflow();
            GoExprCvm* first = root->Op1();
            first->CutSelf();
            GoExprCvm* product = GoCvm::NewMul(tr, GoCvm::NewConst(scale, type));
            GoCvm::NewSub(first, product)->PasteUnder(root, 1);
        }
        left.erase(number);
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// The entry

uint32_t GoValueNumberPass(GoFunction& function, GoConstEval& constEval,
                           GoRedirectHistory& history, int32_t mode) {
    GoPassLogAdd("GoValueNumberPass " + std::to_string(mode));
    GoValueNumberImpl pass(function, constEval, mode);
    uint32_t result = pass.Run();
    // The pass object must outlive this call, since its destructor deletes the replaced nodes.
    // Only the low eight bits of the result are handed on.
    return pass.ThreadJumps(history, result) & 0xFF;
}
