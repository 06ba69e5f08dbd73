/*
 * Gives front-end type entries view objects through which the back half reads sizes, qualifiers,
 * parameters, members and derived types. PaTypeOf asks the factory for a view; the factory makes
 * it on first request, keeps ownership and stores it in the entry's slot, so later requests find
 * the same object. Queries mostly strip typerefs through Skip, and routine queries read the
 * lowered signature through RoutineInfo. Methods that derive a type build a front-end type and
 * send it back through PaTypeOf. Integer relations and pointer index types sit in shared tables
 * that must be filled by the insert functions before lookups succeed, and PaClearTypeTables
 * empties them. Sorting goes through type_less, which compares structure and falls back on view
 * serial numbers where only identity tells types apart.
 */
#include "parser/qor_specific/PaTypeQor.h"

#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "optimizer/SsValue.h"
#include "parser/PaKeywords.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/error.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_il_ptrmem.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "util/GeCheck.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Report(const char* category, const char* text) {
    MsConsole::Instance().ReportInternalError(category, text);
}

// The constructor increments before it reads, so the first view gets 1. That leaves 0 free for
// SerialLess to use for a type without a view.
uint64_t next_type_serial = 0;

// Field flags read here.
constexpr uint8_t kFieldFlag4 = 0x10;
// An iterator made without allFields steps over fields with this flag. It is also required, next
// to a name prefix, before a field counts as a virtual table pointer or a generated pointer.
constexpr uint8_t kFieldGenerated = 0x20;
constexpr uint8_t kFieldBaseSubobject = 0x40;
// The name flag that hides a type's name from its text.
constexpr uint8_t kHiddenName = 0x10;
// Routine-type supplement: flag 8 of the first flag byte (inline-able
// supplement flag) is read by the symbols; bits 0 and 1 here.

// In a C++ unit, which is lowered, a pointer to member is seen as the integer or
// structure that lowering makes it.
a_type* Skip(a_type* type) {
    // Null passes through as null. Typerefs are stripped again after the pointer to member is
    // replaced, so callers can switch on the kind of the result without meeting a typeref.
    a_type* t = type ? f_skip_typerefs(type) : nullptr;
    if (t != nullptr && t->kind == tk_ptr_to_member && language_dialect == ld_cplusplus)
        t = f_skip_typerefs(ptr_to_member_representation(t));
    return t;
}

// The back half sees a routine type as lowered: with the hidden parameters
// lowering adds.
a_routine_type_supplement* RoutineInfo(a_type* type) {
    // Null or a type that is no routine gives null, so the callers test the returned pointer
    // instead of the kind.
    a_type* t = Skip(type);
    if (t == nullptr || t->kind != tk_routine)
        return nullptr;
    return Skip(lower_routine_type(t))->variant.routine.extra_info;
}

bool IsClassKind(const a_type* t) {
    return t && (t->kind == tk_class || t->kind == tk_struct || t->kind == tk_union);
}

// The bit of type attribute (space, n) in the high word of a qualifier set;
// -1 when the attribute has none. Space 1 is the data side, space 0 the
// function side.
int AttributeBit(int space, unsigned n) {
    // The keyword id serves directly as the bit number. Id 3 is bit 3 of the extended mask, which
    // PaTypeWithAttribute places at bit 35 of the whole qualifier set.
    int bit = PaKeywordIdOfNumber(PaKeywordTable::kTypeAttribute, space == 1, n);
    if (bit < 0)
        return -1;
    // The mask has 32 bits, so an id above 31 could not be shifted into it.
    if (bit > 31)
        assertion_failed("qor_specific/PaTypeQor", __LINE__, nullptr, nullptr);
    return bit;
}

bool QualifiersHaveAttribute(a_type_qualifier_set q, int space, unsigned n) {
    int bit = AttributeBit(space, n);
    // The high word is read only when tq_extended_attributes marks it as in use.
    if (bit < 0 || !(q & tq_extended_attributes))
        return false;
    return (extended_attribute_mask(q) >> bit) & 1u;
}

// The access of a base class: 1, 2 or 0.
int base_class_access(const a_base_class* base) {
    // The access sits in bits 4 and 5. Flags of 0x20 give 2, while 0x30 gives 3, which is folded
    // to 0.
    unsigned access = (base->flags >> 4) & 3;
    return access == 1 || access == 2 ? int(access) : 0;
}

// The decimal text of an integer constant, signed as its type is.
std::string integer_constant_text(const a_constant* constant) {
    // The longest 64-bit values, signed or unsigned, take 20 characters, so 32 leaves room for the
    // terminator.
    char text[32];
    if (is_signed_integer_type(constant->type))
        std::snprintf(text, sizeof text, "%" PRId64, int64_t(constant->variant.integer_value));
    else
        std::snprintf(text, sizeof text, "%" PRIu64, constant->variant.integer_value);
    return text;
}

PaType* MakeQualified(a_type* type, a_type_qualifier_set q) {
    return PaTypeOf(f_make_qualified_type(type, q));
}

PaDataType* AsDataOf(PaType* type) {
    return type ? type->AsData() : nullptr;
}
PaFunctionType* AsFunctionOf(PaType* type) {
    return type ? type->AsFunction() : nullptr;
}

// The memory attribute and the front end's output block that collects a text.
void AppendText(const char* text, an_output_control_block* block) {
    // Requires output_data to point to a std::string, as DeclarationText sets it up.
    static_cast<std::string*>(block->output_data)->append(text);
}

} // namespace

// ---------------------------------------------------------------------------
// PaType

PaType::PaType(a_type* type) : type_(type), serial_(++next_type_serial) {}

// Null when the view holds no type, as with the NullView marker. Size, BasicKind and similar
// queries dereference the result directly, so they need a view of a real type.
a_type* PaType::Skipped() const {
    return Skip(type_);
}

a_type_qualifier_set PaType::Qualifiers() const {
    // A type that is neither a typeref nor an array counts as unqualified here, so the walk that
    // gathers qualifiers is made just for these two kinds.
    if (type_ && (type_->kind == tk_typeref || type_->kind == tk_array))
        return accumulated_type_qualifiers(type_, FALSE);
    return empty_type_qualifier_set;
}

// The entry a scalar type finds depends only on the type and the registry, so
// it is kept until a registration changes the registry; optimizer passes ask
// for the scalar types of the same few types all the time. Any other answer is
// looked up every time, with the report a missing registration makes.
const SsAbstractType* PaType::SsType() const {
    const PaTypeToOther& mapper = PaTypeToOther::Instance();
    // A kept entry counts only while the registry's generation is unchanged: one found at
    // generation 5 is looked up again once the registry reports 6.
    if (foundSsType_ && foundGeneration_ == mapper.Generation())
        return foundSsType_;
    PaTypeToOther::Entry entry = mapper.Find(this);
    // An entry that is set but has no scalar type is not kept; it goes on to TypeByParst like a
    // missing one.
    if (entry.set && entry.type) {
        foundSsType_ = entry.type;
        foundGeneration_ = mapper.Generation();
        return entry.type;
    }
    return mapper.TypeByParst(this);
}

uint64_t PaType::Size() const {
    return Skipped()->size;
}

unsigned PaType::Alignment() const {
    // Takes the type with its typerefs, unlike Size, so an alignment given on a typeref is not
    // stripped before the question is asked.
    return type_alignment(type_);
}

bool PaType::IsConst() const {
    return (Qualifiers() & tq_const) != 0;
}
bool PaType::IsVolatile() const {
    return (Qualifiers() & tq_volatile) != 0;
}
bool PaType::IsRestrict() const {
    return (Qualifiers() & tq_restrict) != 0;
}
bool PaType::HasMemoryAttribute() const {
    return (Qualifiers() & tq_memory_attribute) != 0;
}

unsigned PaType::MemoryAttribute() const {
    a_type_qualifier_set q = Qualifiers();
    // A missing attribute is an internal error here, not a normal answer. Where it may be absent,
    // HasMemoryAttribute is asked first, as PromotedType does.
    if (!(q & tq_memory_attribute))
        Report("PaType - MemoryAttribute", "no memory attribute set");
    return memory_attribute_index(q);
}

