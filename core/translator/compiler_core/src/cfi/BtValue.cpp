#include "cfi/BtValue.h"

#include <sstream>

namespace {

// Entries equal by the name order but of different tables order by the
// serial numbers of their tables.
int CompareNames(CfiNameRef a, CfiNameRef b, bool cfa) {
    bool less = cfa ? a.CfaLess(b) : a.Less(b);
    if (less)
        return -1;
    if (cfa ? b.CfaLess(a) : b.Less(a))
        return 1;
    const CfiNameTable* ta = a.IsEmpty() ? nullptr : a.GetEntry()->table;
    const CfiNameTable* tb = b.IsEmpty() ? nullptr : b.GetEntry()->table;
    uint32_t sa = ta ? ta->GetSerial() : 0;
    uint32_t sb = tb ? tb->GetSerial() : 0;
    return sa < sb ? -1 : sb < sa ? 1 : 0;
}

template <class T> int ThreeWay(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

int Compare(const BtValue& a, const BtValue& b) {
    if (int c = CompareNames(a.name, b.name, false))
        return c;
    if (int c = CompareNames(a.base, b.base, true))
        return c;
    if (int c = ThreeWay(a.offset, b.offset))
        return c;
    if (int c = ThreeWay(a.number, b.number))
        return c;
    if (int c = ThreeWay(a.size, b.size))
        return c;
    if (int c = ThreeWay(a.kind, b.kind))
        return c;
    if (int c = ThreeWay(a.reserved, b.reserved))
        return c;
    if (a.inner != b.inner) {
        if (a.inner && b.inner) {
            if (int c = Compare(*a.inner, *b.inner))
                return c;
        } else {
            return a.inner ? 1 : -1;
        }
    }
    return OgLocationExpr::Compare(a.expression.Get(), b.expression.Get());
}

} // namespace

bool BtValue::Less::operator()(const BtValue& a, const BtValue& b) const {
    return Compare(a, b) < 0;
}

std::string BtValue::ToString() const {
    std::ostringstream os;
    switch (kind) {
    case Void:
        return "void";
    case ResourceCell:
        return name.GetResourceName();
    case FrameCell: {
        CfiNameTableRef table = base.GetTable();
        if (table.GetCfaCount() != 1)
            os << base.GetDisplayName();
        os << '[' << offset << ']';
        // The size shows when it differs from the common size of the
        // table's resources (0 when they differ among themselves).
        uint32_t common = 0;
        for (uint32_t i = 0; i < table.GetResourceCount(); ++i) {
            uint32_t bits = table.GetResource(i).GetSize();
            if (i == 0)
                common = bits;
            else if (bits != common) {
                common = 0;
                break;
            }
        }
        if (size != common)
            os << ':' << unsigned(size);
        return os.str();
    }
    case Hideout:
        return "Hideout_" + std::to_string(number);
    case CfaPlusOffset:
        return base.GetDisplayName() + "+" + std::to_string(offset);
    case CellPlusOffset:
    case Expression:
        if (expression)
            OgLocationExpr::ToText(*expression, os);
        return os.str();
    default:
        return std::string();
    }
}

const BtValue* BtValueTable::Intern(const BtValue& value) {
    return &*values_.insert(value).first;
}

const BtValue* BtValueTable::MakeResourceCell(CfiNameRef resource) {
    const BtValue*& known = resourceCells_[resource.GetEntry()];
    if (known)
        return known;
    BtValue v;
    v.kind = BtValue::ResourceCell;
    v.name = resource;
    v.size = resource.GetSize();
    known = Intern(v);
    return known;
}

const BtValue* BtValueTable::MakeFrameCell(CfiNameRef cfa, int32_t offset, uint8_t size) {
    BtValue v;
    v.kind = BtValue::FrameCell;
    v.base = cfa;
    v.offset = offset;
    v.size = size;
    return Intern(v);
}

const BtValue* BtValueTable::MakeCfaPlusOffset(CfiNameRef cfa, int32_t offset) {
    BtValue v;
    v.kind = BtValue::CfaPlusOffset;
    v.base = cfa;
    v.offset = offset;
    return Intern(v);
}

const BtValue* BtValueTable::MakeCellPlusOffset(CfiNameRef resource, int32_t offset) {
    BtValue v;
    v.kind = BtValue::CellPlusOffset;
    v.name = resource;
    v.offset = offset;
    v.inner = MakeResourceCell(resource);
    v.expression = OgLocationExpr::MakeBinaryOp(OgLocationExpr::kAdd,
                                                OgLocationExprRef::MakeRegister(resource),
                                                OgLocationExprRef::MakeLiteral(offset));
    return Intern(v);
}

const BtValue* BtValueTable::MakeExpression(const OgLocationExprRef& expression) {
    BtValue v;
    v.kind = BtValue::Expression;
    v.expression = expression;
    return Intern(v);
}
