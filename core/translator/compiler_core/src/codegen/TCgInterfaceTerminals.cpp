// The MAXQ terminal of a tree node: by its kind, its parst and the core. Many
// kinds use a family of consecutive terminals for values of 1, 2 and 4 bytes,
// and a terminal of their own for a 4-byte float.

#include "backend/BeParst.h"
#include "codegen/CgCvm.h"
#include "codegen/TCgInterface.h"
#include "console/MsConsole.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "target/maxq/TaDiagnostics.h"
#include "target/maxq/TaIntrinsicHandler.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeCheck.h"

namespace {

// The size in bytes of a scalar parst, -1 for any other.
int32_t SizeOf(int32_t parst) {
    return ParstIsScalar(parst) ? ParstSize(parst) : -1;
}

bool IsFloat4(int32_t parst) {
    return parst == 9;
}

// The pointer groups of the conversion table: bytes and byte pointers, words
// and word-sized byte pointers, the 1-byte word pointer, the word pointers.
int32_t ConversionGroup(int32_t parst) {
    switch (parst) {
    case 1: case 2: case 25:
        return 0;
    case 3: case 4: case 27: case 29:
        return 1;
    case 26:
        return 2;
    case 28: case 30:
        return 3;
    default:
        return -1;
    }
}

struct Pair {
    int32_t t20;
    int32_t t68;
};

// Terminals of the kinds that have one terminal per core.
bool FixedTerminal(int32_t kind, Pair& out) {
    switch (kind) {
    case 0: out = {97, 99}; return true;
    case 2: out = {134, 136}; return true;
    case 6: out = {98, 100}; return true;
    case 7: case 8: out = {99, 101}; return true;
    case 10: out = {95, 97}; return true;
    case 11: out = {96, 98}; return true;
    case 43: out = {7, 7}; return true;
    case 47: out = {0, 0}; return true;
    case 60: out = {133, 135}; return true;
    default: return false;
    }
}

// Family bases of the operator kinds: terminal t for integers, f for 4-byte
// floats (0: no float form).
bool OperatorFamily(int32_t kind, Pair& t, Pair& f) {
    f = {0, 0};
    switch (kind) {
    case 12: t = {90, 92}; f = {206, 209}; return true;
    case 13: t = {87, 89}; return true;
    case 14: t = {31, 33}; f = {193, 196}; return true;
    case 15: t = {34, 36}; f = {194, 197}; return true;
    case 16: t = {55, 57}; f = {195, 198}; return true;
    case 17: t = {58, 60}; f = {196, 199}; return true;
    case 18: t = {61, 63}; f = {197, 200}; return true;
    case 24: case 26: t = {49, 51}; return true;
    case 25: case 27: t = {52, 54}; return true;
    case 28: t = {37, 39}; return true;
    case 29: t = {40, 42}; return true;
    case 30: t = {43, 45}; return true;
    case 37: t = {100, 102}; f = {198, 201}; return true;
    case 38: t = {103, 105}; f = {199, 202}; return true;
    case 46: t = {185, 188}; return true;
    case 59: t = {68, 70}; return true;
    default: return false;
    }
}

const int32_t kIntrinsics20[13] = {124, 126, 125, 127, 128, 129, 130, 131, 211, 207, 209, 208, 210};
const int32_t kIntrinsics68[13] = {126, 128, 127, 129, 130, 131, 132, 133, 214, 210, 212, 211, 213};

} // namespace

int32_t TCgInterface::Family(int32_t base, int32_t size) const {
    switch (size) {
    case 1: return base;
    case 2: return base + 1;
    case 4: return base + 2;
    default: return -1;
    }
}

int32_t TCgInterface::IntrinsicTerminal(int32_t number) const {
    if (number < 0 || number > 12) {
        GeCheck(false, "Intrinsic %d not yet implemented", number);
        return -1;
    }
    return (maxq68_ ? kIntrinsics68 : kIntrinsics20)[number];
}