bool PaType::HasAttribute(unsigned n) const {
    return QualifiersHaveAttribute(Qualifiers(), 1, n);
}
bool PaType::HasExtendedAttribute(unsigned n) const {
    // Numbers 0 to 3 of the function side have their own methods below, so the extended attributes
    // start at 4: n of 0 asks for number 4. WithExtendedAttribute and PaExtendedAttributeName must
    // use the same shift.
    return QualifiersHaveAttribute(Qualifiers(), 0, n + 4);
}
bool PaType::HasAttribute0() const {
    return QualifiersHaveAttribute(Qualifiers(), 0, 0);
}
bool PaType::HasAttribute1() const {
    return QualifiersHaveAttribute(Qualifiers(), 0, 1);
}
bool PaType::HasAttribute2() const {
    return QualifiersHaveAttribute(Qualifiers(), 0, 2);
}
bool PaType::HasAttribute3() const {
    return QualifiersHaveAttribute(Qualifiers(), 0, 3);
}

bool PaType::IsPlainInteger() const {
    // Unsigned integers answer false too. LadderOf relies on this to put bool and the unsigned
    // types on the same side.
    return is_signed_integer_type(type_) && !is_bool_type(type_);
}

int PaType::SsTypeByteProperty() const {
    const SsAbstractType* scalar = SsType();
    // A type without a scalar type has width 0.
    return scalar ? scalar->Width() : 0;
}

int PaType::BasicKind() const {
    // An integer gives its int_kind plus 1, so an int_kind of 4 becomes 5 and 0 stays free for
    // types without a basic kind. The signed and unsigned tables use this number as their key, so
    // types with the same number share one relation.
    a_type* t = Skipped();
    switch (t->kind) {
    case tk_float:
        switch (t->variant.floating.float_kind) {
        case fk_float:
            return 14;
        case fk_double:
            return 13;
        default:
            return 12;
        }
    case tk_class:
    case tk_struct:
        // The number comes from the registry by name, so a fixed-point class whose name is hidden
        // is looked up with an empty text.
        if (AsFixedPoint())
            return PaTypeToOther::Instance().FixedPointKind(NameText());
        return 0;
    case tk_integer:
        // The bool and wchar flags are tested before int_kind, because such a type also carries an
        // int_kind and would otherwise get the number of that plain integer.
        if (t->variant.integer.int_flags & itf_bool)
            return 15;
        if (t->variant.integer.int_flags & itf_wchar)
            return 16;
        return int(t->variant.integer.int_kind) + 1;
    default:
        return 0;
    }
}

uint16_t PaType::Parst() const {
    return PaTypeToOther::Instance().Parst(this);
}

unsigned PaType::PackedMaxAlignment() const {
    a_type* t = Skipped();
    // A packing of 2 to the power k is returned as k + 1, so 8 gives 4 and 16 gives 5, while 0
    // stands for no packing or a type that is no class. Any other value fails the check.
    unsigned packing = IsClassKind(t) ? t->variant.class_struct_union.class_flags4 : 0;
    switch (packing) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    case 16:
        return 5;
    default:
        GeCheck(false, "Unknown packed struct max alignment");
        return 0;
    }
}

uint64_t PaType::ElementCount() const {
    a_type* t = Skipped();
    // A type that is no array gives 0, the same as an array recorded with 0 elements, so the
    // answer alone does not tell the two apart.
    return t->kind == tk_array ? t->variant.array.number_of_elements : 0;
}

bool PaType::IsClass() const {
    // A type declared as a struct or union answers false; the test is for tk_class alone.
    return Skipped()->kind == tk_class;
}

bool PaType::IsReference() const {
    a_type* t = Skipped();
    // The front end stores a reference as a pointer with a flag, so a test for the pointer kind
    // alone also accepts references.
    return t->kind == tk_pointer && t->variant.pointer.is_reference != 0;
}

const char* PaType::Name() const {
    const a_source_corresp& h = type_->source_corresp;
    // The flag and the pointer are both tested, so a flagged type without an alternate name still
    // gives its plain name.
    if ((h.flags2 & scf2_use_alternate_name) && h.alternate_name)
        return h.alternate_name;
    return h.name;
}

std::string PaType::NameText() const {
    const char* name = Name();
    // A type without a name and one whose name is hidden both give empty text. Name still returns
    // the hidden name.
    if (!name || (type_->source_corresp.flags2 & kHiddenName))
        return std::string();
    return name;
}

std::string PaType::DeclarationText(const std::string& name) const {
    std::string text;
    an_output_control_block block;
    init_output_control_block(&block);
    // The callback appends to the same string that receives the name, so the order of the three
    // steps is the order of the text. A C declarator wraps its name: for an array of ten int
    // called a, the dimension has to follow the name, as in int a[10].
    block.output_text = AppendText;
    block.output_data = &text;
    // The first part is told whether a name follows it.
    form_type_first_part(type_, FALSE, !name.empty(), empty_type_qualifier_set, &block);
    text += name;
    form_type_second_part(type_, FALSE, &block);
    return text;
}

namespace {

unsigned CountParams(a_param_type* p) {
    unsigned n = 0;
    for (; p; p = p->next)
        ++n;
    return n;
}

} // namespace

unsigned PaType::DeclaredParamCount() const {
    // RoutineInfo gives the lowered list, so hidden parameters are counted here too.
    a_routine_type_supplement* info = RoutineInfo(type_);
    return info ? CountParams(info->param_type_list) : 0;
}

bool PaType::HasPrototype() const {
    a_routine_type_supplement* info = RoutineInfo(type_);
    return info && (info->flags3 & rtf3_prototyped) != 0;
}

unsigned PaType::ParamCount() const {
    a_type* lowered = lower_routine_type(Skipped());
    a_routine_type_supplement* info = RoutineInfo(lowered);
    return info ? CountParams(info->param_type_list) : 0;
}

a_param_type* PaType::FindParam(unsigned n, a_param_type* list) {
    // Walks on from the last answer for the same list, so that asking for
    // every parameter in turn stays linear; a few lists are remembered, as a
    // caller may step through two parameter lists side by side.
    struct Position {
        a_param_type* list = nullptr;
        unsigned index = 0;
        a_param_type* entry = nullptr;
    };
    // The positions are shared by all callers and outlive the call, without a lock, so calls must
    // not overlap.
    static Position positions[4];
    static unsigned nextSlot = 0;
    Position* slot = nullptr;
    // The list links forward only, so a position helps only when it is not past n. If several fit,
    // the last one in the array is taken; that affects the number of steps, not the answer.
    for (Position& position : positions)
        if (position.list == list && position.entry && n >= position.index)
            slot = &position;
    a_param_type* p = slot ? slot->entry : list;
    unsigned i = slot ? slot->index : 0;
    // With index 4 remembered, a request for 5 takes one step. A request for 2 matches no position
    // past it and walks from the head of the list.
    for (; p && i < n; ++i)
        p = p->next;
    // An n equal to the list's length already ends here. Nothing is stored, so a remembered
    // position always has a real entry.
    if (!p) {
        Report("PaType - FindParam", "pp zero");
        return nullptr;
    }
    if (!slot) {
        // When no position fits, the slots are replaced in turn: 0, 1, 2, 3 and then 0 again.
        slot = &positions[nextSlot];
        nextSlot = (nextSlot + 1) % 4;
    }
    *slot = Position{list, n, p};
    return p;
}

PaType* PaType::ParamType(unsigned n) const {
    a_routine_type_supplement* info = RoutineInfo(type_);
    // A type that is no routine gives null quietly, while an index past the end is reported by
    // FindParam.
    a_param_type* p = info ? FindParam(n, info->param_type_list) : nullptr;
    return p ? PaTypeOf(p->type) : nullptr;
}

PaType* PaType::ParamTypeAdjusted(unsigned n) const {
    a_routine_type_supplement* info = RoutineInfo(lower_routine_type(Skipped()));
    a_param_type* p = info ? FindParam(n, info->param_type_list) : nullptr;
    if (!p)
        return nullptr;
    // For a parameter that lowering turned into a pointer, the answer is the type pointed to,
    // without its qualifiers. A flagged parameter that is no pointer keeps its own type.
    if (p->flags & pf_adjusted_by_lowering) {
        a_type* pointer = Skip(p->type);
        if (pointer->kind == tk_pointer)
            return PaTypeOf(unqualified_type(pointer->variant.pointer.type));
    }
    return PaTypeOf(p->type);
}

