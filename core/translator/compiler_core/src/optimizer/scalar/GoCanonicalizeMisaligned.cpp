// Misaligned accesses: loads and stores whose address may not have the
// alignment of the accessed type (members of packed structures) become byte
// accesses that the target can execute: an integer is assembled from or
// split into single bytes, any other value is copied byte by byte through an
// aligned temporary.

#include "optimizer/scalar/GoCanonicalize.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoPassLog.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVar.h"
#include "optimizer/SsPointerType.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/GoBuilder.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstdlib>
#include <vector>

namespace {

using Edit = GoCanonicalizeEdit;

// An address as base + c + some multiple of s (s = 0: exactly base + c).
struct AddressForm {
    // Known constant part of the offset, in bytes. It may be negative.
    int64_t c = 0;
    // Greatest common step of the variable parts. A step of 1 says nothing is known, since any
    // integer is a multiple of 1.
    int64_t s = 0;
};

// Negative offsets count by their size, so that base - 1 is not taken for
// an aligned address.
int64_t Gcd(int64_t x, int64_t y) {
    x = std::llabs(x);
    y = std::llabs(y);
    // Gcd(0, x) gives |x| and Gcd(0, 0) gives 0, so a form can start at s = 0 and fold in one step
    // after another. Gcd(6, 4) goes through (4, 2) and (2, 0) to 2.
    while (y != 0) {
        int64_t r = x % y;
        x = y;
        y = r;
    }
    return x;
}

// Describes a byte offset in the same terms as an address. Constants and products are understood;
// other nodes, sums and casts among them, fall back to the unknown form {0, 1}, which can cause a
// needless byte access but not a missed one.
AddressForm OffsetForm(const GoExprCvm* node) {
    if (const GoConstCvm* constant = node->AsConst()) {
        if (constant->Type()->AsInteger())
            return {constant->Value64(), 0};
        return {0, 1};
    }
    if (node->Kind() == GoCvm::kMul) {
        // (a.c + j * a.s) * (b.c + k * b.s) is a.c * b.c plus multiples of the three remaining
        // products, so their gcd is the new step. For i * 4 the factors are {0, 1} and {4, 0},
        // which gives {0, 4}.
        AddressForm a = OffsetForm(node->Op1());
        AddressForm b = OffsetForm(node->Op2());
        return {a.c * b.c, Gcd(Gcd(b.c * a.s, a.s * b.s), a.c * b.s)};
    }
    return {0, 1};
}

// Adds up the offsets between address and base. Casts add nothing. IsMisaligned passes the node
// where its own walk through sums and casts ended, so from there the loop ends at base and not at
// the break.
AddressForm FormOf(const GoExprCvm* address, const GoExprCvm* base) {
    AddressForm form;
    for (const GoExprCvm* n = address; n != base;) {
        if (n->Kind() == GoCvm::kCast) {
            n = n->Op1();
        } else if (n->Kind() == GoCvm::kPtrAdd) {
            AddressForm offset = OffsetForm(n->Op2());
            form.c += offset.c;
            // Two variable offsets together are multiples of the gcd of their steps only: i * 8 +
            // j * 12 can move the address by 4.
            form.s = Gcd(form.s, offset.s);
            n = n->Op1();
        } else {
            break;
        }
    }
    return form;
}

// A pointer conversion the base walk passes: both sides point to the same
// type, or the operand to an array of it.
bool SamePointee(const GoExprCvm* conversion) {
    PaType* to = conversion->Type()->AsPointer() ? conversion->Type()->ReferencedType() : nullptr;
    const GoExprCvm* operand = conversion->Op1();
    PaType* from = operand->Type()->AsPointer() ? operand->Type()->ReferencedType() : nullptr;
    if (!to || !from)
        return false;
    // Qualifiers are stripped on both sides, so a cast that only adds or removes them does not end
    // the walk.
    PaType* target = to->Unqualified();
    if (conversion->Type()->TargetCompare(operand->Type()) &&
        target->IsIdentical(from->Unqualified()))
        return true;
    // Array decay: a pointer to int[4] converted to a pointer to int keeps the address.
    // TargetCompare is not asked for in this case.
    PaType* element = from->AsArray() ? from->ReferencedType() : nullptr;
    return element && target->IsIdentical(element->Unqualified());
}

bool IsWordPointer(const PaType* type) {
    return dynamic_cast<const SsWordPointerType*>(type->SsType()) != nullptr;
}

// The conversion of a byte address to a word pointer of the same target
// under the sums of an address (an int array member of a packed structure
// decays to an int pointer); null when the address was not made so.
GoExprCvm* WordConversion(GoExprCvm* address) {
    GoExprCvm* n = address;
    // The sums keep their pointer in operand 1, so this descends to what the offsets were added
    // to. The type of the address itself is not tested here; both callers check for a word pointer
    // first.
    while (n->Kind() == GoCvm::kPtrAdd)
        n = n->Op1();
    if (n->Kind() == GoCvm::kCast && SamePointee(n) && !IsWordPointer(n->Op1()->Type()))
        return n;
    return nullptr;
}

// Drops that conversion, which would lose bit 0 of an odd address: the sums
// above it become byte pointers into the byte address's memory.
void DropWordConversion(GoExprCvm* address) {
    GoExprCvm* conversion = IsWordPointer(address->Type()) ? WordConversion(address) : nullptr;
    if (!conversion)
        return;
    GoExprCvm* byteAddress = conversion->Op1();
    PaType* from = byteAddress->Type()->ReferencedType();
    // Retyping runs from the top down and needs the conversion still in place, as the node that
    // ends the loop. Each sum keeps its target type but takes the memory of the byte address. If
    // the address is the conversion itself, there is no sum to retype.
    for (GoExprCvm* n = address; n != conversion; n = n->Op1()) {
        PaType* target = n->Type()->ReferencedType();
        if (target->HasMemoryAttribute())
            target = target->WithoutMemoryAttribute();
        if (from->HasMemoryAttribute())
            target = target->WithMemoryAttribute(from->MemoryAttribute());
        n->SetType(target->PointerToUnqualified());
    }
    int position = 0;
    // The parent is read while the conversion is still linked; Cut reports the operand position.
    // If the conversion was the whole address, the access now has a new operand 1, so callers must
    // read Op1() again after this call.
    GoCvm* parent = conversion->Parent();
    conversion->Cut(&position);
    GoCanonicalizeEdit::Keep(conversion, byteAddress)->PasteUnder(parent, position);
}

// A pointer to the byte type into the memory and with the volatility of
// what the address points to. The bytes of a word memory are reached through
// the byte-addressed pointer of its pair, whose parst is the one below.
PaType* BytePointer(PaType* byte, PaType* addressType) {
    PaType* pointee = addressType->ReferencedType();
    PaType* type = byte;
    if (pointee && pointee->HasMemoryAttribute()) {
        int memory = int(pointee->MemoryAttribute());
        if (IsWordPointer(addressType))
            memory = PaTypeToOther::Instance().MemoryOfPointerParst(uint16_t(addressType->Parst() - 1));
        // A negative result means no memory is attached, and the byte type stays as it is.
        if (memory >= 0)
            type = type->WithMemoryAttribute(unsigned(memory));
    }
    if (pointee && pointee->IsVolatile())
        type = type->WithVolatile();
    return type->PointerTo();
}

PaType* UnsignedOfSize(uint64_t bytes) {
    // Null tells MisalignedMethod that a value of this size cannot be assembled in one integer,
    // such as a structure of 12 bytes.
    if (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8)
        return nullptr;
    PaIntegerType* type = PaIntegerType::SignedOfSize(bytes);
    return type ? type->UnsignedInteger() : nullptr;
}

GoScope* AccessScope(GoExprCvm* access) {
    // The scope found here is handed to the loads and stores that replace the access. It is null
    // when the access is not an indirect expression.
    GoIndExprCvm* indirect = access->AsIndExpr();
    return indirect ? indirect->Scope() : nullptr;
}

} // namespace

