#include "parser/qor_specific/PaQorViews.h"

#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsPointerType.h"
#include "parser/MaxqFrontEndDescription.h"
#include "parser/qor/il.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

// One view per IL entry, kept until exit (lookup only; never iterated).
template <class View, class Entry> View* ViewFor(Entry* entry) {
    static std::unordered_map<Entry*, std::unique_ptr<View>> views;
    if (!entry)
        return nullptr;
    std::unique_ptr<View>& view = views[entry];
    if (!view)
        view = std::make_unique<View>(entry);
    return view.get();
}

uint32_t next_type_serial = 0;
uint32_t next_symbol_serial = 0;

a_type* Skipped(a_type* type) {
    return type ? skip_typerefs(type) : nullptr;
}

a_type_qualifier_set Qualifiers(a_type* type) {
    if (type->kind == tk_typeref || type->kind == tk_array)
        return accumulated_type_qualifiers(type, FALSE);
    return 0;
}

// Stand-in: integer and pointer scalar types by width, made once.
const SsIntegralType* IntegralOfWidth(int width, bool isSigned) {
    static std::map<std::pair<int, bool>, std::unique_ptr<SsIntegralType>> types;
    std::unique_ptr<SsIntegralType>& type = types[{width, isSigned}];
    if (!type)
        type = std::make_unique<SsIntegralType>(width, isSigned);
    return type.get();
}

const SsPlainPointerType* PointerOfWidth(int width) {
    static std::map<int, std::unique_ptr<SsPlainPointerType>> types;
    std::unique_ptr<SsPlainPointerType>& type = types[width];
    if (!type)
        type = std::make_unique<SsPlainPointerType>(width, IntegralOfWidth(width, true), false);
    return type.get();
}

} // namespace

PaType::PaType(a_type* type) : il_(type), serial_(++next_type_serial) {}

PaType* PaType::AsInteger() {
    return Skipped(il_)->kind == tk_integer ? this : nullptr;
}

PaType* PaType::AsFloat() {
    return Skipped(il_)->kind == tk_float ? this : nullptr;
}

PaType* PaType::AsPointer() {
    return Skipped(il_)->kind == tk_pointer ? this : nullptr;
}

PaType* PaType::AsData() {
    switch (Skipped(il_)->kind) {
    case tk_routine:
    case tk_error:
    case tk_template_param:
    case tk_unknown:
        return nullptr;
    default:
        return this;
    }
}

PaType* PaType::AsScalar() {
    a_type_kind kind = Skipped(il_)->kind;
    return kind == tk_integer || kind == tk_float || kind == tk_pointer ? this : nullptr;
}

PaType* PaType::AsArray() {
    return Skipped(il_)->kind == tk_array ? this : nullptr;
}

PaType* PaType::AsStructure() {
    a_type_kind kind = Skipped(il_)->kind;
    return kind == tk_class || kind == tk_struct || kind == tk_union ? this : nullptr;
}

PaType* PaType::AsFunction() {
    return Skipped(il_)->kind == tk_routine ? this : nullptr;
}

PaType* PaType::AsVoid() {
    return Skipped(il_)->kind == tk_void ? this : nullptr;
}

const SsAbstractType* PaType::SsType() {
    a_type* type = Skipped(il_);
    int width = static_cast<int>(type->size * 8);
    switch (type->kind) {
    case tk_integer:
        return IntegralOfWidth(width, is_signed_integer_type(type));
    case tk_pointer:
        return PointerOfWidth(width);
    case tk_float:
        return MaxqFloatType(type->size == 8 ? 10 : 9);
    default:
        return nullptr;
    }
}

uint64_t PaType::Size() const {
    return il_ ? Skipped(il_)->size : 0;
}

bool PaType::IsConst() const {
    return (Qualifiers(il_) & tq_const) != 0;
}

bool PaType::IsVolatile() const {
    return (Qualifiers(il_) & tq_volatile) != 0;
}

bool PaType::IsIdentical(const PaType* other) const {
    if (!other)
        return false;
    return il_ == other->il_ || f_identical_types(il_, other->il_, 0);
}

int PaType::BasicKind() const {
    a_type* type = Skipped(il_);
    if (type->kind == tk_float)
        return 14 - type->variant.floating.float_kind;
    if (type->kind != tk_integer)
        return 0;
    if (type->variant.integer.int_flags & itf_bool)
        return 15;
    if (type->variant.integer.int_flags & itf_wchar)
        return 16;
    return type->variant.integer.int_kind + 1;
}

int PaType::Parst() const {
    a_type* type = Skipped(il_);
    switch (type->kind) {
    case tk_integer: {
        int pair = type->size >= 8 ? 7 : type->size >= 4 ? 5 : type->size >= 2 ? 3 : 1;
        return is_signed_integer_type(type) ? pair : pair + 1;
    }
    case tk_float:
        return type->size == 8 ? 10 : 9;
    case tk_pointer:
        return 27;
    case tk_void:
        return 15;
    case tk_class:
    case tk_struct:
        return 11;
    case tk_union:
        return 12;
    case tk_array:
        return 14;
    case tk_routine:
        return 16;
    default:
        return 0;
    }
}

PaType* PaType::Unqualified() const {
    return pa_type_for_il_type(unqualified_type(il_));
}

PaType* PaType::WithMemoryAttribute(int memory) const {
    a_type_qualifier_set set = (Qualifiers(il_) & ~a_type_qualifier_set{0xFF00}) |
                               tq_memory_attribute | (a_type_qualifier_set(memory & 0xFF) << 8);
    return pa_type_for_il_type(f_make_qualified_type(unqualified_type(il_), set));
}

PaType* PaType::PointerTo() const {
    return pa_type_for_il_type(make_pointer_type(il_));
}

PaType* PaType::ReferencedType() const {
    a_type* type = Skipped(il_);
    if (type->kind == tk_pointer)
        return pa_type_for_il_type(type->variant.pointer.type);
    if (type->kind == tk_array)
        return pa_type_for_il_type(type->variant.array.element_type);
    return nullptr;
}

PaType* PaType::VoidType() {
    return pa_type_for_il_type(get_void_type());
}

bool PaTypeLess::operator()(const PaType* a, const PaType* b) const {
    return a->Serial() < b->Serial();
}

PaType* PaSingleMemberEquivalentType(PaType* type) {
    return type;
}

PaSymbol::PaSymbol(a_symbol* symbol) : il_(symbol), serial_(++next_symbol_serial) {}

PaSymbol::PaSymbol() : il_(nullptr), serial_(++next_symbol_serial) {}

const char* PaSymbol::Name() {
    return il_ && il_->header && il_->header->text ? il_->header->text : "";
}

bool PaSymbolLess(const PaSymbol* a, const PaSymbol* b) {
    return a->Serial() < b->Serial();
}

PaType* pa_type_for_il_type(a_type* type) {
    return ViewFor<PaType>(type);
}

PaSymbol* pa_symbol_for_il_symbol(a_symbol* symbol) {
    return ViewFor<PaSymbol>(symbol);
}

a_type* il_type_of_pa_type(PaType* type) {
    return type ? type->IlType() : nullptr;
}

a_symbol* il_symbol_of_pa_symbol(PaSymbol* symbol) {
    return symbol ? symbol->IlSymbol() : nullptr;
}