// Bit 0 of the routine's flag byte: the parameter list ends with "...".
bool PaType::ExtraInfoFlag0() const {
    a_routine_type_supplement* info = RoutineInfo(type_);
    return info && (info->flags3 & rtf3_has_ellipsis);
}

bool PaType::ExtraInfoFlag1() const {
    a_routine_type_supplement* info = RoutineInfo(type_);
    return info && (info->byte_1 & 0x02);
}

bool PaType::IsConstMember() const {
    a_routine_type_supplement* info = RoutineInfo(type_);
    // The qualifiers of this are read only for a routine that belongs to a class.
    return info && info->this_class && (info->this_qualifiers & tq_const);
}

bool PaType::IsVolatileMember() const {
    a_routine_type_supplement* info = RoutineInfo(type_);
    return info && info->this_class && (info->this_qualifiers & tq_volatile);
}

unsigned PaType::MemberCount() const {
    PaStructureType* s = AsStructure();
    if (!s)
        return 0;
    // MemberName, MemberOffsetWord and Member all call this method before they index, so the
    // refresh here keeps their index in step with the current field list.
    s->Members().Refresh();
    return s->Members().Count();
}

const char* PaType::MemberName(unsigned n) const {
    // A type that is no structure has a count of 0, so every n is refused here and AsStructure is
    // not null below.
    if (n >= MemberCount()) {
        GeCheck(false, "Field index too large: %lu", static_cast<unsigned long>(n));
        return nullptr;
    }
    return AsStructure()->Members().Field(n)->source_corresp.name;
}

uintptr_t PaType::MemberOffsetWord(unsigned n) const {
    if (n >= MemberCount()) {
        GeCheck(false, "Field index too large: %lu", static_cast<unsigned long>(n));
        return 0;
    }
    // For a bit field this is the byte offset of its storage unit, not the position of its first
    // bit; BitPosition gives the rest.
    return field_container_offset(AsStructure()->Members().Field(n));
}

PaType* PaType::Member(unsigned n) const {
    if (n >= MemberCount()) {
        GeCheck(false, "Field index too large: %lu", static_cast<unsigned long>(n));
        return nullptr;
    }
    return AdjustToContainer(PaTypeOf(AsStructure()->Members().Field(n)->type));
}

PaType* PaType::AdjustToContainer(PaType* member) const {
    // A member takes on the qualifiers of the object that holds it. In a const volatile container,
    // a member that is already const only gains volatile.
    if (!member)
        return nullptr;
    a_type* unqualified = unqualified_type(type_);
    // Nothing has to be passed on from an unqualified container, so the member's own view is
    // returned and no new type is built.
    if (unqualified == type_ || f_identical_types(unqualified, type_, 0))
        return member;
    a_type_qualifier_set q = Qualifiers();
    a_type* m = member->IlType();
    // A memory attribute of the member's own wins over the container's. The index goes into bits 8
    // to 15, so memory 3 is written as 0x300 beside the flag.
    if ((q & tq_memory_attribute) && !member->HasMemoryAttribute())
        m = f_make_qualified_type(m, tq_memory_attribute |
                                         (a_type_qualifier_set(memory_attribute_index(q)) << 8));
    for (unsigned bit : {tq_const, tq_volatile, tq_restrict}) {
        // The test reads m as built so far, not the original member, so a qualifier is not added
        // twice.
        if ((q & bit) && !(accumulated_type_qualifiers(m, FALSE) & bit))
            m = f_make_qualified_type(m, bit);
    }
    for (unsigned n = 0; n < AttributeCount(); ++n) {
        // Only data-side attributes, space 1, are passed on; those of the function side are left
        // out.
        if (QualifiersHaveAttribute(q, 1, n) &&
            !QualifiersHaveAttribute(accumulated_type_qualifiers(m, FALSE), 1, n))
            m = PaTypeWithAttribute(m, 1, n)->IlType();
    }
    return PaTypeOf(m);
}

PaSymbol* PaType::TypedefSymbol() const {
    // A typeref without a name only carries qualifiers or another type, so it has no typedef
    // symbol.
    if (type_->kind != tk_typeref || !type_->source_corresp.name)
        return nullptr;
    return PaSymbolOfTypedef(type_);
}

PaType* PaType::TyperefSecondaryType() const {
    // A pointer to member of a C++ unit is seen as what lowering makes it;
    // the type it was is its secondary type.
    if (type_->kind == tk_ptr_to_member && language_dialect == ld_cplusplus)
        return PaAllTypesQor::Instance().Unlowered(type_);
    if (type_->kind != tk_typeref || !type_->variant.typeref.second_type)
        return nullptr;
    return PaTypeOf(type_->variant.typeref.second_type);
}

// The class and the member type of a pointer to member, read from the type
// as declared.
PaType* PaType::PtrToMemberClass() const {
    // Skip would not do here: in a C++ unit it replaces the pointer to member with its lowered
    // form, and the kind test below would fail.
    a_type* t = f_skip_typerefs(type_);
    return t->kind == tk_ptr_to_member ? PaTypeOf(t->variant.ptr_to_member.class_type) : nullptr;
}

PaType* PaType::PtrToMemberMember() const {
    a_type* t = f_skip_typerefs(type_);
    return t->kind == tk_ptr_to_member ? PaTypeOf(t->variant.ptr_to_member.type) : nullptr;
}

PaType* PaType::LoweredPtrToMember() const {
    // The test is on the type itself, so a typeref to a pointer to member gives null.
    if (type_->kind != tk_ptr_to_member || language_dialect != ld_cplusplus)
        return nullptr;
    return PaTypeOf(ptr_to_member_representation(type_));
}

bool PaType::TargetCompare(const PaType* other) const {
    uint32_t option = 0;
    // The call needs a place for the option, which is dropped here.
    return PaQor::TargetControl().TypesCompatible(this, other, &option);
}

bool PaType::IsIdentical(const PaType* other) const {
    if (!other)
        return false;
    // Equal pointers settle the common case without the structural comparison.
    return type_ == other->type_ || f_identical_types(type_, other->type_, 0);
}

PaType* PaType::PtrToMemberTarget() {
    PaPtrToMemberDetector detector;
    Accept(detector);
    return detector.found;
}

PaType* PaType::StripTypedef() const {
    // Removes one level only: a typedef of a typedef gives the inner typedef. A typeref that just
    // adds qualifiers is removed in the same way.
    if (type_->kind == tk_typeref && type_->variant.typeref.type)
        return PaTypeOf(type_->variant.typeref.type);
    return const_cast<PaType*>(this);
}

// ---------------------------------------------------------------------------
// Derived types

PaType* PaType::Unqualified() const {
    return PaTypeOf(unqualified_type(type_));
}

PaType* PaType::WithMemoryAttribute(unsigned memory) const {
    // The index has eight bits, so larger numbers are cut: memory 3 goes in as 0x0300.
    return MakeQualified(type_, tq_memory_attribute | (a_type_qualifier_set(memory & 0xFF) << 8));
}

PaType* PaType::WithoutMemoryAttribute() const {
    // Clears the flag and the old index and then fills the index bits with ones, so a type without
    // a memory attribute reads as index 255. The other qualifiers are kept and put back on the
    // unqualified type.
    a_type_qualifier_set q = (Qualifiers() & ~(a_type_qualifier_set(tq_memory_attribute) |
                                               a_type_qualifier_set(0xFF00))) |
                             0xFF00;
    return MakeQualified(unqualified_type(type_), q);
}

PaDataType* PaType::WithConst() const {
    return AsDataOf(MakeQualified(type_, Qualifiers() | tq_const));
}
PaDataType* PaType::WithVolatile() const {
    return AsDataOf(MakeQualified(type_, Qualifiers() | tq_volatile));
}
PaDataType* PaType::WithRestrict() const {
    return AsDataOf(MakeQualified(type_, Qualifiers() | tq_restrict));
}
PaDataType* PaType::WithoutConst() const {
    // Making a qualified type adds to what is there, so removal starts from the unqualified type
    // and puts the rest back: const volatile T becomes volatile T. WithoutVolatile works in the
    // same way.
    return AsDataOf(
        MakeQualified(unqualified_type(type_), Qualifiers() & ~a_type_qualifier_set(tq_const)));
}
PaDataType* PaType::WithoutVolatile() const {
    return AsDataOf(
        MakeQualified(unqualified_type(type_), Qualifiers() & ~a_type_qualifier_set(tq_volatile)));
}