// Decides whether a load or store needs rewriting. It walks from the address through sums and
// harmless casts, looking for a structure pointer, and then compares the alignment that pointer
// guarantees, and the offset from it, with what the accessed type needs. offsetType may be written
// even when the result is false, so it counts only after true.
bool GoCanonicalizeImpl::IsMisaligned(GoExprCvm* access, PaType** offsetType) {
    GoExprCvm* address = access->Op1();
    GoExprCvm* n = address;
    PaType* base = nullptr;
    for (;;) {
        while (n->Kind() == kPtrAdd)
            n = n->Op1();
        PaType* pointee = n->Type()->AsPointer() ? n->Type()->ReferencedType() : nullptr;
        if (pointee && pointee->AsStructure()) {
            // No break here: a structure pointer found further down replaces this one, together
            // with its offset type.
            base = pointee;
            *offsetType = GoBuilder::PointerOffsetType(n->Type());
        }
        if (n->Kind() != kCast || !SamePointee(n))
            break;
        n = n->Op1();
    }
    // Addresses that do not come from a structure pointer are taken as aligned.
    if (!base)
        return false;
    // A word pointer holds no odd address: what it reaches is aligned unless
    // it was made from a byte address, whose conversion the rewrite drops.
    if (IsWordPointer(address->Type()) && !WordConversion(address))
        return false;
    PaType* type = access->Type();
    // A single byte cannot be misaligned. This also guarantees the generators a size of at least
    // 2.
    if (type->Size() <= 1)
        return false;
    unsigned alignment = type->Alignment();
    // With a base aligned to 1 and an int aligned to 4, the access counts as misaligned even at
    // offset 0, because the base itself may be anywhere.
    if (base->Alignment() < alignment)
        return true;
    // The base is now aligned well enough, so the offset decides. For an int aligned to 4, offset
    // 8 + i * 4 gives Gcd(8, 4) = 4 and is aligned; 6 + i * 4 gives 2 and is not. With no offset
    // the gcd is 0, which passes.
    AddressForm form = FormOf(address, n);
    return Gcd(form.c, form.s) % alignment != 0;
}