int32_t TCgInterface::TerminalOf(CgCvm& node, const DiSourceRange& position) {
    int32_t kind = node.Kind();
    int32_t parst = node.Parst();
    Pair fixed, t, f;
    if (FixedTerminal(kind, fixed))
        return maxq68_ ? fixed.t68 : fixed.t20;
    if (OperatorFamily(kind, t, f)) {
        if (IsFloat4(parst) && f.t20)
            return maxq68_ ? f.t68 : f.t20;
        return Family(maxq68_ ? t.t68 : t.t20, SizeOf(parst));
    }
    switch (kind) {
    case 1: {
        // The node keeps the declaration of its intrinsic.
        return IntrinsicTerminal(TaIntrinsicHandler::Instance().IdOf(node.IntrinsicDescriptor()));
    }
    case 3: case 4: case 5:
        return CallTerminal(node);
    case 9:
        return LowerSwitch(node);
    case 34:
        return ConversionTerminal(node);
    case 35: case 36:
        return CompareTerminal(node);
    case 39: {
        const SsValue* value = node.Value();
        bool zero = value && value->IsZero();
        if (parst == 18)
            return maxq68_ ? 125 : 123;
        if (parst == 29 || parst == 30)
            return zero ? 2 : 6;
        return zero ? 1 : Family(3, SizeOf(parst));
    }
    case 40:
        return AddressTerminal(node);
    case 41:
    case 42: {
        int32_t base = kind == 41 ? (maxq68_ ? 221 : 217) : (maxq68_ ? 219 : 215);
        int32_t size = SizeOf(parst);
        return size == 1 ? base : size == 2 ? base + 1 : -1;
    }
    case 44:
        return ArgumentTerminal(node);
    case 45:
        if (!maxq68_)
            return 141;
        return node.Alignment() == 1 ? 143 : 144;
    case 48: case 49:
        return LoadStoreTerminal(node);
    case 54: {
        if (!maxq68_)
            return node.SizeRounded() == 1 ? 213 : 212;
        if (node.SizeRounded() == 1)
            return 217;
        return node.First() && ParstIsIntPointer(node.First()->Parst()) ? 216 : 215;
    }
    case 57:
        return PointerPlusOffsetTerminal(node, position);
    default:
        GeCheck(false, "Unexpected flag.");
        return -1;
    }
}

int32_t TCgInterface::CallTerminal(CgCvm& node) const {
    int32_t size = node.Parst() == 15 ? 0 : SizeOf(node.Parst());
    // void, 1, 2 and 4 bytes.
    static const int32_t k20[2][4] = {{136, 135, 136, 137}, {139, 138, 139, 140}};
    static const int32_t k68[2][4] = {{138, 137, 138, 139}, {141, 140, 141, 142}};
    int32_t column = size == 0 ? 0 : size == 1 ? 1 : size == 2 ? 2 : size == 4 ? 3 : -1;
    if (column < 0)
        return -1;
    int32_t row = accumulators_ == 8 ? 1 : 0;
    return (maxq68_ ? k68 : k20)[row][column];
}

int32_t TCgInterface::ConversionTerminal(CgCvm& node) const {
    int32_t s = node.SourceParst();
    int32_t d = node.Parst();
    int32_t plus = maxq68_ ? 2 : 0;
    if (ParstIsFloat(s) || ParstIsFloat(d)) {
        if (ParstIsFloat(s) && ParstIsFloat(d))
            return maxq68_ ? 75 : 73;
        // One side is a float here; the other must be an integer.
        if (ParstIsInteger(s))
            return ParstIsSigned(s) ? (maxq68_ ? 205 : 202) : (maxq68_ ? 206 : 203);
        if (ParstIsInteger(d))
            return ParstIsSigned(d) ? (maxq68_ ? 207 : 204) : (maxq68_ ? 208 : 205);
        GeCheck(false, "Expected integer type.");
        return -1;
    }
    if (ParstIsPointer(s) || ParstIsPointer(d)) {
        if (!(ParstIsPointer(s) || ParstIsInteger(s)) || !(ParstIsPointer(d) || ParstIsInteger(d))) {
            GeCheck(false, "Expected pointer or int.");
            return -1;
        }
        static const int32_t table[4][4] = {
            {71, 64, 79, 80}, {77, 72, 81, 82}, {83, 84, 71, 64}, {85, 86, 77, 72}};
        int32_t from = ConversionGroup(s);
        int32_t to = ConversionGroup(d);
        if (from >= 0 && to >= 0)
            return table[from][to] + plus;
        // A code address keeps its bits: between it and a one-byte __data8
        // pointer the value takes the low byte or is zero-extended.
        int32_t fromSize = SizeOf(s);
        int32_t toSize = SizeOf(d);
        if (fromSize == 2 && toSize == 1)
            return 77 + plus;
        if (fromSize == 1 && toSize == 2)
            return 64 + plus;
        return Family(71 + plus, toSize);
    }
    int32_t from = SizeOf(s);
    int32_t to = SizeOf(d);
    if (from < 0 || to < 0)
        return -1;
    if (from > to) {
        // Narrowing to 1 or 2 bytes.
        return to == 1 ? 77 + plus : to == 2 ? 78 + plus : -1;
    }
    if (from < to) {
        // Widening extends by the source's signedness.
        int32_t base = ParstIsSigned(s) ? 66 : 64;
        return to == 2 ? base + plus : to == 4 ? base + 1 + plus : -1;
    }
    return Family(74 + plus, to);
}