PaType* PaTypeWithAttribute(a_type* type, int space, unsigned n) {
    // An attribute without a keyword leaves the type unchanged, so callers get a usable type
    // either way.
    int bit = AttributeBit(space, n);
    if (bit < 0)
        return PaTypeOf(type);
    // The bit is formed in 32 bits and widened before the shift into the high word. The flag in
    // the low word goes with it, as QualifiersHaveAttribute ignores the mask without it.
    a_type_qualifier_set q =
        tq_extended_attributes | (a_type_qualifier_set(uint32_t(1) << bit) << 32);
    return PaTypeOf(f_make_qualified_type(type, q));
}

PaDataType* PaType::WithAttribute(unsigned n) const {
    return AsDataOf(PaTypeWithAttribute(type_, 1, n));
}
PaFunctionType* PaType::WithExtendedAttribute(unsigned n) const {
    return AsFunctionOf(PaTypeWithAttribute(type_, 0, n + 4));
}
PaFunctionType* PaType::WithAttribute0() const {
    return AsFunctionOf(PaTypeWithAttribute(type_, 0, 0));
}
PaFunctionType* PaType::WithAttribute1() const {
    return AsFunctionOf(PaTypeWithAttribute(type_, 0, 1));
}
PaFunctionType* PaType::WithAttribute2() const {
    return AsFunctionOf(PaTypeWithAttribute(type_, 0, 2));
}
PaFunctionType* PaType::WithAttribute3() const {
    return AsFunctionOf(PaTypeWithAttribute(type_, 0, 3));
}

PaPointerType* PaType::PointerTo() const {
    a_type* pointer = f_make_pointer_type(type_, TRUE, 0);
    // A null from the front end is passed on as null, so callers have to test the result, as
    // PromotedType does.
    PaType* view = pointer ? PaTypeOf(pointer) : nullptr;
    return view ? view->AsPointer() : nullptr;
}

PaPointerType* PaType::PointerToUnqualified() const {
    a_type* pointer = f_make_pointer_type(type_, FALSE, 0);
    PaType* view = pointer ? PaTypeOf(pointer) : nullptr;
    return view ? view->AsPointer() : nullptr;
}

PaType* PaType::ReferencedType() const {
    // References count as pointers and an array gives its element type, so PointerIndexType and
    // SizeKindOfReferenced accept these as well.
    a_type* t = Skipped();
    if (t->kind == tk_pointer)
        return PaTypeOf(t->variant.pointer.type);
    if (t->kind == tk_array)
        return PaTypeOf(t->variant.array.element_type);
    return nullptr;
}

PaType* PaType::ResultType() const {
    a_type* t = Skipped();
    if (t->kind != tk_routine)
        return nullptr;
    // The return type is read after lowering, so that it matches the parameter list that
    // RoutineInfo gives.
    t = Skip(lower_routine_type(t));
    if (!t->variant.routine.return_type)
        return nullptr;
    return PaTypeOf(t->variant.routine.return_type);
}

PaScalarType* PaType::PromotedType() const {
    if (AsPointer()) {
        // A pointer into a memory is promoted to the plain pointer when the
        // target takes the two as compatible.
        PaType* pointee = ReferencedType();
        if (pointee && pointee->HasMemoryAttribute()) {
            PaType* plain = pointee->WithoutMemoryAttribute();
            PaPointerType* pointer = plain ? plain->PointerTo() : nullptr;
            uint32_t option = 0;
            // A Failure from the target counts as no: the pointer then stays as it is and is
            // returned below.
            try {
                if (pointer && PaQor::TargetControl().TypesCompatible(this, pointer, &option))
                    return pointer;
            } catch (const PaTargetControl::Failure&) {
            }
        }
        return AsScalar();
    }
    // Types other than pointers take the front end's default promotion.
    PaType* view = PaTypeOf(type_after_default_promotion(type_));
    return view ? view->AsScalar() : nullptr;
}

// ---------------------------------------------------------------------------
// Integer relations and pointer index types

namespace {

// The two relation maps are keyed by BasicKind, the ladders by scalar width and indexTypes by
// memory attribute. The ladders depend on the sorted order of std::map to step between widths. The
// views are not owned here; the factory keeps them.
struct PaTypeTables {
    std::map<int, PaIntegerType*> signedOf;
    std::map<int, PaIntegerType*> unsignedOf;
    std::map<int, PaIntegerType*> signedLadder;
    std::map<int, PaIntegerType*> unsignedLadder;
    std::map<unsigned, PaIntegerType*> indexTypes;
};

PaTypeTables& Tables() {
    static PaTypeTables tables;
    return tables;
}

bool IsSignedNonBool(const PaType* type) {
    return type && type->IsPlainInteger();
}

} // namespace

void PaClearTypeTables() {
    // Has to run before the relations are registered again, as InsertRelation and InsertIndexType
    // report a second entry for the same key. The member type index and the global type are reset
    // with the tables.
    Tables() = PaTypeTables();
    PaGlobalType() = nullptr;
    PaClearMemberTypeIndex();
}

PaIntegerType* PaType::PointerIndexType() const {
    PaType* target = ReferencedType();
    if (!target)
        return nullptr;
    // The referenced type needs a memory attribute, since MemoryAttribute reports one that is
    // missing. A memory without a registered index type gives null without a report.
    auto& table = Tables().indexTypes;
    auto it = table.find(target->MemoryAttribute());
    return it != table.end() ? it->second : nullptr;
}

int PaType::SizeKindOfReferenced() const {
    PaType* target = ReferencedType();
    if (!target)
        return 0;
    // The scalar parst of a pointer into the referenced type's memory.
    auto entry = PaTypeToOther::Instance().Find(this);
    return entry.set ? entry.parst : 0;
}

void PaIntegerType::InsertRelation(PaIntegerType* type, PaIntegerType* signedType,
                                   PaIntegerType* unsignedType) {
    // Files the partners under the kind of type. Registering unsigned int with int as its signed
    // partner lets Signed answer int for unsigned int, and puts int on the signed ladder.
    PaTypeTables& t = Tables();
    int kind = type->BasicKind();
    if (signedType) {
        if (t.signedOf.count(kind))
            Report("PaIntegerType - InsertRelation", "Already inserted into signed");
        GeCheck(IsSignedNonBool(signedType), "Not signed");
        t.signedOf[kind] = signedType;
    }
    if (unsignedType) {
        if (t.unsignedOf.count(kind))
            Report("PaIntegerType - InsertRelation", "Already inserted into unsigned");
        // Bool passes this check, as IsPlainInteger excludes it, so it may be registered as an
        // unsigned partner.
        GeCheck(!IsSignedNonBool(unsignedType), "Not unsigned");
        t.unsignedOf[kind] = unsignedType;
    }
    // emplace leaves an existing entry alone, so of two types with equal width the first
    // registered stays on the ladder. NextLarger thus steps to a greater width, not to another
    // type of the same width.
    if (signedType)
        t.signedLadder.emplace(signedType->SsTypeByteProperty(), signedType);
    if (unsignedType)
        t.unsignedLadder.emplace(unsignedType->SsTypeByteProperty(), unsignedType);
}

PaIntegerType* PaIntegerType::Signed(const PaType* type) {
    auto& table = Tables().signedOf;
    auto it = table.find(type->BasicKind());
    if (it != table.end())
        return it->second;
    // A bool with width 1 that was not registered stands for itself instead of being reported.
    // Unsigned has no such exception.
    if (is_bool_type(type->IlType()) && type->SsTypeByteProperty() == 1)
        return type->AsInteger();
    Report("PaIntegerType - Signed", "Not inserted");
    return nullptr;
}

PaIntegerType* PaIntegerType::Unsigned(const PaType* type) {
    auto& table = Tables().unsignedOf;
    auto it = table.find(type->BasicKind());
    if (it != table.end())
        return it->second;
    Report("PaIntegerType - Unsigned", "Not inserted");
    return nullptr;
}

namespace {

std::map<int, PaIntegerType*>& LadderOf(const PaType* type) {
    // Bool and anything else that is not a signed integer is looked up on the unsigned ladder.
    return IsSignedNonBool(type) ? Tables().signedLadder : Tables().unsignedLadder;
}

} // namespace