// Picks how an access is rewritten: 0 leaves it alone, 2 copies bytes in a loop, 3 assembles or
// splits an integer. 1 leaves the choice to this method and is also the default without a target
// control, so the generators do not see it.
int32_t GoCanonicalizeImpl::MisalignedMethod(int32_t kind, PaType* type) {
    int32_t method = control_ ? control_->MisalignedMethod(GoCvm::MapKind(kind), type->Parst()) : 1;
    // A pointer may use method 3 when the target asks for it, but under method 1 it is copied like
    // other non-integers.
    if (method == 3 && !type->AsInteger() && !type->AsPointer())
        GoCvm::Report("GoCanonicalizeImpl::MisalignedMethod", "Illegal misaligned method");
    if (method == 1)
        method = type->AsInteger() ? 3 : 2;
    // Bytes are assembled only into an integer of the same size.
    if (method == 3 && !UnsignedOfSize(type->Size()))
        method = 2;
    return method;
}

// Address of byte i of a value, where i = 0 is the least significant byte, not the lowest address.
// For 4 bytes, i = 0 lies at offset 0 on a little-endian target and at offset 3 on a big-endian
// one. Callers can therefore shift in the same way for both.
GoExprCvm* GoCanonicalizeImpl::ValueByteAddress(GoExprCvm* address, uint64_t i, uint64_t size,
                                                PaType* offsetType) {
    bool little = !function_ || function_->TargetSettings().LittleEndian();
    int64_t offset = static_cast<int64_t>(little ? i : size - 1 - i);
    PaType* bytePointer = BytePointer(UnsignedOfSize(1), address->Type());
    // The address is cloned because it is needed once per byte; the original stays with the access
    // until the caller deletes that.
    GoExprCvm* moved = address->Clone(maker_);
    if (offset != 0)
        moved = CheckConstant(GoCvm::NewPointerAdd(moved, Edit::Constant(offset, offsetType)),
                              kAnyKind);
    return GoCvm::NewCast(moved, bytePointer, 0);
}