int32_t TCgInterface::CompareTerminal(CgCvm& node) const {
    int32_t kind = node.Kind();
    int32_t value = node.First() ? node.First()->Parst() : node.Parst();
    int32_t plus = maxq68_ ? 2 : 0;
    if (ParstIsFloat(value))
        return kind == 35 ? (maxq68_ ? 203 : 200) : (maxq68_ ? 204 : 201);
    int32_t size = SizeOf(value);
    bool isSigned = ParstIsInteger(value) && ParstIsSigned(value);
    // A conversion between integers of one size leaves no node behind, so
    // the operand may still carry the type it was converted from: the
    // comparison's own type of that size tells signed from unsigned.
    int32_t compared = node.Parst();
    if (ParstIsInteger(compared) && SizeOf(compared) == size)
        isSigned = ParstIsSigned(compared);
    if (config_.IsCmpSetsC()) {
        if (!isSigned && (size == 1 || size == 2))
            return (kind == 35 ? 118 : 120) + (size == 2 ? 1 : 0) + plus;
        CgCvm* second = node.Second();
        if (kind == 35 && isSigned && size == 2 && second && second->Kind() == 39 &&
            second->Value() && !second->Value()->IsZero() && !second->Value()->IsNegative())
            return maxq68_ ? 124 : 122;
    }
    int32_t base = kind == 35 ? (isSigned ? 106 : 112) : (isSigned ? 109 : 115);
    return Family(base + plus, size);
}

int32_t TCgInterface::AddressTerminal(CgCvm& node) const {
    switch (node.Parst()) {
    case 20: case 21: case 22:
        return 10;
    case 25: case 26:
        return 11;
    case 27: case 28:
        return 8;
    case 29: case 30:
        return maxq68_ ? 9 : 8;
    default:
        GeCheck(false, "TerminalForLoadDirAddr: unexpected pointer type");
        return 8;
    }
}

int32_t TCgInterface::ArgumentTerminal(CgCvm& node) const {
    int32_t registerSet = -1;
    CgFunctionArgument* argument = node.FunctionArgument();
    if (!argument || !argument->GetRegister(registerSet))
        return Family(maxq68_ ? 145 : 142, SizeOf(node.Parst()));
    // Convention register set to terminal: runs of sets, each set one
    // terminal further.
    struct Run {
        int32_t firstSet, lastSet, firstTerminal;
    };
    static const Run k20[] = {{9, 11, 145},   {12, 14, 161},  {15, 17, 177},
                              {18, 18, 148},  {19, 19, 164},  {20, 20, 180},
                              {21, 32, 149},  {33, 44, 165},  {45, 48, 181}};
    static const Run k68[] = {{11, 13, 148},  {14, 16, 164},  {17, 19, 180},
                              {20, 20, 151},  {21, 21, 167},  {22, 22, 183},
                              {23, 34, 152},  {35, 46, 168},  {47, 50, 184}};
    for (const Run& run : maxq68_ ? k68 : k20)
        if (registerSet >= run.firstSet && registerSet <= run.lastSet)
            return run.firstTerminal + registerSet - run.firstSet;
    return -1;
}

int32_t TCgInterface::LoadStoreTerminal(CgCvm& node) const {
    bool load = node.Kind() == 48;
    CgCvm* address = node.First();
    int32_t p = address ? address->Parst() : 0;
    int32_t size = SizeOf(node.Parst());
    // On MAXQ68 a one-byte auto object that owns its frame word (aligned to
    // a word) is read and written as the whole word; a byte of a larger
    // object shares its word with the next byte.
    const CgVariableLocation* object =
        address && address->Kind() == 43 && address->Location()
            ? address->Location()->AsVariableLocation()
            : nullptr;
    bool autoObject = maxq68_ && size == 1 && object && !object->IsStatic() &&
                      object->Type() && object->Type()->Size() <= 1 && object->Alignment() >= 2;
    if (load && config_.IsConstInCode() && (p == 29 || p == 30))
        return size > 1 && p == 29 ? Family(22, size) : Family(19, size);
    if (size == 1 || ParstIsIntPointer(p)) {
        if (autoObject)
            return load ? 25 : 32;
        if (load)
            return Family(13, size);
        return Family(maxq68_ ? 26 : 25, size);
    }
    if (load)
        return Family(16, size);
    return Family(maxq68_ ? 29 : 28, size);
}

int32_t TCgInterface::PointerPlusOffsetTerminal(CgCvm& node,
                                                const DiSourceRange& position) const {
    CgCvm* pointer = node.First();
    int32_t pointerParst = pointer ? pointer->Parst() : node.Parst();
    bool differs = pointerParst != node.Parst();
    // A cast between two byte-addressed pointers of one size (a function
    // address taken as a char pointer) leaves no node: the bits are the
    // same, so the plain add serves.
    if (differs && !ParstIsIntPointer(pointerParst) && !ParstIsIntPointer(node.Parst()) &&
        ParstIsPointer(pointerParst) && ParstSize(pointerParst) == ParstSize(node.Parst()))
        differs = false;
    if (differs && !(ParstIsIntPointer(pointerParst) && !ParstIsIntPointer(node.Parst())))
        GeCheck(false, "expected implicit byte->word ptr cast");
    CgCvm* offset = node.Second();
    if (pointerParst == 18 && offset && offset->Kind() == 39 && offset->Value()) {
        const SsValue& value = *offset->Value();
        if (!value.IsNegative() && (value.ToWord(0) > 1 || value.ToWord(1) != 0))
            ReportTaDiagnostic(position, 14);
    }
    int32_t base = maxq68_ ? 95 : 93;
    return differs ? base + 1 : base;
}