PaIntegerType* PaIntegerType::NextLarger(const PaType* type) {
    auto& ladder = LadderOf(type);
    auto it = ladder.find(type->SsTypeByteProperty());
    // A width that is not on the ladder is reported, while the end of the ladder is a normal null.
    // With widths 1, 2, 4 and 8, a type of width 2 gives the one of width 4, and width 8 gives
    // null.
    if (it == ladder.end()) {
        Report("PaIntegerType - NextLarger", "Not inserted");
        return nullptr;
    }
    ++it;
    return it != ladder.end() ? it->second : nullptr;
}

PaIntegerType* PaIntegerType::NextLesser(const PaType* type) {
    auto& ladder = LadderOf(type);
    auto it = ladder.find(type->SsTypeByteProperty());
    if (it == ladder.end()) {
        Report("PaIntegerType - NextLesser", "Not inserted");
        return nullptr;
    }
    // The first entry has nothing below it, and stepping back from begin would be undefined, so
    // this test must come before the decrement.
    if (it == ladder.begin())
        return nullptr;
    --it;
    return it->second;
}

PaIntegerType* PaIntegerType::SignedOfSize(uint64_t bytes) {
    // The walk goes up in width, so the first fit is the narrowest: with sizes 1, 2, 4 and 8, a
    // request for 3 bytes gives the type of 4. A request above the largest gives null.
    for (const auto& [width, type] : Tables().signedLadder) {
        if (type->Size() >= bytes)
            return type;
    }
    return nullptr;
}

PaIntegerType* PaType::NextLargerInteger() const {
    return PaIntegerType::NextLarger(this);
}
PaIntegerType* PaType::NextLesserInteger() const {
    return PaIntegerType::NextLesser(this);
}
PaIntegerType* PaType::SignedInteger() const {
    return PaIntegerType::Signed(this);
}
PaIntegerType* PaType::UnsignedInteger() const {
    return PaIntegerType::Unsigned(this);
}

void PaPointerType::InsertIndexType(unsigned memory, PaIntegerType* type) {
    // Fills the table that PointerIndexType reads, with one signed type for each memory.
    auto& table = Tables().indexTypes;
    if (table.count(memory))
        Report("PaPointerType - InsertIndexType", "Already inserted type for this Mattr");
    GeCheck(IsSignedNonBool(type), "Not signed");
    table[memory] = type;
}

PaIntegerType* PaEnumType::IntegerBase() const {
    // An enum entry carries the int_kind of the integer it is stored in, so the base is found from
    // that number.
    PaType* base = PaTypeOf(get_integer_type(Skipped()->variant.integer.int_kind));
    return base ? base->AsInteger() : nullptr;
}

// Returned by reference so that callers can set it. It is null until then and again after
// PaClearTypeTables.
PaIntegerType*& PaGlobalType() {
    static PaIntegerType* global = nullptr;
    return global;
}

// ---------------------------------------------------------------------------
// Visitors

void PaIntegerType::Accept(PaTypeVisitor& v) {
    // Each Accept calls the visitor's method for its own class, so one call on a PaType picks the
    // method by the view's real class. PtrToMemberTarget works this way.
    v.VisitInteger(this);
}
void PaEnumType::Accept(PaTypeVisitor& v) {
    v.VisitEnum(this);
}
void PaFloatType::Accept(PaTypeVisitor& v) {
    v.VisitFloat(this);
}
void PaFixedPointType::Accept(PaTypeVisitor& v) {
    v.VisitFixedPoint(this);
}
void PaPointerType::Accept(PaTypeVisitor& v) {
    v.VisitPointer(this);
}
void PaArrayType::Accept(PaTypeVisitor& v) {
    v.VisitArray(this);
}
void PaStructType::Accept(PaTypeVisitor& v) {
    v.VisitStruct(this);
}
void PaUnionType::Accept(PaTypeVisitor& v) {
    v.VisitUnion(this);
}
void PaFunctionType::Accept(PaTypeVisitor& v) {
    v.VisitFunction(this);
}
void PaVoidType::Accept(PaTypeVisitor& v) {
    v.VisitVoid(this);
}
void PaPtrToMemberType::Accept(PaTypeVisitor& v) {
    // In a C++ unit MakeView goes by the lowered form, so there a view of this class comes from
    // PaAllTypesQor::Unlowered.
    v.VisitPtrToMember(this);
}
void PaErrorType::Accept(PaTypeVisitor&) {
    // The visitor is not called for an error type, so it gets no chance to handle one.
    Report("Visit types", "Error type");
}

// ---------------------------------------------------------------------------
// Member cache

PaMemberCache::PaMemberCache(a_type* type) : type_(type) {
    Build();
}

void PaMemberCache::Build() {
    // Copies the linked field list into a vector for access by index, and notes three marks of the
    // type's state for Refresh to compare. The type has to be a class, struct or union, as the
    // field list is read without a test.
    fields_.clear();
    a_type* t = Skip(type_);
    for (a_field* f = t->variant.class_struct_union.field_list; f; f = f->next)
        fields_.push_back(f);
    modeBit_ = (il_entry_flags(t) & ilf_lowered) != 0;
    zeroSize_ = t->size == 0;
}

void PaMemberCache::Refresh() {
    a_type* t = Skip(type_);
    bool modeBit = (il_entry_flags(t) & ilf_lowered) != 0;
    bool listEmpty = t->variant.class_struct_union.field_list == nullptr;
    // Compares the lowered flag, whether there are fields and whether the size is zero. A class
    // that was incomplete at first and is completed later changes at least one of them, and the
    // vector is rebuilt. Comparing marks avoids walking the list on each member query.
    if (modeBit != modeBit_ || listEmpty != fields_.empty() || (t->size == 0) != zeroSize_)
        Build();
}

PaStructureType::PaStructureType(a_type* type)
    : PaAggregateType(type), members_(new PaMemberCache(type)) {}

PaStructureType::~PaStructureType() {
    // The cache made by the constructor belongs to this view alone.
    delete members_;
}

// ---------------------------------------------------------------------------
// Iterators

PaFieldIterator PaType::FieldsBegin() const {
    // The true asks for all fields, so generated ones are visited too.
    return PaFieldIterator(this, true);
}
PaEnumeratorIterator PaType::EnumeratorsBegin() const {
    return PaEnumeratorIterator(this);
}
PaBaseClassIterator PaType::BaseClassesBegin() const {
    return PaBaseClassIterator(this);
}

PaFieldIterator::PaFieldIterator(const PaType* container, bool allFields)
    : container_(container), field_(nullptr), allFields_(allFields) {
    a_type* t = Skip(container->IlType());
    // For a type that is no class the field stays null, so the iterator starts at its end.
    if (IsClassKind(t))
        field_ = t->variant.class_struct_union.field_list;
    SkipGenerated();
}

void PaFieldIterator::SkipGenerated() {
    // Must run after every move, from the constructor and from Next, or an iterator without
    // allFields could stop on a generated field.
    while (!allFields_ && field_ && (field_->flags & kFieldGenerated))
        field_ = field_->next;
}

void PaFieldIterator::Next() {
    // Moving on from the end does nothing. The query methods read the field directly, so they need
    // an iterator that is not at its end.
    if (field_)
        field_ = field_->next;
    SkipGenerated();
}

const char* PaFieldIterator::Name() const {
    return field_->source_corresp.name;
}
bool PaFieldIterator::IsBitField() const {
    return (field_->flags & ff_bit_field) != 0;
}
uint64_t PaFieldIterator::BitFieldUnitOffset() const {
    return field_container_offset(field_);
}

uint64_t PaFieldIterator::BitPosition() const {
    // The position is counted in bits from the start of the storage unit. A field at byte 5, bit
    // 3, in a unit at byte 4 gives 3 + 40 - 32 = 11.
    return uint64_t(field_bit_offset(field_)) + 8 * uint64_t(field_byte_offset(field_)) -
           8 * uint64_t(field_container_offset(field_));
}

unsigned PaFieldIterator::BitSize() const {
    return field_bit_size(field_);
}

int PaFieldIterator::Access() const {
    return PaEntityAccess(&field_->source_corresp);
}

bool PaFieldIterator::HasFieldFlag4() const {
    return (field_->flags & kFieldFlag4) != 0;
}