// Emits a counted loop in front of the current statement. Source and destination are built into
// the new trees without cloning, so callers must pass detached trees and not use them afterwards.
void GoCanonicalizeImpl::GenerateByteCopy(PaType* type, GoExprCvm* source,
                                          GoExprCvm* destination, GoCanonicalizeState& state,
                                          GoScope* attributes) {
    PaType* byte = UnsignedOfSize(1);
    PaType* sourceBytes = BytePointer(byte, source->Type());
    PaType* destinationBytes = BytePointer(byte, destination->Type());
    // The counter is an int; each pointer takes it as its own offset type.
    GoVarAddrCvm* counter = maker_.NewTemporaryAddr(PaGlobalType(), false);
    state.Temporaries().push_back(counter->Variable());
    PaType* counted = counter->Type()->ReferencedType();
    auto count = [&] { return GoCvm::NewLoad(counted, counter->Clone(maker_), attributes, 0); };
    auto offset = [&](PaType* pointer) {
        PaType* index = GoBuilder::PointerOffsetType(pointer);
        GoExprCvm* value = count();
        if (index && !index->IsIdentical(counted))
            value = CheckConstant(GoCvm::NewCast(value, index, 0), kAnyKind);
        return value;
    };
    GoLabelCvm* loop = GoCvm::NewLabel();
    state.PrecedeCurrent(GoCvm::NewStore(counted, counter->Clone(maker_),
                                         Edit::Constant(0, counted), attributes, 0));
    // The label follows the counter's initialisation, so jumping back does not reset it. Both
    // addresses are computed below the label, hence again in each pass.
    state.PrecedeCurrent(loop);
    GoExprCvm* from = GoCvm::NewPointerAdd(GoCvm::NewCast(source, sourceBytes, 0), offset(sourceBytes));
    GoExprCvm* held = LoadIntoTemp(from, byte, state, attributes, 0);
    GoExprCvm* to = GoCvm::NewPointerAdd(GoCvm::NewCast(destination, destinationBytes, 0),
                                         offset(destinationBytes));
    state.PrecedeCurrent(
        GoCvm::NewStore(byte, to, GoCvm::NewLoad(byte, held, attributes, 0), attributes, 0));
    state.PrecedeCurrent(GoCvm::NewStore(counted, counter->Clone(maker_),
                                         GoCvm::NewAdd(count(), Edit::Constant(1, counted)),
                                         attributes, 0));
    // The test comes after the body, so the loop needs a size of at least 1. For 8 bytes the
    // counter runs from 0 to 7 and the jump is not taken once it reaches 8.
    GoExprCvm* more = GoCvm::NewCompare(kLt, 0, count(),
                                        Edit::Constant(static_cast<int64_t>(type->Size()), counted));
    state.PrecedeCurrent(GoCvm::NewCondJump(kJumpIfTrue, loop, more));
    // The trees above hold clones of the counter's address, so this original belongs to nobody and
    // is freed here.
    Edit::Delete(counter);
}

// A temporary whose address the byte copies use: it lives in memory.
GoVarAddrCvm* GoCanonicalizeImpl::CopyTemporary(PaType* type, GoCanonicalizeState& state) {
    GoVarAddrCvm* temporary = maker_.NewTemporaryAddr(type->Unqualified(), false);
    temporary->Variable()->SetAliasFlags(1, 1);
    state.Temporaries().push_back(temporary->Variable());
    return temporary;
}

// Returns the expression that takes the load's place. The statements that fetch the bytes go into
// state and run before the current statement. The load is deleted unless it is returned unchanged
// as a node.
GoExprCvm* GoCanonicalizeImpl::GenerateMisalignedLoadInd(GoExprCvm* load, PaType* offsetType,
                                                         GoCanonicalizeState& state) {
    DropWordConversion(load->Op1());
    PaType* type = load->Type();
    GoScope* attributes = AccessScope(load);
    int32_t method = MisalignedMethod(kLoad, type);
    if (method == 0)
        return load;
    if (method == 2) {
        GoVarAddrCvm* temporary = CopyTemporary(type, state);
        // The copy gets the address cut from the load and a clone of the temporary's address; the
        // temporary node itself goes into the returned load.
        GenerateByteCopy(type, Edit::Cut(load->Op1()), temporary->Clone(maker_), state,
                         attributes);
        Edit::Delete(load);
        return GoCvm::NewLoad(temporary->Type()->ReferencedType(), temporary, attributes, 0);
    }
    if (method != 3) {
        GoCvm::Report("GoCanonicalizeImpl::GenerateMisalignedLoadInd", "Bad method.");
        return load;
    }
    uint64_t size = type->Size();
    PaType* whole = UnsignedOfSize(size);
    PaType* byte = UnsignedOfSize(1);
    std::vector<GoExprCvm*> bytes(size);
    for (uint64_t i = 0; i < size; ++i) {
        GoExprCvm* held = LoadIntoTemp(ValueByteAddress(load->Op1(), i, size, offsetType), byte, state,
                                       attributes, 0);
        // Each byte is widened to the full unsigned type before any shift, since shifting it as a
        // byte would lose its bits. Being unsigned, it brings no sign bits into the upper part.
        bytes[i] = CheckConstant(
            GoCvm::NewCast(GoCvm::NewLoad(byte, held, attributes, 0), whole, 0), kAnyKind);
    }
    GoExprCvm* value = bytes[size - 1];
    // Starts from the most significant byte and works down. For 0x12345678 the value grows from
    // 0x12 to 0x1234, 0x123456 and 0x12345678. The decrement inside the condition lets the
    // unsigned index reach 0 without wrapping before use.
    for (uint64_t i = size - 1; i-- > 0;)
        value = GoCvm::NewOr(GoCvm::NewShl(value, Edit::Constant(8, PaGlobalType())), bytes[i]);
    Edit::Delete(load);
    if (!type->IsIdentical(whole))
        value = CheckConstant(GoCvm::NewCast(value, type, 0), kAnyKind);
    return value;
}

