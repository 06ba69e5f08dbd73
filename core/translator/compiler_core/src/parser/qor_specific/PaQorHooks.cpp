// The front end's hooks into the target: memories and pointers, integer
// constants in the target's representation, the target's checks of
// declarations, initializers and calls, removal of unused entities, and the
// qualifier and token helpers that the vendor keywords and pragmas share.

#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "optimizer/SsValue.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaKeywords.h"
#include "parser/PaMisra.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lexical.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstring>

namespace {

constexpr int msg_expected_integer_constant = 661; // Pz661

// Position for the target checks whose hooks are given none: the token being parsed.
DiSourcePosition Here() {
    return ToDiSourcePosition(&curr_token_pos);
}

PaTargetControl& Target() {
    return PaQor::TargetControl();
}

// Null gives the empty set, which lets HasMemory take a null type and answer false.
a_type_qualifier_set OwnQualifiers(a_type* type) {
    return type ? accumulated_type_qualifiers(type, FALSE) : empty_type_qualifier_set;
}

bool HasMemory(a_type* type) {
    return qualifiers_include_any(OwnQualifiers(type), tq_memory_attribute);
}

// Call it only after HasMemory has said yes; without the attribute bit the index does not denote a
// memory.
unsigned MemoryOf(a_type* type) {
    return memory_attribute_index(OwnQualifiers(type));
}

// The memory number sits in bits 8 to 15 beside the attribute bit, so memory 3 adds 0x300. Larger
// numbers are cut to their low byte.
a_type_qualifier_set MemoryQualifier(unsigned memory) {
    return tq_memory_attribute | (a_type_qualifier_set(memory & 0xFF) << 8);
}

// The pointed-to type of a pointer, an array taken as its element type.
a_type* PointeeElement(a_type* pointer) {
    // Each round looks through typedefs again, so an array of a typedef of an array still ends at
    // the innermost element.
    a_type* pointee = type_pointed_to(pointer);
    while (pointee && f_skip_typerefs(pointee)->kind == tk_array)
        pointee = f_skip_typerefs(pointee)->variant.array.element_type;
    return pointee;
}

bool IsClassKind(a_type* type) {
    return type->kind == tk_class || type->kind == tk_struct || type->kind == tk_union;
}

// A class whose objects carry no memory (a class of a template's making).
bool IsMemorylessClass(a_type* type) {
    a_type* t = type ? f_skip_typerefs(type) : nullptr;
    return t && IsClassKind(t) && (t->variant.class_struct_union.class_flags1 & 0x10);
}

// The result code a target leaves in an option word, as the front end keeps
// it: first byte, second byte, then the upper half.
int PackResultCode(uint32_t option) {
    // An option of 0x00DF7A50 becomes 0x507A00DF: 0x50 moves to the top byte, 0x7A below it, and
    // the upper half 0x00DF to the bottom. The unsigned factors keep a first byte of 0x80 or more
    // from overflowing a signed int.
    uint32_t first = option & 0xFF;
    uint32_t second = (option >> 8) & 0xFF;
    return int(first * 0x1000000u + second * 0x10000u + (option >> 16));
}

a_type* IlOf(PaType* type) {
    return type ? type->IlType() : nullptr;
}

// The pointer type a processed pointer to void has (null when the target
// gives none).
a_type* ProcessedVoidPointer(int memory) {
    // Both -1 and 255 mean that no memory is asked for, so the pointee stays plain void. Callers
    // read the memory from the pointee of the result instead of trusting the number they passed,
    // since processing may have supplied one.
    a_type* pointee = get_void_type();
    if (memory >= 0 && memory != 255)
        pointee = f_make_qualified_type(pointee, MemoryQualifier(unsigned(memory)));
    return f_make_pointer_type(pointee, TRUE, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Pointers and memories

a_boolean vyr_pointed_to_memory_compatible(a_type* a, a_type* b) {
    // Arrays are stripped because the memory may sit on the elements and not on the array type
    // itself.
    a_type* pa = PointeeElement(a);
    a_type* pb = PointeeElement(b);
    // A template parameter stands for a type of any memory.
    if (!pa || !pb || is_error_type(pa) || is_error_type(pb) || is_template_param_type(pa) ||
        is_template_param_type(pb))
        return TRUE;
    if (PaQor::HasTargetControl() && !IsMemorylessClass(pa) && !IsMemorylessClass(pb)) {
        // The comparison uses the pointer types, not the pointees. Equal values need no question
        // to the target; otherwise the order matters, as it asks about a converting to b.
        uint16_t parstA = PaTypeOf(a)->Parst();
        uint16_t parstB = PaTypeOf(b)->Parst();
        if (parstA == parstB)
            return TRUE;
        try {
            return Target().PointerConverts(parstA, parstB) ? TRUE : FALSE;
        } catch (const PaTargetControl::Failure&) {
            return FALSE;
        }
    }
    // Without a target, or with a memoryless class, only two stated and different memories clash:
    // 1 against 2 fails, 1 against none passes.
    return !(HasMemory(pa) && HasMemory(pb) && MemoryOf(pa) != MemoryOf(pb));
}

a_type* vyr_composite_pointer_type(a_type* a, a_type* b, a_boolean make_composite, int* code) {
    // Erroneous and template-dependent types are let through with b as the result, so that one
    // mistake does not draw another message. Null is the answer for no common type.
    if (a == b || type_contains_error_type(a) || type_contains_error_type(b) ||
        type_contains_template_param(a) || type_contains_template_param(b))
        return b;
    a_type* pa = type_pointed_to(a);
    a_type* pb = type_pointed_to(b);
    bool functionA = pa && is_routine_type(pa);
    bool functionB = pb && is_routine_type(pb);
    // A pointer to a function and a pointer to data have no common type, whatever the target would
    // say.
    if (functionA != functionB)
        return nullptr;
    if (functionA) {
        PaType* fa = PaTypeOf(pa);
        PaType* fb = PaTypeOf(pb);
        // Function types that differ in any of these four attributes are kept apart before the
        // target is asked.
        if (fa->HasAttribute0() != fb->HasAttribute0() ||
            fa->HasAttribute1() != fb->HasAttribute1() ||
            fa->HasAttribute2() != fb->HasAttribute2() ||
            fa->HasAttribute3() != fb->HasAttribute3())
            return nullptr;
    }
    uint32_t option = 0;
    a_type* result = nullptr;
    try {
        // Composing may produce a type that is neither a nor b. The plain test only gets yes or
        // no, and b stands for yes.
        if (make_composite)
            result = IlOf(Target().CompositePointerType(PaTypeOf(a), PaTypeOf(b), &option));
        else if (Target().TypesCompatible(PaTypeOf(a), PaTypeOf(b), &option))
            result = b;
    } catch (const PaTargetControl::Failure&) {
        result = nullptr;
    }
    // The code is written only for a non-zero option, also when the answer was no or the target
    // threw after setting it. The caller must therefore initialize its own variable.
    if (option != 0 && code)
        *code = PackResultCode(option);
    return result;
}

a_boolean vyr_reinterpret_cast_possible(a_type* a, a_type* b, int* code) {
    // An erroneous type was already found wrong elsewhere, so the cast passes without another
    // question.
    if (type_contains_error_type(a) || type_contains_error_type(b))
        return TRUE;
    uint32_t option = 0;
    a_boolean possible = FALSE;
    try {
        possible = Target().CanReinterpret(PaTypeOf(a), PaTypeOf(b), &option) ? TRUE : FALSE;
    } catch (const PaTargetControl::Failure&) {
        possible = FALSE;
    }
    if (option != 0 && code)
        *code = PackResultCode(option);
    return possible;
}

a_boolean vyr_report_target_message(int code, a_source_position* position) {
    // Takes the packed form that PackResultCode makes. A code without a message family reports
    // nothing, and FALSE tells the caller so.
    MsMessageId id = MsMessageId::FromInt(uint32_t(code));
    if (!id.HasFamily())
        return FALSE;
    DiSourcePosition where = ToDiSourcePosition(position);
    MsConsole::Instance().ReportSymbolType(MsConsole::Warning, id, DiSourceRange(where, where),
                                           nullptr, nullptr);
    return TRUE;
}

namespace {

// The index type of pointers into the memory of the pointer's pointee; the
// default data memory's when the pointee has none.
PaIntegerType* IndexTypeOf(a_type* pointer) {
    a_type* pointee = type_pointed_to(pointer);
    // The memory may sit on an array's elements: ask a pointer to void in it.
    a_type* plain =
        ProcessedVoidPointer(pointee && HasMemory(pointee) ? int(MemoryOf(pointee)) : -1);
    // The memory is read from the processed pointer, so a pointee without one of its own is judged
    // by what processing gave it. If there is still none, the result is null and callers use the
    // front end's standard kinds.
    a_type* processedPointee = plain ? type_pointed_to(plain) : nullptr;
    if (processedPointee && HasMemory(processedPointee))
        return PaTypeOf(plain)->PointerIndexType();
    return nullptr;
}

// Zero stands for an unknown width, which vyr_max_object_size treats as no information.
int WidthOf(PaIntegerType* type) {
    const SsAbstractType* scalar = type ? type->SsType() : nullptr;
    return scalar ? scalar->Width() : 0;
}

} // namespace

a_type* vyr_larger_index_type(a_type* a, a_type* b) {
    if (type_contains_error_type(a) || type_contains_error_type(b))
        return get_error_type();
    PaIntegerType* ia = IndexTypeOf(a);
    PaIntegerType* ib = IndexTypeOf(b);
    // One unknown index type is enough to fall back to ptrdiff_t, since the two widths can then
    // not be compared.
    if (!ia || !ib)
        return get_integer_type(an_integer_kind(targ_ptrdiff_t_int_kind));
    // On equal widths the type of a is kept; with 16 bits for a and 32 for b, the result is b's.
    return WidthOf(ib) > WidthOf(ia) ? ib->IlType() : ia->IlType();
}

a_type* vyr_size_type_of(a_type* type) {
    if (is_error_type(type))
        return type;
    // Expects the pointer type and not the object type; for an object type use
    // vyr_size_int_kind_of, which makes the pointer itself.
    if (!is_pointer_type(type))
        return get_error_type();
    PaIntegerType* index = IndexTypeOf(type);
    PaIntegerType* unsignedIndex = index ? index->UnsignedInteger() : nullptr;
    if (!unsignedIndex)
        return get_integer_type(an_integer_kind(targ_size_t_int_kind));
    return unsignedIndex->IlType();
}

an_integer_kind vyr_size_int_kind_of(a_type* type) {
    a_type* pointer = type ? f_make_pointer_type(type, TRUE, 0) : nullptr;
    a_type* size = pointer ? vyr_size_type_of(pointer) : nullptr;
    // The error type and a missing type both end here, so the caller gets a usable integer kind in
    // any case.
    if (!size || f_skip_typerefs(size)->kind != tk_integer)
        return an_integer_kind(targ_size_t_int_kind);
    return f_skip_typerefs(size)->variant.integer.int_kind;
}

uint64_t vyr_max_object_size(a_type* type) {
    // Every case without a known index width answers with the 32-bit limit instead of failing.
    if (!type || is_error_type(type))
        return 0xFFFFFFFFu;
    a_type* pointer = ProcessedVoidPointer(HasMemory(type) ? int(MemoryOf(type)) : -1);
    a_type* pointee = pointer ? type_pointed_to(pointer) : nullptr;
    if (!pointee || !HasMemory(pointee))
        return 0xFFFFFFFFu;
    int width = WidthOf(PaTypeOf(pointer)->PointerIndexType());
    if (width <= 0 || width > 64)
        return 0xFFFFFFFFu;
    // A memory in this set gives up one bit of its index width: a 16-bit index then allows 0x7FFF
    // bytes instead of 0xFFFF.
    int flagged =
        PaTypeToOther::Instance().IsInMemoryAttributeSet(uint16_t(MemoryOf(pointee))) ? 1 : 0;
    int bits = width - flagged;
    // Shifting a 64-bit value by 64 is undefined, so the full width is answered separately.
    return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

int vyr_default_pointer_memory_attribute() {
    return target_default_pointer_memory_attribute;
}

void vyr_compute_default_pointer_memory_attribute() {
    // Asks for a pointer to void without naming a memory and records what processing put there, or
    // 255 for none. It must run before the stored value is used, as vyr_memory_for_new_expression
    // does for classes without a memory.
    a_type* pointer = ProcessedVoidPointer(-1);
    a_type* pointee = pointer ? type_pointed_to(pointer) : nullptr;
    target_default_pointer_memory_attribute =
        pointee && HasMemory(pointee) ? int(MemoryOf(pointee)) : 255;
}

a_boolean vyr_new_delete_memory_attribute(a_type* type, uint8_t* memory) {
    // On FALSE the output is left untouched, so callers that read it regardless must preset it.
    if (!HasMemory(type))
        return FALSE;
    *memory = uint8_t(MemoryOf(type));
    return TRUE;
}

// A class declared in a memory ("class __data8 C") keeps the memory in the
// qualifier set of its class supplement.
a_boolean vyr_class_memory_attribute(a_type* class_type, uint8_t* memory) {
    a_type_qualifier_set set = class_memory_qualifiers(class_type);
    if (!qualifiers_include_any(set, tq_memory_attribute))
        return FALSE;
    *memory = uint8_t(memory_attribute_index(set));
    return TRUE;
}

int vyr_memory_for_new_expression(a_type* class_type) {
    uint8_t memory = 255;
    // The class's own memory comes first; otherwise the default pointer memory holds.
    if (!vyr_class_memory_attribute(class_type, &memory))
        return vyr_default_pointer_memory_attribute();
    a_type* pointer = ProcessedVoidPointer(memory);
    a_type* pointee = pointer ? type_pointed_to(pointer) : nullptr;
    // Processing may leave another memory on the pointee than the one asked for, and that one
    // counts; the declared memory is used only if none is left.
    return pointee && HasMemory(pointee) ? int(MemoryOf(pointee)) : int(memory);
}

a_boolean vyr_class_uses_default_new(a_routine* routine) {
    if (routine == nullptr || routine->type == nullptr || is_error_type(routine->type))
        return TRUE;
    try {
        // The answer is turned around: a yes from the target means that the default new is not
        // used. A failure counts as the default case.
        return Target().CallQuery(PaAllSymbolsQor::Instance().Routine(routine), 0) ? FALSE : TRUE;
    } catch (const PaTargetControl::Failure&) {
        return TRUE;
    }
}

int vyr_heap_memory_attribute(int index) {
    return index >= 0 && index < target_heap_memory_count ? target_heap_memory_attributes[index]
                                                          : 255;
}

int vyr_pointer_data_memory_attribute(int index) {
    // The visible data memories that a pointer to data can point into.
    int seen = 0;
    for (int i = 0; i < target_data_memory_count; ++i) {
        int memory = target_data_memory_attributes[i];
        a_type* pointer = ProcessedVoidPointer(memory);
        a_type* pointee = pointer ? type_pointed_to(pointer) : nullptr;
        // Memories that no processed pointer can carry do not count towards the index. If the
        // first table entry is such a memory, index 0 yields the second, and an index past the
        // last usable one yields 255.
        if (!pointee || !HasMemory(pointee))
            continue;
        if (seen++ == index)
            return memory;
    }
    return 255;
}

a_boolean vyr_dynamic_memory_allowed(int memory) {
    // The sign is tested before narrowing, because -1 would otherwise become memory 65535.
    return memory >= 0 && PaTypeToOther::Instance().PointerFirstFlag(uint16_t(memory));
}

a_boolean vyr_is_void_pointer(a_type* type) {
    if (!is_pointer_type(type))
        return FALSE;
    a_type* pointee = type_pointed_to(type);
    // The memory is taken out before the test, so void in any memory qualifies while const void or
    // volatile void does not.
    a_type_qualifier_set q = remove_type_qualifiers(OwnQualifiers(pointee), tq_memory_attribute);
    return f_skip_typerefs(pointee)->kind == tk_void && qualifiers_are_empty(q);
}

a_boolean vyr_is_void_pointer_in_memory(a_type* type, int memory) {
    if (!vyr_is_void_pointer(type))
        return FALSE;
    a_type* pointee = type_pointed_to(type);
    // The pointee has to name the memory itself; a plain void pointer does not match even the
    // default memory.
    return HasMemory(pointee) && int(MemoryOf(pointee)) == memory;
}

a_type* vyr_void_pointer_type() {
    return make_pointer_type(get_void_type());
}

a_type* vyr_void_pointer_type_in_memory(int memory) {
    return make_pointer_type(vyr_type_in_memory(get_void_type(), memory));
}

a_type* vyr_index_pointer_type_in_memory(int memory) {
    a_type* size = get_integer_type(an_integer_kind(targ_size_t_int_kind));
    return make_pointer_type(vyr_type_in_memory(size, memory));
}

a_type* vyr_type_in_memory(a_type* type, int memory) {
    // The number is not range checked and only its low byte is used, so -1 would turn into memory
    // 255.
    return make_qualified_type(type, MemoryQualifier(unsigned(memory)));
}

uint16_t vyr_size_type_record(a_type* type, uint8_t* byte) {
    if (!HasMemory(type)) {
        *byte = 1;
        return 1;
    }
    PaTypeToOther::PointerProperties p =
        PaTypeToOther::Instance().Properties(uint16_t(MemoryOf(type)));
    *byte = uint8_t(p.second);
    // A zero first property is raised to 1, the same value a type without a memory gets.
    return p.first ? p.first : 1;
}

a_type* vyr_pointer_promotion(a_type* pointer) {
    a_type* pointee = type_pointed_to(pointer);
    if (!pointee || is_template_param_type(pointee))
        return pointer;
    PaScalarType* promoted = PaTypeOf(pointer)->PromotedType();
    // When the target has no promoted type, the pointer is returned as it came, never null in its
    // place.
    return promoted ? promoted->IlType() : pointer;
}

a_type* vyr_pointed_to_class_memory(a_type* type, a_boolean* no_memory) {
    a_type* element = type;
    while (element && f_skip_typerefs(element)->kind == tk_array)
        element = f_skip_typerefs(element)->variant.array.element_type;
    if (!element || !IsClassKind(f_skip_typerefs(element)))
        return type;
    // The output is only ever set to TRUE here, so the caller must initialize it to FALSE.
    if (IsMemorylessClass(element)) {
        *no_memory = TRUE;
        return type;
    }
    uint8_t memory = 255;
    // The memory is found on the element class but goes onto the whole type, so for an array the
    // array type itself is qualified.
    if (vyr_class_memory_attribute(f_skip_typerefs(element), &memory))
        return f_make_qualified_type(type, MemoryQualifier(memory));
    return type;
}

PaType* vyr_check_pointer_type(a_type* type) {
    return Target().OkToPointTo(PaTypeOf(type), Here());
}

// ---------------------------------------------------------------------------
// Integer constants

void vyr_retype_integer_constant(a_constant* constant, a_type* type) {
    // Only the value is rewritten; constant->type keeps the old type, which the conversion reads
    // as its source. Equal types need no work, and erroneous ones are left alone.
    if (constant->kind != ck_integer || !type || !constant->type || constant->type == type ||
        type_contains_error_type(type) || type_contains_error_type(constant->type))
        return;
    uint64_t bits = constant->variant.integer_value;
    int width = 0;
    bool isSigned = false;
    if (PaQor::HasTargetControl()) {
        const SsAbstractType* from = PaTypeOf(constant->type)->SsType();
        const SsAbstractType* to = PaTypeOf(type)->SsType();
        if (!from || !to)
            return;
        // The value travels as two 32-bit words, low word first, and is put together again in the
        // same order.
        SsValue value = SsValue::FromInt64(from, uint32_t(bits), uint32_t(bits >> 32));
        SsValue converted = value.ConvertTo(to);
        bits = uint64_t(converted.ToWord(0)) | (uint64_t(converted.ToWord(1)) << 32);
        width = to->Width();
        isSigned = to->IsSigned();
    } else {
        // Without a target description the front end's own sizes hold.
        a_type* target = f_skip_typerefs(type);
        if (target->kind == tk_integer) {
            uint64_t size = 0;
            uint8_t alignment = 0;
            get_integer_size_and_alignment(target->variant.integer.int_kind, &size, &alignment);
            width = int(size * uint64_t(targ_char_bit));
            isSigned = int_kind_is_signed[target->variant.integer.int_kind] != 0;
        } else if (target->kind == tk_pointer) {
            width = int((target->size != 0 ? target->size : targ_sizeof_pointer) *
                        uint64_t(targ_char_bit));
        } else {
            return;
        }
    }
    // The front end keeps every integer constant in 64 bits, extended as
    // its type's signedness says.
    if (width > 0 && width < 64) {
        // With a width of 8, 0x1FF is cut to 0xFF. A signed type then gets all upper bits set,
        // which is -1, and an unsigned one keeps 255. Width 64 is excluded because it needs no
        // change and the shift would be undefined.
        bits &= (uint64_t(1) << width) - 1;
        if (isSigned && ((bits >> (width - 1)) & 1))
            bits |= ~uint64_t(0) << width;
    }
    constant->variant.integer_value = bits;
}

// ---------------------------------------------------------------------------
// Declarations

a_source_position vyr_declaration_position(a_source_corresp* entity) {
    // A seq of zero means that no position was recorded. The identifier's own position is
    // preferred, then the entity's, and the current token serves as last resort.
    if (entity && entity->decl_position && entity->decl_position->identifier_range.start.seq != 0)
        return entity->decl_position->identifier_range.start;
    if (entity && entity->position.seq != 0)
        return entity->position;
    return curr_token_pos;
}

void vyr_finish_data_alignment(PaVariableSymbolQor* symbol) {
    // An alignment written in the source is final, and a mere declaration of an object defined
    // elsewhere is not aligned here.
    if (symbol->HasExplicitAlignment() || (!symbol->IsDefined() && !symbol->IsStatic()))
        return;
    a_type* type = symbol->Type() ? symbol->Type()->IlType() : nullptr;
    if (!type || is_incomplete_type(type))
        return;
    unsigned alignment = 1;
    try {
        alignment = Target().RequiredAlignment(symbol);
    } catch (const PaTargetControl::Failure&) {
        return;
    }
    // The target can only raise the alignment: required 4 over a type's 2 gives 4, while required
    // 1 changes nothing.
    if (alignment > symbol->Type()->Alignment())
        symbol->SetAlignment(alignment);
}

void vyr_finish_variable_alignment(a_variable* variable) {
    vyr_finish_data_alignment(PaAllSymbolsQor::Instance().Variable(variable));
}

a_boolean vyr_check_variable_declaration(a_variable* variable, a_boolean initialized) {
    a_type* type = variable->type;
    // No target check is possible on these types, and TRUE keeps the caller from treating them as
    // a new error.
    if (!type || is_error_type(type) || is_template_param_type(type))
        return TRUE;
    a_type* skipped = f_skip_typerefs(type);
    // The class is completed before its memory is looked up and before the target judges the
    // variable.
    if (IsClassKind(skipped) && is_incomplete_type(skipped))
        f_instantiate_template_class(skipped);
    PaVariableSymbolQor* symbol = PaAllSymbolsQor::Instance().Variable(variable);
    // The initializer wins over the no-init attribute: the warning is given and the attribute is
    // dropped.
    if (symbol->HasAttributeNoInit() && initialized) {
        warning(pa_message(34));
        symbol->ClearAttributeNoInit();
    }
    // A static object without a memory of its own takes the one its class was declared in. For
    // arrays the class is looked up behind all dimensions, and the whole array type is qualified.
    if (symbol->IsStaticStorage() && !HasMemory(type)) {
        a_type* element = type;
        while (f_skip_typerefs(element)->kind == tk_array)
            element = f_skip_typerefs(element)->variant.array.element_type;
        uint8_t memory = 255;
        if (IsClassKind(f_skip_typerefs(element)) &&
            vyr_class_memory_attribute(f_skip_typerefs(element), &memory))
            symbol->SetType(PaTypeOf(f_make_qualified_type(type, MemoryQualifier(memory))));
    }
    bool ok = true;
    // This error is final for the variable, and the target is not asked about it any more.
    if (!targ_located_constants_allowed && symbol->HasAbsoluteAddress() && symbol->IsReadOnly()) {
        error(pa_message(90));
        ok = false;
    } else {
        // The owner is null for declarations at file scope.
        a_routine* routine =
            innermost_function_scope ? innermost_function_scope->assoc.assoc_routine : nullptr;
        PaFunctionSymbol* owner = routine ? PaAllSymbolsQor::Instance().Routine(routine) : nullptr;
        a_source_position where = vyr_declaration_position(&variable->source_corresp);
        try {
            // A plain no gets the general message here, while a failure rejects the variable
            // without adding one.
            ok = Target().CheckDataDeclaration(owner, variable->value_1 & 0x01, symbol,
                                               initialized != FALSE, ToDiSourcePosition(&where));
            if (!ok)
                error(pa_message(4));
        } catch (const PaTargetControl::Failure&) {
            ok = false;
        }
    }
    // The alignment is settled only for an accepted variable. A rejected one gets the error type,
    // at which later hooks such as vyr_variable_may_be_removed return early.
    if (ok)
        vyr_finish_data_alignment(symbol);
    else
        variable->type = get_error_type();
    return ok ? TRUE : FALSE;
}

void vyr_check_declaration_for_target(a_routine* routine) {
    if (!routine->type || is_error_type(routine->type))
        return;
    MsConsole::Instance().CheckStopRequest();
    PaFunctionSymbolQor* symbol = PaAllSymbolsQor::Instance().Routine(routine);
    a_source_position where = vyr_declaration_position(&routine->source_corresp);
    bool ok = false;
    try {
        // A no is only reported: unlike a rejected variable, the routine keeps its type. A failure
        // returns without the general message.
        ok = Target().CheckRoutineDeclaration(symbol, ToDiSourcePosition(&where));
    } catch (const PaTargetControl::Failure&) {
        return;
    }
    if (!ok)
        error(pa_message(4));
}

namespace {

void CheckInitializer(PaVariableSymbolQor* symbol, a_constant* constant, a_boolean mark) {
    // The mark is set before the target is asked, so the target sees it, and it stays when the
    // initializer is refused.
    if (mark)
        symbol->SetMarked(true);
    bool ok = false;
    try {
        ok = Target().CheckInitializer(symbol, Here());
        if (!ok)
            error(pa_message(5));
    } catch (const PaTargetControl::Failure&) {
        ok = false;
    }
    // Turning a refused initializer into an error constant keeps its value from being used
    // further.
    if (ok)
        vyr_finish_data_alignment(symbol);
    else
        make_error_constant(constant);
}

} // namespace

void vyr_check_initializer_for_target(a_constant* constant, a_boolean mark) {
    if (!constant->type || type_contains_error_type(constant->type))
        return;
    CheckInitializer(PaAllSymbolsQor::Instance().Constant(constant), constant, mark);
}

void vyr_check_constant_initializer(a_constant* constant, a_boolean mark) {
    if (!constant->type || type_contains_error_type(constant->type))
        return;
    // This symbol lives on the stack for the one check, so nothing may hold on to its address
    // after the return.
    PaVariableSymbolQor symbol(nullptr, constant);
    CheckInitializer(&symbol, constant, mark);
}

// The vendor attributes by keyword id: on which side they mean something,
// and their names.
a_boolean vyr_type_attribute_allowed_on_data(int id) {
    // Negative ids are refused before the conversion to unsigned, where -1 would become a huge
    // table index. The three predicates below do the same.
    return id >= 0 && PaKeywordValidOnSide(PaKeywordTable::kTypeAttribute, true, unsigned(id));
}

a_boolean vyr_type_attribute_allowed_on_function(int id) {
    return id >= 0 && PaKeywordValidOnSide(PaKeywordTable::kTypeAttribute, false, unsigned(id));
}

a_boolean vyr_object_attribute_allowed_on_data(int id) {
    return id >= 0 && PaKeywordValidOnSide(PaKeywordTable::kObjectAttribute, true, unsigned(id));
}

a_boolean vyr_object_attribute_allowed_on_function(int id) {
    return id >= 0 && PaKeywordValidOnSide(PaKeywordTable::kObjectAttribute, false, unsigned(id));
}

const char* vyr_type_attribute_name(int id) {
    const char* name =
        id >= 0 ? PaKeywordText(PaKeywordTable::kTypeAttribute, unsigned(id)) : nullptr;
    // An unknown id gives an empty string and never null, so the result can go straight into a
    // message.
    return name ? name : "";
}

const char* vyr_object_attribute_name(int id) {
    const char* name =
        id >= 0 ? PaKeywordText(PaKeywordTable::kObjectAttribute, unsigned(id)) : nullptr;
    return name ? name : "";
}

a_boolean vyr_variable_exempt_from_init_check(const uint32_t* object_attributes) {
    return PaObjectAttributesHoldNoInit(object_attributes) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Calls and removal

a_boolean vyr_check_call_for_target(a_routine* routine, a_type* function_type,
                                    a_source_position* position, a_routine* callee) {
    // Calls with an erroneous type anywhere pass silently, since the mistake belongs to the
    // declaration. The caller routine may be null.
    if ((routine && type_contains_error_type(routine->type)) ||
        (callee && type_contains_error_type(callee->type)) || !function_type ||
        type_contains_error_type(function_type))
        return TRUE;
    PaFunctionSymbol* caller = routine ? PaAllSymbolsQor::Instance().Routine(routine) : nullptr;
    PaType* type = PaTypeOf(function_type);
    PaType* function = type->AsFunction();
    DiSourcePosition where = ToDiSourcePosition(position);
    try {
        if (callee)
            return Target().CheckCallWithCallee(caller, function, where,
                                                PaAllSymbolsQor::Instance().Routine(callee))
                       ? TRUE
                       : FALSE;
        return Target().CheckCall(caller, function, where) ? TRUE : FALSE;
    } catch (const PaTargetControl::Failure&) {
        // A failure lets the call stand, in contrast to the declaration check of variables, where
        // it rejects.
        return TRUE;
    }
}

a_boolean vyr_routine_may_be_removed(a_routine* routine) {
    // Entities without a usable type, and routines with this flag, count as removable without
    // their symbol being asked.
    if (!routine->type || is_error_type(routine->type) || (routine->flags1 & 0x80))
        return TRUE;
    return PaAllSymbolsQor::Instance().Routine(routine)->MayBeRemoved() ? TRUE : FALSE;
}

a_boolean vyr_variable_may_be_removed(a_variable* variable) {
    if (!variable->type || is_error_type(variable->type))
        return TRUE;
    return PaAllSymbolsQor::Instance().Variable(variable)->MayBeRemoved() ? TRUE : FALSE;
}

a_boolean vyr_routine_has_attribute2(a_routine* routine) {
    return PaAllSymbolsQor::Instance().Routine(routine)->HasAttribute2() ? TRUE : FALSE;
}

a_boolean vyr_routine_never_returns(a_routine* routine) {
    // The null and type tests must stay in front, because vyr_routine_has_attribute2 dereferences
    // the routine's symbol without any.
    return routine && routine->type && !is_error_type(routine->type) &&
           vyr_routine_has_attribute2(routine);
}

a_boolean vyr_vector_lists_equal(const a_vector_list* a, const a_vector_list* b) {
    // A null list counts as an empty one, so two missing lists are equal.
    uint32_t countA = a ? a->count : 0;
    uint32_t countB = b ? b->count : 0;
    if (countA != countB)
        return FALSE;
    for (uint32_t i = 0; i < countA; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < countB && !found; ++j)
            found = a->pairs[i][0] == b->pairs[j][0] && a->pairs[i][1] == b->pairs[j][1];
        if (!found)
            return FALSE;
    }
    return TRUE;
}

a_boolean vyr_target_feature_with_void(int memory) {
    // The sign test comes first because the memory number is narrowed to 16 bits.
    if (memory < 0 || PaTypeToOther::Instance().PointerParstOfMemory(uint16_t(memory)) == 0)
        return FALSE;
    // This is only a probe, so the console mode has to be in place before the target is asked and
    // lasts until the function returns.
    MsConsoleModeScope mode(3);
    try {
        return Target().ApplyMemory(PaType::VoidType(), unsigned(memory), DiSourcePosition::sNone)
                   ? TRUE
                   : FALSE;
    } catch (const PaTargetControl::Failure&) {
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// Qualifiers and tokens of the vendor keywords and pragmas

a_type_qualifier_set vyr_merge_qualifiers(a_type_qualifier_set a, a_type_qualifier_set b,
                                          a_boolean check) {
    // Repeated qualifiers only draw warnings; the sets are merged either way. Without check, the
    // merge is silent.
    if (check) {
        if ((a & b & (tq_const | tq_volatile | tq_restrict)) != 0)
            warning(pa_message(24));
        if ((a & b & tq_memory_attribute) != 0)
            warning(pa_message(11));
    }
    return merge_type_qualifiers(a, b);
}

namespace {

// The keyword symbol behind the current token (null when it is none).
a_symbol* CurrentKeywordSymbol() {
    symbol_header* header = curr_identifier_locator.header;
    if (!header)
        return nullptr;
    // One name can have several active symbols, so both the kind and the token code must match.
    for (a_symbol* symbol = header->active; symbol; symbol = symbol->next) {
        if (symbol->kind == sk_keyword &&
            symbol->variant.keyword.token_code == uint32_t(curr_token))
            return symbol;
    }
    return nullptr;
}

} // namespace

a_boolean vyr_apply_memory_keyword(a_type_qualifier_set* set) {
    a_symbol* keyword = CurrentKeywordSymbol();
    if (!keyword)
        return FALSE;
    auto& kw = keyword->variant.keyword;
    if (kw.flags & kwf_unavailable) {
        // For an unavailable keyword word_2 holds the address of a text with the reason, or null;
        // the set is left unchanged.
        const char* why = reinterpret_cast<const char*>(kw.word_2);
        diag_at_str2(es_discretionary_error, pa_message(43), &curr_token_pos, keyword->header->text,
                     why ? why : "");
        return FALSE;
    }
    // After the warning the later keyword replaces the earlier one. The old number must be cleared
    // first, as memory 1 combined with memory 2 would otherwise read as memory 3.
    if (qualifiers_include_any(*set, tq_memory_attribute))
        warning(pa_message(11));
    *set = (*set & ~(a_type_qualifier_set(0xFF) << 8)) | MemoryQualifier(unsigned(kw.word_1));
    return TRUE;
}

int vyr_memory_keyword_number(const char* name) {
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    // The name need not be the current token; -1 says that it is unknown or no memory keyword.
    for (a_symbol* symbol = header ? header->active : nullptr; symbol; symbol = symbol->next) {
        if (symbol->kind == sk_keyword &&
            symbol->variant.keyword.token_code == tok_vyr_memory_attribute)
            return int(symbol->variant.keyword.word_1);
    }
    return -1;
}

a_boolean vyr_token_is(const char* word) {
    // A word that the lexer turned into a keyword token does not match, whatever its spelling.
    if (curr_token != tok_identifier || !curr_identifier_locator.header)
        return FALSE;
    const symbol_header* header = curr_identifier_locator.header;
    // Equal length rules out mere prefixes and keeps memcmp within both texts.
    return header->length == std::strlen(word) &&
           std::memcmp(header->text, word, header->length) == 0;
}

a_boolean vyr_token_is_one_of(const char* first, int* which, const char* second) {
    // The output is 1 for the first word and 0 for the second; if neither matches it is not
    // written.
    if (vyr_token_is(first)) {
        *which = 1;
        return TRUE;
    }
    if (vyr_token_is(second)) {
        *which = 0;
        return TRUE;
    }
    return FALSE;
}

a_boolean vyr_bad_memory_pragma() {
    warning(pa_message(16));
    return FALSE;
}

a_boolean vyr_scan_unsigned_constant(uint64_t* value) {
    a_constant constant;
    clear_constant(&constant, ck_error);
    // Saved before scanning, which moves the current token on; the errors below should point at
    // the start of the expression.
    a_source_position where = curr_token_pos;
    scan_pragma_constant_expression(&constant, FALSE, msg_expected_integer_constant);
    if (constant.kind == ck_error)
        return FALSE;
    if (constant.kind != ck_integer) {
        error_at(msg_expected_integer_constant, &where);
        return FALSE;
    }
    // Only signed types can be negative. An unsigned constant with its top bit set, such as
    // 0xFFFFFFFFFFFFFFFF, is accepted as a large value.
    if (constant.type && is_signed_integer_type(constant.type) &&
        int64_t(constant.variant.integer_value) < 0) {
        error_at(pa_message(62), &where);
        return FALSE;
    }
    *value = constant.variant.integer_value;
    return TRUE;
}

a_boolean vyr_is_power_of_two(uint64_t value) {
    // Subtracting one flips the lowest set bit and those below: 8 & 7 is 0, while 12 & 11 leaves
    // 8. Zero would pass that test and is excluded on its own.
    return value != 0 && (value & (value - 1)) == 0;
}

a_attribute_set_record vyr_attribute_set_union(uint64_t a, uint64_t b) {
    a_attribute_set_record record{};
    uint64_t both = a | b;
    // The low half goes into words[0], so attribute 33 ends up as bit 1 of words[1].
    record.words[0] = uint32_t(both);
    record.words[1] = uint32_t(both >> 32);
    return record;
}

a_boolean vyr_attribute_set_all(uint64_t set, a_boolean (*predicate)(int)) {
    // The predicate gets the bit's number, not its mask, so hooks like
    // vyr_type_attribute_allowed_on_data can be passed directly. An empty set gives TRUE.
    for (int n = 0; n < 64; ++n) {
        if (((set >> n) & 1) && !predicate(n))
            return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// MISRA C rules 13 and 14 on the basic types of declarations

void vyr_misra_basic_type_check(a_type* type, a_source_position* position, a_boolean char_only) {
    for (a_type* t = type; t;) {
        if (t->kind == tk_typeref) {
            // A named typedef ends the check, because the declaration then does not use the basic
            // type directly. Unnamed typerefs are looked through.
            if (t->source_corresp.name != nullptr)
                return;
            t = t->variant.typeref.type;
            continue;
        }
        if (t->kind != tk_integer && t->kind != tk_float)
            return;
        // Enumerations are represented as integers here, but they are not basic types in the sense
        // of the rules.
        if (t->kind == tk_integer && (t->variant.integer.int_flags & itf_enum))
            return;
        // With both rules enabled and char_only off, a plain char draws both messages and an int
        // only the one for rule 13.
        if (t->kind == tk_integer && t->variant.integer.int_kind == ik_char &&
            misra_rule_enabled(14))
            diag_at(es_discretionary_error, pm_message(12), position);
        if (!char_only && misra_rule_enabled(13))
            diag_at(es_discretionary_error, pm_message(11), position);
        return;
    }
}

void vyr_check_type_attributes(a_type* type, a_source_position* position, a_boolean is_typedef) {
    // A typedef is the place where a basic type may be named, so only the plain char rule is
    // applied to it.
    vyr_misra_basic_type_check(type, position, is_typedef);
}

void vyr_check_parameter_type(a_type* type, a_source_position* position) {
    vyr_check_type_attributes(type, position, FALSE);
}