bool PaFieldIterator::IsVirtualTablePointer() const {
    const char* name = field_->source_corresp.name;
    // The prefix alone is not enough: a field declared by the user under such a name lacks the
    // generated flag. The null test has to come before strncmp.
    return (field_->flags & kFieldGenerated) && name && std::strncmp(name, "__vptr", 6) == 0;
}

PaType* PaFieldIterator::Type() const {
    // The container's qualifiers are passed on, so a field seen through a const structure is
    // const.
    return container_->AdjustToContainer(PaTypeOf(field_->type));
}

bool PaFieldIterator::BaseClassOf(PaType** type, bool* isVirtual, int* access) const {
    if (!(field_->flags & kFieldBaseSubobject))
        return false;
    a_type* t = Skip(container_->IlType());
    a_class_type_supplement* info = t->variant.class_struct_union.extra_info;
    for (a_base_class* b = info ? info->base_classes : nullptr; b; b = b->next) {
        // A base belongs to the field when word_1 equals the field's byte offset, so a field at
        // offset 8 takes the first base in the list with 8 there. The three results are written
        // only when true is returned.
        if (uint64_t(b->word_1) != uint64_t(field_byte_offset(field_)))
            continue;
        *type = PaTypeOf(b->type);
        *isVirtual = (b->flags & bcf_virtual) != 0;
        *access = base_class_access(b);
        return true;
    }
    return false;
}

PaType* PaFieldIterator::PointeeOfGeneratedPointer() const {
    const char* name = field_->source_corresp.name;
    // Accepts only generated pointers with the __p_ prefix; other fields give null.
    if (!(field_->flags & kFieldGenerated) || !name || std::strncmp(name, "__p_", 4) != 0)
        return nullptr;
    a_type* pointer = Skip(field_->type);
    if (pointer->kind != tk_pointer)
        return nullptr;
    return PaTypeOf(unqualified_type(pointer->variant.pointer.type));
}

PaEnumeratorIterator::PaEnumeratorIterator(const PaType* type) : type_(type), constant_(nullptr) {
    a_type* t = Skip(type->IlType());
    // An enum is an integer with a flag. Any other type leaves the iterator at its end.
    if (t->kind == tk_integer && (t->variant.integer.int_flags & itf_enum))
        constant_ = t->variant.integer.enum_constants;
}

void PaEnumeratorIterator::Next() {
    if (constant_)
        constant_ = constant_->next;
}

SsValue PaEnumeratorIterator::Value() const {
    return PaConstantValue(constant_);
}

const char* PaEnumeratorIterator::Name() const {
    // The source name of an enumerator the lowering mangled.
    const a_source_corresp& h = constant_->source_corresp;
    if ((h.flags4 & scf4_mangled) && h.alternate_name)
        return h.alternate_name;
    return h.name;
}

PaBaseClassIterator::PaBaseClassIterator(const PaType* type) : base_(nullptr) {
    // Inside this class the name Skip means the member function below, which hides the file's Skip
    // for types, so typerefs are stripped directly.
    a_type* t = f_skip_typerefs(type->IlType());
    if (IsClassKind(t) && t->variant.class_struct_union.extra_info)
        base_ = t->variant.class_struct_union.extra_info->base_classes;
    Skip();
}

void PaBaseClassIterator::Skip() {
    // The list also holds indirect bases. If D derives from B and B from A, the iterator for D
    // stops at B and passes over A.
    while (base_ && !(base_->flags & bcf_direct))
        base_ = base_->next;
}

void PaBaseClassIterator::Next() {
    if (base_)
        base_ = base_->next;
    Skip();
}

PaStructType* PaBaseClassIterator::Base() const {
    // At the end of the list the answer is null.
    PaType* view = base_ ? PaTypeOf(base_->type) : nullptr;
    return view ? view->AsStruct() : nullptr;
}

// ---------------------------------------------------------------------------
// The factory

PaAllTypesQor& PaAllTypesQor::Instance() {
    static PaAllTypesQor instance;
    return instance;
}

namespace {

// Marks a slot whose type has no view (an unknown kind), so that the kind is
// reported once.
PaType* NullView() {
    // The marker is not owned by the factory. Create turns it into null, so callers of PaTypeOf do
    // not see it.
    static PaErrorType marker(nullptr);
    return &marker;
}

PaType* MakeView(a_type* type) {
    // The class of the view follows the stripped type, but the view keeps the type as given, so a
    // const int typeref gets an integer view that still knows its const. The caller owns the new
    // object and hands it to Keep.
    a_type* t = Skip(type);
    switch (t->kind) {
    case tk_error:
    case tk_template_param:
    case tk_unknown:
        return new PaErrorType(type);
    case tk_void:
        return new PaVoidType(type);
    case tk_integer:
        // Enums share the integer kind, so the flag has to be tested before the plain integer view
        // is made.
        if (t->variant.integer.int_flags & itf_enum)
            return new PaEnumType(type);
        return new PaIntegerType(type);
    case tk_float:
        return new PaFloatType(type);
    case tk_pointer:
        return new PaPointerType(type);
    case tk_routine:
        return new PaFunctionType(type);
    case tk_array:
        return new PaArrayType(type);
    case tk_class:
    case tk_struct: {
        // A class counts as fixed-point only when the feature is on and the registry knows its
        // name. Its view is registered as soon as it is made, so the registry can use it as the
        // basic type.
        if (PaQor::FixedPointEnabled() && t->source_corresp.name &&
            PaTypeToOther::Instance().FixedPointKind(t->source_corresp.name) != 0) {
            auto* fixed = new PaFixedPointType(type);
            PaType::InsertFixedPointType(fixed);
            return fixed;
        }
        return new PaStructType(type);
    }
    case tk_union:
        return new PaUnionType(type);
    case tk_ptr_to_member:
        return new PaPtrToMemberType(type);
    default:
        return nullptr;
    }
}

} // namespace

PaType* PaAllTypesQor::Unlowered(a_type* type) {
    // The slot of the type is taken by the view of its lowered form, so the view of the pointer to
    // member as declared is kept in a map of its own.
    auto found = unlowered_.find(type);
    if (found != unlowered_.end())
        return found->second;
    PaType* view = Keep(new PaPtrToMemberType(type));
    unlowered_[type] = view;
    return view;
}

PaType* PaAllTypesQor::Create(a_type* type) {
    if (!type)
        return nullptr;
    bool remake = false;
    if (type->kind == tk_typeref) {
        // A typeref that refers, on some level, to a secondary type gets its
        // view made again once; the old view stays alive, as others may still
        // point to it.
        bool secondary = false;
        // The walk goes down through nested typerefs and stops at the first one with a secondary
        // type.
        for (a_type* level = type; level && level->kind == tk_typeref;
             level = level->variant.typeref.type) {
            if (level->variant.typeref.second_type) {
                secondary = true;
                break;
            }
        }
        // insert reports success just the first time, so the first request with a secondary type
        // makes a new view and later ones use the slot again.
        remake = secondary && recreated_.insert(type).second;
    }
    if (!remake) {
        // The marker means that an earlier try found no view, so null is returned without a second
        // report.
        if (PaType* view = pa_object(type))
            return view == NullView() ? nullptr : view;
    }
    PaType* view = Keep(MakeView(type));
    // Overwrites the slot, which matters for a remade view. A missing view is stored as the
    // marker, because null would mean not tried yet.
    set_pa_object(type, view ? view : NullView());
    // The kind is reported once: the slot remembers the missing view.
    if (!view)
        Report("PaType - PaAllTypesQor - Create", "Unknown kind");
    return view;
}

PaType* PaAllTypesQor::Keep(PaType* view) {
    // The factory holds each view it is given in views_, which is why a view replaced in its slot
    // can still be used through older pointers.
    if (view)
        views_.emplace_back(view);
    return view;
}

void PaType::InsertFixedPointType(PaFixedPointType* type) {
    std::string name = type->NameText();
    // NameText also gives empty text for a hidden name, so the raw name is tested to report only a
    // class that has none.
    if (!type->IlType()->source_corresp.name) {
        Report("PaType - InsertFixedPointType", "name of class not found");
        name.clear();
    }
    PaTypeToOther::Instance().SetFixedPointBasicType(name, type);
}

PaType* PaTypeOf(a_type* type) {
    // Null gives null, so results from the front end can be passed in untested.
    return PaAllTypesQor::Instance().Create(type);
}