// Returns the store if it remains, or null when the preceding statements have replaced it
// entirely. The caller has not looked at loads inside the address and the value, so each path here
// has to rewrite them itself.
GoExprCvm* GoCanonicalizeImpl::GenerateMisalignedStoreInd(GoExprCvm* store, PaType* offsetType,
                                                          GoCanonicalizeState& state) {
    DropWordConversion(store->Op1());
    PaType* type = store->Type();
    GoScope* attributes = AccessScope(store);
    int32_t method = MisalignedMethod(kStore, type);
    if (method == 0) {
        // The result can be ignored: the operand has the store as its parent, so a replacement is
        // put back into the tree. Later code reads Op1() again for that reason.
        RewriteMisalignedLoads(store->Op1(), state);
        RewriteMisalignedLoads(store->Op2(), state);
        return store;
    }
    if (method == 2) {
        RewriteMisalignedLoads(store->Op1(), state);
        GoExprCvm* value = store->Op2();
        GoExprCvm* source = nullptr;
        // A value that is itself a load is copied straight from its address, without a temporary
        // for the whole value. That load needs no alignment test, as it is read byte by byte; only
        // loads inside its address are rewritten.
        if (value->Kind() == kLoad) {
            RewriteMisalignedLoads(value->Op1(), state);
            source = value->Op1()->Clone(maker_);
        } else {
            value = RewriteMisalignedLoads(value, state);
            // Any other value has no address to copy from, so it is first stored in an aligned
            // temporary.
            GoVarAddrCvm* temporary = CopyTemporary(type, state);
            state.PrecedeCurrent(GoCvm::NewStore(temporary->Type()->ReferencedType(),
                                                 temporary->Clone(maker_), Edit::Cut(value),
                                                 attributes, 0));
            source = temporary;
        }
        GenerateByteCopy(type, source, Edit::Cut(store->Op1()), state, attributes);
        Edit::Delete(store);
        return nullptr;
    }
    if (method != 3) {
        GoCvm::Report("GoCanonicalizeImpl::GenerateMisalignedStoreInd", "Bad method.");
        return store;
    }
    uint64_t size = type->Size();
    PaType* whole = UnsignedOfSize(size);
    RewriteMisalignedLoads(store->Op1(), state);
    GoExprCvm* value = Edit::Cut(RewriteMisalignedLoads(store->Op2(), state));
    if (!value->Type()->IsIdentical(whole))
        value = CheckConstant(GoCvm::NewCast(value, whole, 0), kAnyKind);
    GoVarAddrCvm* saved = maker_.NewTemporaryAddr(whole, false);
    state.Temporaries().push_back(saved->Variable());
    PaType* held = saved->Type()->ReferencedType();
    // The value is computed once, before the first byte is written, so an expression that reads
    // the destination still sees its old contents.
    state.PrecedeCurrent(GoCvm::NewStore(held, saved->Clone(maker_), value, attributes, 0));
    PaType* byte = UnsignedOfSize(1);
    auto current = [&] { return GoCvm::NewLoad(held, saved->Clone(maker_), attributes, 0); };
    for (uint64_t i = 0; i < size; ++i) {
        // The low byte is stored, then the saved value moves down by 8 bits. For 0x1234 the first
        // pass writes 0x34 and leaves 0x12 for the second. No shift follows the last byte.
        state.PrecedeCurrent(GoCvm::NewStore(byte, ValueByteAddress(store->Op1(), i, size, offsetType),
                                             GoCvm::NewCast(current(), byte, 0), attributes, 0));
        if (i + 1 < size)
            state.PrecedeCurrent(GoCvm::NewStore(
                held, saved->Clone(maker_),
                GoCvm::NewShr(current(), Edit::Constant(8, PaGlobalType())), attributes, 0));
    }
    Edit::Delete(saved);
    Edit::Delete(store);
    return nullptr;
}