PaVoidType* PaType::VoidType() {
    PaType* view = PaTypeOf(get_void_type());
    return view ? view->AsVoid() : nullptr;
}

PaIntegerType* PaBoolType() {
    PaType* view = PaTypeOf(get_bool_type());
    return view ? view->AsInteger() : nullptr;
}

// ---------------------------------------------------------------------------
// Ordering types

namespace {

// Declared ahead because RoutineLess needs it, while it calls type_less, which in turn calls
// RoutineLess.
bool TypesEqualUnder(a_type* a, a_type* b, int mode);

// Orders entries that only their identity tells apart by the creation order
// of their views.
bool SerialLess(a_type* a, a_type* b) {
    // Asking for the views may create them, a before b, so of two types not seen before a sorts
    // first. Types without a view get 0 and are equal to each other.
    PaType* va = PaTypeOf(a);
    PaType* vb = PaTypeOf(b);
    uint64_t sa = va ? va->Serial() : 0;
    uint64_t sb = vb ? vb->Serial() : 0;
    return sa < sb;
}

// Step 6: the types the two refer to.
a_type* ReferencedOf(a_type* t) {
    switch (t->kind) {
    case tk_pointer:
        return t->variant.pointer.type;
    case tk_array:
        return t->variant.array.element_type;
    case tk_routine:
        return t->variant.routine.return_type;
    case tk_ptr_to_member:
        return t->variant.ptr_to_member.class_type;
    case tk_typeref:
        return t->variant.typeref.type;
    default:
        return nullptr;
    }
}

bool ReferencedLess(a_type* a, a_type* b, int mode) {
    return type_less(ReferencedOf(a), ReferencedOf(b), mode);
}

// A type without the bit comes first.
int BitOrder(unsigned a, unsigned b, unsigned bit) {
    // Gives -1, 0 or 1, so callers can return on a difference and go on to the next mark on 0.
    // With a of 1, b of 3 and bit 2, the result is -1.
    bool ha = (a & bit) != 0;
    bool hb = (b & bit) != 0;
    if (ha == hb)
        return 0;
    return ha ? 1 : -1;
}

bool RoutineLess(a_type* a, a_type* b, int mode) {
    // Equality is tested first, because a false from ReferencedLess would not tell equal from
    // greater. The later marks count only when the return types are equal.
    if (!TypesEqualUnder(a->variant.routine.return_type, b->variant.routine.return_type, mode))
        return ReferencedLess(a, b, mode);
    a_routine_type_supplement* ia = a->variant.routine.extra_info;
    a_routine_type_supplement* ib = b->variant.routine.extra_info;
    // A routine without a supplement comes first; two without one are equal.
    if (!ia || !ib)
        return !ia && ib;
    for (unsigned bit : {0x02u, 0x01u, 0x08u}) {
        if (int order = BitOrder(ia->byte_1, ib->byte_1, bit))
            return order < 0;
    }
    // Bits 1 and 2 are compared as one number from 0 to 3, before the single bits 0x40 and 0x80.
    unsigned la = (ia->linkage_flags >> 1) & 3;
    unsigned lb = (ib->linkage_flags >> 1) & 3;
    if (la != lb)
        return la < lb;
    for (unsigned bit : {0x40u, 0x80u}) {
        if (int order = BitOrder(ia->linkage_flags, ib->linkage_flags, bit))
            return order < 0;
    }
    // A routine without a class comes before a member. Two class entries that differ but are equal
    // under the mode do not decide, and the comparison goes on to the parameters.
    if (ia->this_class != ib->this_class) {
        if (!ia->this_class || !ib->this_class)
            return !ia->this_class;
        if (!TypesEqualUnder(ia->this_class, ib->this_class, mode))
            return type_less(ia->this_class, ib->this_class, mode);
    }
    a_param_type* pa = ia->param_type_list;
    a_param_type* pb = ib->param_type_list;
    // The lists are compared pair by pair, with the flags before the types.
    for (; pa && pb; pa = pa->next, pb = pb->next) {
        if (int order = BitOrder(pa->flags, pb->flags, 0x10))
            return order < 0;
        if (int order = BitOrder(pa->flags, pb->flags, 0x04))
            return order < 0;
        if (!TypesEqualUnder(pa->type, pb->type, mode))
            return type_less(pa->type, pb->type, mode);
    }
    // When one list is the start of the other, the shorter comes first: (int) sorts before (int,
    // char).
    return !pa && pb;
}

bool TyperefLess(a_type* a, a_type* b, int mode) {
    a_type* sa = a->variant.typeref.second_type;
    a_type* sb = b->variant.typeref.second_type;
    // Secondary types decide before anything else, and a typeref without one comes first.
    if (sa || sb) {
        if (sa && sb)
            return type_less(sa, sb, mode);
        return !sa;
    }
    a_type_qualifier_set qa = a->variant.typeref.qualifiers;
    a_type_qualifier_set qb = b->variant.typeref.qualifiers;
    if (qa == qb) {
        // Named typerefs are told apart by identity even when they refer to the same type, while
        // unnamed ones go by the type they refer to.
        if (a->source_corresp.name)
            return SerialLess(a, b);
        return ReferencedLess(a, b, mode);
    }
    // The low qualifier bits weigh most, then the memory index, then the extended mask. A
    // difference outside these leaves the two equal.
    unsigned low_a = unsigned(qa) & tq_all;
    unsigned low_b = unsigned(qb) & tq_all;
    if (low_a != low_b)
        return low_a < low_b;
    if ((qa & tq_memory_attribute) && memory_attribute_index(qa) != memory_attribute_index(qb))
        return memory_attribute_index(qa) < memory_attribute_index(qb);
    if ((qa & tq_extended_attributes) && extended_attribute_mask(qa) != extended_attribute_mask(qb))
        return extended_attribute_mask(qa) < extended_attribute_mask(qb);
    return false;
}

bool TypesEqualUnder(a_type* a, a_type* b, int mode) {
    // Mode 0 takes the front end's notion of identical types. In other modes two types are equal
    // when neither sorts before the other.
    if (mode == 0)
        return a == b || (a && b && f_identical_types(a, b, 0));
    return !type_less(a, b, mode) && !type_less(b, a, mode);
}

} // namespace

bool type_less(a_type* a, a_type* b, int mode) {
    // A type is not less than itself, which sorted containers require. Null sorts before every
    // type.
    if (a == b)
        return false;
    if (!a || !b)
        return !a;
    // Two entries with the same non-null corresp stand for one type, so neither sorts before the
    // other.
    if (a->source_corresp.corresp && a->source_corresp.corresp == b->source_corresp.corresp)
        return false;
    if (mode == 0) {
        // Mode 0 treats a typedef as the type it names. Other modes skip this step, so typerefs
        // stay visible and reach TyperefLess.
        if (f_identical_types(a, b, 0))
            return false;
        a = skip_typedefs(a);
        b = skip_typedefs(b);
        if (a == b)
            return false;
    }
    if (a->kind != b->kind)
        return a->kind < b->kind;
    switch (a->kind) {
    case tk_void:
        return false;
    case tk_integer: {
        const auto& ia = a->variant.integer;
        const auto& ib = b->variant.integer;
        if (ia.int_kind != ib.int_kind)
            return ia.int_kind < ib.int_kind;
        bool ea = (ia.int_flags & itf_enum) != 0;
        bool eb = (ib.int_flags & itf_enum) != 0;
        // Plain integers come before enums of the same int_kind, and enums are told apart by
        // identity alone.
        if (ea != eb)
            return eb;
        if (ea)
            return SerialLess(a, b);
        if (int order = BitOrder(ia.int_flags, ib.int_flags, itf_wchar))
            return order < 0;
        return BitOrder(ia.int_flags, ib.int_flags, itf_bool) < 0;
    }
    case tk_class:
    case tk_struct:
    case tk_union:
        // Two classes with the same members are still different types, so only the serials order
        // them.
        return SerialLess(a, b);
    case tk_float:
        return a->variant.floating.float_kind < b->variant.floating.float_kind;
    case tk_pointer: {
        bool ra = a->variant.pointer.is_reference != 0;
        bool rb = b->variant.pointer.is_reference != 0;
        // Pointers come before references.
        if (ra != rb)
            return rb;
        return ReferencedLess(a, b, mode);
    }
    case tk_routine:
        return RoutineLess(a, b, mode);
    case tk_array: {
        uint64_t ca = a->variant.array.number_of_elements;
        uint64_t cb = b->variant.array.number_of_elements;
        // The element count decides before the element type, so two char sort before three of
        // anything.
        if (ca != cb)
            return ca < cb;
        return ReferencedLess(a, b, mode);
    }
    case tk_typeref:
        return TyperefLess(a, b, mode);
    case tk_ptr_to_member:
        // The class is compared first, and the member type only when the classes are equal.
        if (TypesEqualUnder(a->variant.ptr_to_member.class_type,
                            b->variant.ptr_to_member.class_type, mode))
            return type_less(a->variant.ptr_to_member.type, b->variant.ptr_to_member.type, mode);
        return ReferencedLess(a, b, mode);
    default:
        // Kinds without a case are reported and count as equal.
        Report("type_less", "unexpected type");
        return false;
    }
}

bool PaTypeLess::operator()(const PaType* a, const PaType* b) const {
    // A null view is passed on as a null type, which type_less puts first.
    return type_less(a ? a->IlType() : nullptr, b ? b->IlType() : nullptr, mode);
}

bool PaTypeLessNullFirst(const PaType* a, const PaType* b) {
    if (!a || !b)
        return !a && b;
    return type_less(a->IlType(), b->IlType(), 0);
}

// ---------------------------------------------------------------------------
// Other IL entries for the back end and the output writers

const char* PaAttributeName(unsigned n) {
    int id = PaKeywordIdOfNumber(PaKeywordTable::kTypeAttribute, true, n);
    return id < 0 ? nullptr : PaKeywordText(PaKeywordTable::kTypeAttribute, unsigned(id));
}

const char* PaExtendedAttributeName(unsigned n) {
    // The same shift by 4 as in HasExtendedAttribute, so the name and the test refer to the same
    // attribute.
    int id = PaKeywordIdOfNumber(PaKeywordTable::kTypeAttribute, false, n + 4);
    return id < 0 ? nullptr : PaKeywordText(PaKeywordTable::kTypeAttribute, unsigned(id));
}

const char* PaMemoryAttributeName(unsigned memory) {
    return PaKeywordText(PaKeywordTable::kMemory, memory);
}

bool PaMemoryAttributesCompatible(unsigned m1, unsigned m2) {
    if (m1 == m2)
        return true;
    try {
        PaTypeToOther& registry = PaTypeToOther::Instance();
        // Asks about one direction only, from a pointer into m1 to a pointer into m2. A Failure
        // from the target counts as not compatible.
        return PaQor::TargetControl().PointerConverts(registry.PointerParstOfMemory(m1),
                                                      registry.PointerParstOfMemory(m2));
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

PaIntegerType* PaBoolIntegerType() {
    // Gives the plain integer type that the target uses for bool, whereas PaBoolType gives the
    // bool type itself.
    PaType* view = PaTypeOf(get_integer_type(an_integer_kind(targ_bool_int_kind)));
    return view ? view->AsInteger() : nullptr;
}

unsigned PaDefaultFunctionMemoryAttribute() {
    static bool computed = false;
    static unsigned memory = 255;
    if (!computed) {
        // Set before the work starts, so a call made while the types are being built returns 255
        // instead of starting again.
        computed = true;
        // A routine returning int is made just to see which memory the front end gives to the
        // target of a function pointer. The answer is kept for later calls.
        a_type* routine = alloc_type(tk_routine);
        routine->variant.routine.return_type = get_integer_type(ik_int);
        a_type* pointer = f_make_pointer_type(routine, TRUE, 0);
        if (pointer) {
            PaType* target = PaTypeOf(pointer)->ReferencedType();
            memory = target ? target->MemoryAttribute() : 255;
        }
    }
    return memory;
}

int PaEntityAccess(const a_source_corresp* entity) {
    // The access of a class member (the first flag byte holds its linkage).
    switch (entity->flags3 & scf3_access) {
    case 1:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

void* PaEntityParentScope(const a_source_corresp* entity) {
    // The flag tells which kind of parent is stored: class members have a class there, other
    // entities a namespace. PaEntityMemberClass makes the opposite test, so at most one of the two
    // gives a parent.
    if (entity->flags2 & scf2_class_member)
        return nullptr;
    return entity->parent.namespace_entry;
}

PaStructureType* PaEntityMemberClass(const a_source_corresp* entity) {
    if (!(entity->flags2 & scf2_class_member))
        return nullptr;
    PaType* view = PaTypeOf(entity->parent.class_type);
    return view ? view->AsStructure() : nullptr;
}

SsValue PaConstantValue(a_constant* constant) {
    PaType* type = PaTypeOf(constant->type);
    const SsAbstractType* scalar = type ? type->SsType() : nullptr;
    SsValue value(scalar);
    // The value goes through decimal text, so that SsValue does the conversion for its scalar
    // type. A constant that is no integer gives a value of the right type with nothing set.
    if (scalar && constant->kind == ck_integer)
        value.SetFromText(integer_constant_text(constant).c_str());
    return value;
}

PaSymbol* PaConstantAddressedSymbol(a_constant* constant) {
    if (!constant || constant->kind != ck_address)
        return nullptr;
    // Only addresses based on a routine or a variable have a symbol here; other bases give null.
    switch (constant->variant.address.kind) {
    case abk_routine:
        return PaSymbolOfRoutine(constant->variant.address.routine);
    case abk_variable:
        return PaSymbolOfVariable(constant->variant.address.variable);
    default:
        return nullptr;
    }
}

PaSymbol* PaConstantAddressedSymbolOfPointer(a_constant* constant) {
    // The type is tested first, so an address constant of reference type gives null here and is
    // answered by the next function.
    return constant && is_pointer_type(constant->type) ? PaConstantAddressedSymbol(constant)
                                                       : nullptr;
}

PaSymbol* PaConstantAddressedSymbolOfReference(a_constant* constant) {
    return constant && is_reference_type(constant->type) ? PaConstantAddressedSymbol(constant)
                                                         : nullptr;
}

PaSymbol* PaTemplateArgSymbol(const a_template_arg* arg) {
    if (arg->kind != tak_template || !arg->variant.templ)
        return nullptr;
    a_symbol* symbol = arg->variant.templ->source_corresp.symbol;
    return symbol ? PaSymbolOfSymbol(symbol) : nullptr;
}

bool PaConstantIsInteger(const a_constant* constant) {
    return constant->kind == ck_integer;
}

PaType* PaTemplateArgType(const a_template_arg* arg) {
    return arg->kind == tak_type ? PaTypeOf(arg->variant.type) : nullptr;
}

bool PaTemplateArgIsNonType(const a_template_arg* arg) {
    return arg->kind == tak_nontype;
}

namespace {

a_class_type_supplement* ClassInfo(const PaType* type) {
    a_type* t = Skip(type->IlType());
    // A type that is no class gives null, which the readers below turn into 0.
    return IsClassKind(t) ? t->variant.class_struct_union.extra_info : nullptr;
}

} // namespace

uintptr_t PaClassInfoWord1(const PaType* type) {
    a_class_type_supplement* info = ClassInfo(type);
    return info ? info->word_1 : 0;
}

uintptr_t PaClassInfoWord2(const PaType* type) {
    a_class_type_supplement* info = ClassInfo(type);
    return info ? info->word_2 : 0;
}

bool PaClassHasInfo1(const PaType* type) {
    return PaClassInfoWord1(type) != 0;
}
bool PaClassHasInfo2(const PaType* type) {
    return PaClassInfoWord2(type) != 0;
}

bool PaClassFlag6(const PaType* type) {
    a_type* t = Skip(type->IlType());
    return IsClassKind(t) && (t->variant.class_struct_union.class_flags1 & 0x40);
}

PaType* PaBasicKindType(int kind) {
    return PaTypeToOther::Instance().BasicKindType(kind);
}

bool PaIsSpecialParst(uint16_t parst) {
    return PaTypeToOther::Instance().IsAggregateParst(parst);
}

void PaForEachBasicScalarType(PaScalarType::BasicTypeVisitor& visitor) {
    // The visitor sees the types in the order in which the registry lists them.
    for (PaScalarType* type : PaTypeToOther::Instance().BasicScalarTypes())
        visitor.Visit(type);
}