GoExprCvm* GoCanonicalizeImpl::RewriteMisalignedLoads(GoExprCvm* node,
                                                      GoCanonicalizeState& state) {
    if (!node)
        return nullptr;
    // Inner loads first: the statements an address needs come before those
    // of the access through it.
    std::vector<GoExprCvm*> loads;
    // The loads are gathered before anything changes, because rewriting deletes nodes and would
    // break a walk in progress. The walk ends at node, so the rest of the enclosing tree is not
    // touched.
    for (GoCvm* n = node->FirstLeaf(); n; n = n->NextPostOrder()) {
        if (n->Kind() == kLoad)
            loads.push_back(n->AsExpr());
        if (n == node)
            break;
    }
    GoExprCvm* result = node;
    for (GoExprCvm* load : loads) {
        PaType* offsetType = nullptr;
        if (!IsMisaligned(load, &offsetType))
            continue;
        // Compared before the rewrite, which may delete the load. If the load is the whole tree,
        // its replacement becomes the result.
        bool top = load == result;
        // A load without a parent has no place to be put back into; its replacement reaches the
        // caller through the return value.
        GoExprCvm* replaced = load->Parent()
                                  ? Replace(load, [&](GoExprCvm* x) {
                                        return GenerateMisalignedLoadInd(x, offsetType, state);
                                    })
                                  : GenerateMisalignedLoadInd(load, offsetType, state);
        if (top)
            result = replaced;
    }
    return result;
}

GoExprCvm* GoCanonicalizeImpl::RewriteMisalignedStatement(GoExprCvm* expression,
                                                          GoCanonicalizeState& state) {
    PaType* offsetType = nullptr;
    // A misaligned store is handled first, as its generator also takes care of the loads below it.
    // An aligned store can still contain misaligned loads.
    if (expression->Kind() == kStore && IsMisaligned(expression, &offsetType))
        return GenerateMisalignedStoreInd(expression, offsetType, state);
    return RewriteMisalignedLoads(expression, state);
}

GoRootCvm* GoCanonicalizeImpl::RewriteMisaligned0(GoRootCvm* root, GoCanonicalizeState& state) {
    switch (root->Kind()) {
    case kJumpIfTrue:
    case kSwitch:
    case kReturnValue:
        // The returned expression is not used, so a replaced top load gets back under the root
        // through its parent link.
        if (GoExprCvm* expression = root->AsRootExpr()->Expression())
            RewriteMisalignedLoads(expression, state);
        return root;
    case kLabel:
    case kGoto:
    case kEnter:
    case kExit:
    case kAsm:
    case kSync:
        return root;
    case kExprStatement:
        // The statement may end up without an expression: null comes back when a store was turned
        // entirely into preceding statements.
        if (GoExprCvm* expression = root->AsRootExpr()->Expression())
            Replace(expression,
                    [&](GoExprCvm* x) { return RewriteMisalignedStatement(x, state); });
        return root;
    default:
        GoCvm::Report("GoCanonicalizeImpl::RewriteMisaligned0", "bad cvm");
        return root;
    }
}

void GoCanonicalize::RewriteMisaligned(GoEnterCvm* entry) {
    GoPassLogAdd("GoCanonicalize::RewriteMisaligned");
    if (!entry || entry->Kind() != GoCvm::kEnter) {
        GoCvm::Report("GoCanonicalize::RewriteMisaligned", "illegal CVM");
        return;
    }
    GoFunctionImpl* function = entry->Function();
    GoCanonicalizeImpl impl(function, function->Maker());
    GoRootCvm* root = entry;
    bool started = false;
    // The statement list may close into a ring, so the walk stops on meeting entry again; started
    // lets the first pass through.
    while (root && !(started && root == entry)) {
        started = true;
        // A fresh state for each statement keeps its generated statements apart from those of its
        // neighbours.
        GoCanonicalizeState state(function, function->Maker());
        GoRootCvm* current = impl.RewriteMisaligned0(root, state);
        state.SpliceBefore(current);
        // Next is read after the splice and before Tidy. The new statements lie in front of
        // current, so the walk does not visit them, and it does not rely on current once Tidy has
        // run.
        GoRootCvm* next = current->Next();
        GoCanonicalizeState::Tidy(current);
        root = next;
    }
}
