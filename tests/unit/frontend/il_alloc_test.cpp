/*
 * Exercises the allocators for intermediate-language entries: the tests allocate entries and check
 * the region they land in, the prefix and flags stored in front of them, and the starting values
 * of their fields. The allocators are steered by global state (current region, file-scope region,
 * primary-unit flag, lowering flag, dialect), so a test sets that state first and allocates
 * afterwards. A change of is_primary_translation_unit is followed here by
 * switch_il_header_layout(), which brings the entry prefix size into line with the flag. Kind
 * setters are tested by filling an entry with non-zero values, changing its kind and looking at
 * what was cleared and what survived. Kinds out of range are expected to end in an internal error.
 */
#include "console/MsConsole.h"
#include "frontend/il_test_support.h"

#include <vector>

namespace {

using IlAllocTest = IlTest;

// A non-null pattern for pointer fields, so that a copied value can be told from a cleared one. It
// is stored as a plain value and must not be dereferenced. Where uintptr_t has 32 bits the cast
// keeps the low half, which is still non-zero.
const void* const kDirty = reinterpret_cast<const void*>(uintptr_t(0xA5A5A5A5A5A5A5A5ull));

// ---------------------------------------------------------------------------
// Prefix

TEST_F(IlAllocTest, PrefixLayouts) {
    // A prefix that is a multiple of 8 keeps the entry behind it on an 8-byte boundary whenever
    // the block's fill pointer was on one.
    EXPECT_EQ(il_short_prefix_size % 8, 0u);
    EXPECT_EQ(il_full_prefix_size % 8, 0u);
    EXPECT_EQ(il_region_prefix_size, 8u);
    EXPECT_LT(il_short_prefix_size, il_full_prefix_size);
    // At this point the first unit is current, so entries get the short prefix. The check has to
    // come before the switch below, which changes this global.
    EXPECT_EQ(il_entry_prefix_size, il_short_prefix_size);
    is_primary_translation_unit = FALSE;
    switch_il_header_layout();
    EXPECT_EQ(il_entry_prefix_size, il_full_prefix_size);
}

// Runs the four combinations of unit and lowering state. The rows alternate between first and
// second unit, so the loop also proves that the layout can be switched back and forth between
// allocations.
TEST_F(IlAllocTest, FirstAndSecondUnitFileScopeEntries) {
    struct Case {
        a_boolean primary;
        a_boolean lowering;
        uint8_t flags;
        // Expected distance from the region's fill pointer to the returned entry; the returned
        // address lies just behind the prefix.
        size_t prefix;
    } cases[] = {
        {TRUE, FALSE, ilf_file_scope, il_short_prefix_size},
        {FALSE, FALSE, ilf_file_scope | ilf_secondary_unit, il_full_prefix_size},
        {TRUE, TRUE, ilf_file_scope | ilf_lowered, il_short_prefix_size},
        {FALSE, TRUE, ilf_file_scope | ilf_secondary_unit | ilf_lowered, il_full_prefix_size},
    };
    for (const Case& c : cases) {
        is_primary_translation_unit = c.primary;
        switch_il_header_layout();
        lowering_in_progress = c.lowering;
        // Makes the memory ahead non-zero, so that the zero checks below test the allocator's own
        // clearing and not memory that happened to be zero. The fill pointer is read after this
        // and directly before the allocation, so the difference covers that one allocation.
        DirtyNextBytes(file_scope_region, 64);
        char* before = region_block_lists[file_scope_region]->fill;
        char* entry = static_cast<char*>(alloc_il_entry(24));
        // The subtraction makes sense only while the entry fits into the block at the head of the
        // region's list; an entry placed in a new block would have no meaningful distance to the
        // old fill pointer.
        EXPECT_EQ(size_t(entry - before), c.prefix);
        EXPECT_EQ(il_entry_flags(entry), c.flags);
        EXPECT_EQ(il_entry_orphan_link(entry), nullptr);
        // The correspondence link is looked at only when the second unit's longer prefix is in
        // use.
        if (!c.primary) {
            EXPECT_EQ(il_entry_corresp_link(entry), nullptr);
        }
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(entry[i], 0) << "new entries start cleared";
    }
}

TEST_F(IlAllocTest, FunctionRegionEntries) {
    // Switching to a function region right after file-scope allocations.
    alloc_il_entry(8);
    // The returned region is also the current one from here on, so
    // alloc_il_entry_in_current_region allocates in it, with the region prefix instead of the
    // entry prefix used for file scope.
    a_memory_region fn = EnterFunctionRegion();
    DirtyNextBytes(fn, 64);
    char* before = region_block_lists[fn]->fill;
    char* entry = static_cast<char*>(alloc_il_entry_in_current_region(16));
    EXPECT_EQ(size_t(entry - before), il_region_prefix_size);
    // Zero means no file-scope, secondary-unit or lowered bit: this is the first unit, outside
    // lowering, in a region that is not the file scope.
    EXPECT_EQ(il_entry_flags(entry), 0);
    EXPECT_TRUE(InRegion(fn, entry));

    is_primary_translation_unit = FALSE;
    switch_il_header_layout();
    lowering_in_progress = TRUE;
    entry = static_cast<char*>(alloc_il_entry_in_current_region(16));
    // The unit and lowering bits follow the global state in a function region too; what is absent
    // compared with the file-scope case below is ilf_file_scope.
    EXPECT_EQ(il_entry_flags(entry), ilf_secondary_unit | ilf_lowered);

    // In the file-scope region the current-region allocator is alloc_il_entry.
    set_current_region(file_scope_region);
    entry = static_cast<char*>(alloc_il_entry_in_current_region(16));
    EXPECT_EQ(il_entry_flags(entry), ilf_file_scope | ilf_secondary_unit | ilf_lowered);
}

TEST_F(IlAllocTest, LoweredEntriesAlwaysGoToRegionOneWithTheShortPrefix) {
    is_primary_translation_unit = FALSE;
    switch_il_header_layout();
    // Moves the current file scope away from region 1. Otherwise an allocator that used
    // file_scope_region would land in region 1 as well, and the test could not tell the two apart.
    file_scope_region = new_memory_region();
    char* before = region_block_lists[1]->fill;
    char* entry = static_cast<char*>(alloc_lowered_il_entry(40));
    EXPECT_TRUE(InRegion(1, entry));
    EXPECT_EQ(size_t(entry - before), il_short_prefix_size);
    // The secondary-unit bit is absent although the second unit is current: the entry is marked as
    // if the first unit had made it, which matches its short prefix.
    EXPECT_EQ(il_entry_flags(entry), ilf_file_scope);
    // The allocator must leave the unit flag and the prefix size as it found them, or the second
    // unit's next file-scope entry would get the wrong layout.
    EXPECT_FALSE(is_primary_translation_unit);
    EXPECT_EQ(il_entry_prefix_size, il_full_prefix_size) << "the second unit's layout stays";

    // These two allocators follow the same rule, so their entries also end up in region 1 while
    // file_scope_region names another region.
    for (void* e : {static_cast<void*>(alloc_source_file_entry()),
                    static_cast<void*>(alloc_seq_lookup_entry())}) {
        EXPECT_TRUE(InRegion(1, e));
        EXPECT_EQ(il_entry_flags(e), ilf_file_scope);
    }
}

// alloc_il_entry_like takes its region from the entry it is given. The test needs one model from
// the function region and one from the file scope, both made before the units are switched.
TEST_F(IlAllocTest, EntriesLikeAnother) {
    a_memory_region fn = EnterFunctionRegion();
    void* function_entry = alloc_il_entry_in_current_region(8);
    // alloc_il_entry ignores the current region: this entry belongs to the file scope although the
    // function region has just been entered.
    void* file_entry = alloc_il_entry(8);

    // No entry: file scope.
    EXPECT_TRUE(InRegion(file_scope_region, alloc_il_entry_like(nullptr, 8)));
    // An entry outside the file scope: the current region.
    void* like_function = alloc_il_entry_like(function_entry, 8);
    EXPECT_TRUE(InRegion(fn, like_function));
    EXPECT_EQ(il_entry_flags(like_function), 0);
    // An entry of the first unit's file scope: region 1, even from a second unit.
    trans_unit_record first{}, second{};
    first.file_scope_region = 1;
    // Links the two unit records by hand, each with its own file-scope region. The flag, the
    // layout, file_scope_region and curr_trans_unit are then all moved to the second unit, because
    // they have to agree on which unit is current.
    first.next = &second;
    second.file_scope_region = new_memory_region();
    primary_trans_unit = &first;
    curr_trans_unit = &second;
    is_primary_translation_unit = FALSE;
    switch_il_header_layout();
    file_scope_region = second.file_scope_region;
    void* like_first = alloc_il_entry_like(file_entry, 8);
    EXPECT_TRUE(InRegion(1, like_first));
    // Same model, different unit: the flags describe the first unit, where file_entry lives, and
    // not the second unit that is current during the call.
    EXPECT_EQ(il_entry_flags(like_first), ilf_file_scope);

    // An entry of the second unit's file scope, asked for while the first
    // unit is current again: that unit's region with the full prefix.
    void* second_entry = alloc_il_entry(8);
    EXPECT_EQ(il_entry_flags(second_entry), ilf_file_scope | ilf_secondary_unit);
    // Returns to the first unit by resetting the same globals. From here file_scope_region is 1,
    // so a result in the second unit's region cannot come from the current file scope.
    is_primary_translation_unit = TRUE;
    switch_il_header_layout();
    file_scope_region = 1;
    curr_trans_unit = &first;
    char* before = region_block_lists[second.file_scope_region]->fill;
    char* like_second = static_cast<char*>(alloc_il_entry_like(second_entry, 8));
    EXPECT_TRUE(InRegion(second.file_scope_region, like_second));
    EXPECT_EQ(size_t(like_second - before), il_full_prefix_size);
    EXPECT_EQ(il_entry_flags(like_second), ilf_file_scope | ilf_secondary_unit);
    // Making an entry for the second unit needs that unit's layout for a moment; these two checks
    // show that the first unit's state is back in place afterwards.
    EXPECT_TRUE(is_primary_translation_unit);
    EXPECT_EQ(il_entry_prefix_size, il_short_prefix_size);

    // Outside the front end there is no unit to ask.
    curr_trans_unit = nullptr;
    // With no current unit, the call for an entry of the second unit's file scope must stop with
    // an error instead of choosing a region.
    ExpectInternalError([&] { alloc_il_entry_like(second_entry, 8); },
                        "assertion failed: alloc_il_entry_like: front end not active");
}

// A copy made for the file scope is a real entry with a prefix, so its flags can be read. Passing
// no_region puts the copy into region 0, while passing 0 itself as the region is refused.
TEST_F(IlAllocTest, CopyIlString) {
    char* in_file_scope = copy_il_string(file_scope_region, "name");
    EXPECT_STREQ(in_file_scope, "name");
    EXPECT_EQ(il_entry_flags(in_file_scope), ilf_file_scope);
    char* permanent = copy_il_string(no_region, "text");
    EXPECT_STREQ(permanent, "text");
    EXPECT_TRUE(InRegion(0, permanent));
    ExpectInternalError([&] { copy_il_string(0, "x"); },
                        "assertion failed: copy_il_string: bad region");
}

TEST_F(IlAllocTest, EntrySizeTable) {
    EXPECT_EQ(sizeof_il_entry[iek_none], 0u);
    // Text entries have a size of 1 because they are counted in characters; their real length is
    // not fixed by the kind.
    for (an_il_entry_kind k : {iek_name_text, iek_string_literal_text, iek_other_text})
        EXPECT_EQ(sizeof_il_entry[k], 1u);
    EXPECT_EQ(sizeof_il_entry[iek_type], sizeof(a_type));
    EXPECT_EQ(sizeof_il_entry[iek_scope], sizeof(a_scope));
    EXPECT_EQ(sizeof_il_entry[iek_seq_lookup_entry], sizeof(a_line_range_entry));
    // Starts at 1 to leave out iek_none, the one kind whose size is zero. A kind added with a zero
    // size would fail here, and the message prints its number.
    for (int k = 1; k < number_of_il_entry_kinds; ++k)
        EXPECT_GT(sizeof_il_entry[k], 0u) << k;
}

// ---------------------------------------------------------------------------
// Types

TEST_F(IlAllocTest, NewTypesByKind) {
    struct Case {
        a_type_kind kind;
        // Whether a new type of this kind starts with tf_incomplete set. That holds for void,
        // arrays and the three class kinds.
        bool incomplete;
    } cases[] = {
        {tk_error, false},   {tk_void, true},           {tk_integer, false},
        {tk_float, false},   {tk_imaginary, false},     {tk_complex, false},
        {tk_pointer, false}, {tk_routine, false},       {tk_array, true},
        {tk_class, true},    {tk_struct, true},         {tk_union, true},
        {tk_typeref, false}, {tk_ptr_to_member, false}, {tk_template_param, false},
        {tk_unknown, false},
    };
    for (const Case& c : cases) {
        a_type* t = alloc_type(c.kind);
        EXPECT_EQ(t->kind, c.kind);
        EXPECT_EQ((t->flags & tf_incomplete) != 0, c.incomplete) << int(c.kind);
        // Size 0 and alignment 1 are the start values for all listed kinds, integers and pointers
        // included. alloc_type does not lay a type out, so its caller has to fill these in.
        EXPECT_EQ(t->size, 0u);
        EXPECT_EQ(t->alignment, 1);
        EXPECT_EQ(t->source_corresp.flags1, scf1_null_template);
        EXPECT_EQ(t->source_corresp.name, nullptr);
        EXPECT_EQ(il_entry_flags(t) & ilf_file_scope, ilf_file_scope);
    }
}

TEST_F(IlAllocTest, TypeKindParts) {
    EnterFunctionRegion(); // types go to the file scope anyway

    a_type* integer = alloc_type(tk_integer);
    EXPECT_EQ(integer->variant.integer.int_kind, ik_int);
    EXPECT_EQ(integer->variant.integer.base_type, nullptr);
    EXPECT_TRUE(InRegion(file_scope_region, integer));

    a_type* array = alloc_type(tk_array);
    EXPECT_EQ(array->variant.array.number_of_elements, 0u);
    EXPECT_EQ(array->variant.array.qualifiers, empty_type_qualifier_set);
    EXPECT_EQ(array->variant.array.element_type, nullptr);

    a_type* pointer = alloc_type(tk_pointer);
    EXPECT_EQ(pointer->variant.pointer.is_reference, 0);

    a_type* routine = alloc_type(tk_routine);
    // The supplement is an entry of its own, allocated together with the type. It has to be in the
    // file scope like the type that points to it, even while a function region is current.
    a_routine_type_supplement* extra = routine->variant.routine.extra_info;
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(InRegion(file_scope_region, extra));
    EXPECT_EQ(extra->value_1, -1);
    // The name linkage sits in bits 1 and 2 of linkage_flags, hence the shift by one and the mask
    // 3; a byte of 4, for example, reads as 2. The default follows the dialect: C linkage here,
    // C++ linkage once the dialect is changed further down.
    EXPECT_EQ((extra->linkage_flags >> 1) & 3, nlk_c);
    EXPECT_EQ(extra->param_type_list, nullptr);

    a_type* param = alloc_type(tk_template_param);
    ASSERT_NE(param->variant.template_param.extra_info, nullptr);
    EXPECT_EQ(param->variant.template_param.extra_info->expr, nullptr);

    // In C a struct has no class-type supplement unless asked for.
    EXPECT_EQ(alloc_type(tk_struct)->variant.class_struct_union.extra_info, nullptr);
    class_supplements_in_c = TRUE;
    EXPECT_NE(alloc_type(tk_union)->variant.class_struct_union.extra_info, nullptr);
    // Reset before the dialect changes, so that the supplement found in the C++ part is due to the
    // dialect and not to this switch.
    class_supplements_in_c = FALSE;

    // Has to come after the C checks above, since the dialect is global and decides both the class
    // supplement and the default linkage of types allocated from here on.
    language_dialect = ld_cplusplus;
    a_type* klass = alloc_type(tk_struct);
    a_class_type_supplement* cs = klass->variant.class_struct_union.extra_info;
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->value_1, 1);
    EXPECT_EQ(cs->value_2, 0);
    EXPECT_EQ(cs->assoc_scope, nullptr);
    EXPECT_EQ((alloc_type(tk_routine)->variant.routine.extra_info->linkage_flags >> 1) & 3,
              nlk_cplusplus);
}

TEST_F(IlAllocTest, ChangingATypeToATyperefResetsSizeAndAlignment) {
    a_type* t = alloc_type(tk_array);
    t->size = 40;
    t->alignment = 4;
    t->flags |= tf_explicit_alignment;
    // Written through the typeref member while the type is still an array, so that set_type_kind
    // meets stale bits. It clears bit 0 and leaves bits 1 to 7, which turns 0xFF into 0xFE.
    t->variant.typeref.typeref_flags2 = 0xFF;
    set_type_kind(t, tk_typeref);
    EXPECT_EQ(t->size, 0u);
    EXPECT_EQ(t->alignment, 1);
    EXPECT_EQ(t->variant.typeref.type, nullptr);
    EXPECT_EQ(t->variant.typeref.typeref_flags, 0);
    EXPECT_EQ(t->variant.typeref.typeref_flags2, 0xFE) << "only the typeof bit is cleared";
    EXPECT_TRUE(t->flags & tf_explicit_alignment) << "set_type_kind leaves the common flags";
    // set_type_kind stores the kind before it rejects it, so after a failed call the type's kind
    // can no longer be relied on to choose a variant member.
    ExpectInternalError([&] { set_type_kind(t, a_type_kind(16)); }, "set_type_kind: bad type kind");
    EXPECT_EQ(t->kind, 16) << "the bad kind stays stored";
}

// A copied type is a new type: the bridge's view of the source (kept in
// aux_2) must not come with it, or the copy would answer as its source.
TEST_F(IlAllocTest, CopyingATypeKeepsTheDestinationsOwnView) {
    a_type* source = alloc_type(tk_array);
    source->size = 10;
    // The destination's aux_2 is null after alloc_type, so finding this pattern in the copy would
    // mean that the field was carried over. The size of 10 proves that the rest was copied.
    source->aux_2 = const_cast<void*>(kDirty);
    a_type* copy = alloc_type(tk_array);
    copy_type_into(source, copy);
    EXPECT_EQ(copy->size, 10u);
    EXPECT_EQ(copy->aux_2, nullptr);
}

TEST_F(IlAllocTest, DerivedTypeLinkLivesWithItsBase) {
    a_type* base = alloc_type(tk_integer);
    // Entered after the base was made and before the link is. A link allocated in the current
    // region would land in the function region, so the check for region 1 proves that it went to
    // the file scope with its base.
    EnterFunctionRegion();
    a_derived_type_link* link = alloc_derived_type_link(4, base);
    EXPECT_TRUE(InRegion(1, link));
    EXPECT_EQ(link->derivation_kind, 4);
    EXPECT_EQ(link->next, nullptr);
    EXPECT_EQ(link->derived_type, nullptr);
}

// ---------------------------------------------------------------------------
// Constants

TEST_F(IlAllocTest, NewConstantsByKind) {
    // Walks the kinds by number, which relies on the enumerators from ck_error to ck_designator
    // having no gaps. Each must give a constant with no type, no successor and a zero word_1.
    for (int k = ck_error; k <= ck_designator; ++k) {
        a_constant* c = alloc_constant(a_constant_kind(k));
        EXPECT_EQ(c->kind, k);
        EXPECT_EQ(c->next, nullptr);
        EXPECT_EQ(c->type, nullptr);
        EXPECT_EQ(c->word_1, 0u);
        EXPECT_EQ(c->source_corresp.flags1, scf1_null_template);
    }
    // An address constant starts as the address of a variable, with no variable set and offset 0,
    // so its creator must supply the variable or change the address kind.
    a_constant* address = alloc_constant(ck_address);
    EXPECT_EQ(address->variant.address.kind, abk_variable);
    EXPECT_EQ(address->variant.address.variable, nullptr);
    EXPECT_EQ(address->variant.address.offset, 0);
    a_constant* param = alloc_constant(ck_template_param);
    EXPECT_EQ(param->variant.template_param.kind, 0);
    // The message names set_constant_kind although alloc_constant was called: the allocator leaves
    // the range check to the setter.
    ExpectInternalError([&] { alloc_constant(a_constant_kind(13)); },
                        "set_constant_kind: bad kind");
}

// One complex constant spans two regions: the constant itself follows the current region, while
// its value block goes to the file scope.
TEST_F(IlAllocTest, ComplexValueBlockIsInTheFileScope) {
    a_memory_region fn = EnterFunctionRegion();
    a_constant* c = alloc_constant(ck_complex);
    EXPECT_TRUE(InRegion(fn, c));
    a_complex_value* value = c->variant.complex_value;
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(InRegion(file_scope_region, value));
    const auto* bytes = reinterpret_cast<const unsigned char*>(value);
    // Compares byte by byte, so that the whole block is covered without naming its members.
    for (size_t i = 0; i < sizeof(a_complex_value); ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    // This allocator switches to the file scope for the allocation and must switch back; otherwise
    // later entries of the function would land in the file scope.
    a_constant* in_file_scope = alloc_file_scope_constant(ck_integer);
    EXPECT_TRUE(InRegion(file_scope_region, in_file_scope));
    EXPECT_EQ(curr_il_region, fn) << "switched back";
}

TEST_F(IlAllocTest, ChangingConstantKindClearsTheValue) {
    a_constant* c = alloc_constant(ck_string);
    c->variant.string.length = 5;
    c->variant.string.value = const_cast<char*>("hello");
    c->word_1 = 7;
    // integer_value shares storage with the string's length and pointer, so reading 0 proves that
    // the old value was wiped. word_1 is outside the variant and is cleared as well.
    set_constant_kind(c, ck_integer);
    EXPECT_EQ(c->variant.integer_value, 0u);
    EXPECT_EQ(c->word_1, 0u);

    c->flags2 = 0xFF;
    // The constant's own address is just a handy non-null value here and is not followed as a
    // type.
    c->type = reinterpret_cast<a_type*>(c);
    // clear_constant goes further than set_constant_kind: it also drops the type and the low four
    // bits of flags2, so 0xFF becomes 0xF0 and the high four bits survive.
    clear_constant(c, ck_aggregate);
    EXPECT_EQ(c->flags2, 0xF0);
    EXPECT_EQ(c->type, nullptr);
    EXPECT_EQ(c->variant.aggregate.first, nullptr);
}

// Which operands are cleared depends on the sub-kind: 2 clears neither, 1, 4 and 5 clear the first
// only, and the other rows clear both. An operand that is not cleared still holds the old pointer,
// so the caller has to set it.
TEST_F(IlAllocTest, TemplateParamConstantSubKinds) {
    struct Case {
        uint8_t sub_kind;
        bool first_cleared;
        bool second_cleared;
    } cases[] = {
        {0, true, true},  {1, true, false}, {2, false, false}, {3, true, true},  {4, true, false},
        {5, true, false}, {6, true, true},  {12, true, true},  {13, true, true},
    };
    a_constant* c = alloc_constant(ck_template_param);
    for (const Case& k : cases) {
        // The same constant serves all rows, so both operands and byte_1 are made non-zero again
        // in each round. With sub-kind 4, operand_1 then reads null and operand_2 still holds this
        // address.
        c->variant.template_param.operand_1.expr = reinterpret_cast<an_expr_node*>(c);
        c->variant.template_param.operand_2.expr = reinterpret_cast<an_expr_node*>(c);
        c->variant.template_param.byte_1 = 9;
        set_template_param_constant_kind(c, k.sub_kind);
        EXPECT_EQ(c->variant.template_param.kind, k.sub_kind);
        EXPECT_EQ(c->variant.template_param.byte_1, 0);
        EXPECT_EQ(c->variant.template_param.operand_1.expr == nullptr, k.first_cleared)
            << int(k.sub_kind);
        EXPECT_EQ(c->variant.template_param.operand_2.expr == nullptr, k.second_cleared)
            << int(k.sub_kind);
    }
    ExpectInternalError([&] { set_template_param_constant_kind(c, 14); },
                        "assertion failed: set_template_param_constant_kind: bad kind");
    // The setter also insists that the constant is already a ck_template_param, since for another
    // kind the operands would overwrite a different variant member.
    a_constant* other = alloc_constant(ck_integer);
    ExpectInternalError(
        [&] { set_template_param_constant_kind(other, 0); },
        "assertion failed: set_template_param_constant_kind: not ck_template_param");
}

// ---------------------------------------------------------------------------
// Expressions, statements, initializations, lifetimes

TEST_F(IlAllocTest, NewExpressionNodes) {
    a_memory_region fn = EnterFunctionRegion();
    an_expr_node* op = alloc_expr_node(enk_operation);
    EXPECT_TRUE(InRegion(fn, op));
    EXPECT_EQ(op->variant.operation.op, 170);
    EXPECT_EQ(op->variant.operation.operands, nullptr);
    EXPECT_EQ(op->type, nullptr);
    EXPECT_EQ(op->position.seq, 0u);

    an_expr_node* size = alloc_expr_node(enk_sizeof);
    EXPECT_EQ(size->variant.sizeof_expr.is_type, 1)
        << "a type operand until an expression is stored";

    // New/delete, throw and condition nodes keep their data in a separate block that is allocated
    // with the node; for new/delete it is checked to be in the node's region.
    an_expr_node* fresh = alloc_expr_node(enk_new_delete);
    ASSERT_NE(fresh->variant.new_delete, nullptr);
    EXPECT_TRUE(InRegion(fn, fresh->variant.new_delete));
    EXPECT_EQ(fresh->variant.new_delete->flags, 1);
    EXPECT_NE(alloc_expr_node(enk_throw)->variant.throw_expr, nullptr);
    EXPECT_NE(alloc_expr_node(enk_condition)->variant.condition, nullptr);

    // Nodes changed in place: operands cleared by kind, flags 6 and 7 kept.
    an_expr_node* node = alloc_expr_node(enk_error);
    // All bits set, so the result shows exactly what init_expr_node clears: bits 0 to 5 go, and
    // 0xC0 is left.
    node->flags = 0xFF;
    node->variant.object_lifetime.expr = node;
    node->variant.object_lifetime.lifetime = reinterpret_cast<an_object_lifetime*>(node);
    init_expr_node(node, enk_object_lifetime);
    EXPECT_EQ(node->flags, 0xC0);
    EXPECT_EQ(node->variant.object_lifetime.expr, nullptr);
    EXPECT_EQ(node->variant.object_lifetime.lifetime, nullptr);
    node->variant.variable = reinterpret_cast<a_variable*>(node);
    // The variable was set to a non-null value just before, so this shows that set_expr_node_kind
    // on its own also clears the operand of the new kind.
    set_expr_node_kind(node, enk_variable);
    EXPECT_EQ(node->variant.variable, nullptr);

    ExpectInternalError([&] { alloc_expr_node(an_expr_node_kind(17)); },
                        "assertion failed: set_expr_node_kind: bad kind");
}

TEST_F(IlAllocTest, NewStatements) {
    a_memory_region fn = EnterFunctionRegion();
    for (int k = stmk_expression; k <= stmk_computed_goto; ++k) {
        a_statement* s = alloc_statement(a_statement_kind(k));
        EXPECT_EQ(s->kind, k);
        EXPECT_EQ(s->expr, nullptr);
        EXPECT_EQ(s->next, nullptr);
        EXPECT_TRUE(InRegion(fn, s));
    }
    a_statement* block = alloc_statement(stmk_block);
    ASSERT_NE(block->variant.block.extra_info, nullptr);
    // The mask picks out two bits, so the check says that the end of a new block counts as
    // reachable and that the block is not a statement expression; other bits are left open.
    EXPECT_EQ(block->variant.block.extra_info->flags & (bsf_end_reachable | bsf_statement_expr),
              bsf_end_reachable);
    EXPECT_EQ(block->variant.block.statements, nullptr);
    EXPECT_NE(alloc_statement(stmk_for)->variant.for_loop.extra_info, nullptr);
    a_try_supplement* t = alloc_statement(stmk_try)->variant.try_block;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->handlers, nullptr);

    a_statement* s = alloc_statement(stmk_if);
    // Fills the variant through the if member before it is read through the decl member. Without
    // clearing, the old bits would show up as a type flag or as a wild variable pointer.
    s->variant.if_stmt.then_statement = s;
    s->variant.if_stmt.words[1] = 5;
    set_statement_kind(s, stmk_decl);
    EXPECT_EQ(s->variant.decl.is_type, 0);
    EXPECT_EQ(s->variant.decl.variable, nullptr);
    ExpectInternalError([&] { alloc_statement(a_statement_kind(17)); },
                        "set_statement_kind: bad kind");
}

TEST_F(IlAllocTest, DynamicInitializations) {
    a_dynamic_init* init = alloc_dynamic_init(dik_constructor);
    EXPECT_EQ(init->operand.routine, nullptr);
    EXPECT_EQ(init->operand_2.args, nullptr);
    EXPECT_EQ(init->marker_lifetime, nullptr);
    // Both flag bytes start with all bits set. Changing to dik_expression leaves flags3 at 0xFF,
    // and changing to dik_constructor clears its low three bits, giving 0xF8. Only the later
    // clear_dynamic_init is checked for flags2, where it clears the low four bits.
    init->flags3 = 0xFF;
    init->flags2 = 0xFF;
    init->operand.expr = reinterpret_cast<an_expr_node*>(init);
    set_dynamic_init_kind(init, dik_expression);
    EXPECT_EQ(init->operand.expr, nullptr);
    EXPECT_EQ(init->flags3, 0xFF);
    set_dynamic_init_kind(init, dik_constructor);
    EXPECT_EQ(init->flags3, 0xF8);
    clear_dynamic_init(init, dik_zero);
    EXPECT_EQ(init->flags2, 0xF0);
    EXPECT_EQ(init->kind, dik_zero);
    ExpectInternalError([&] { set_dynamic_init_kind(init, a_dynamic_init_kind(8)); },
                        "set_dynamic_init_kind: bad kind");
}

TEST_F(IlAllocTest, ObjectLifetimesAreReusedFromTheLevelsFreeList) {
    // Two hand-made scope levels: index 0 stands for the file scope and index 1 for the function.
    // Each level has its own free list of lifetimes.
    a_scope_stack_entry levels[2] = {};
    scope_stack = levels;
    curr_scope_depth = 1;
    function_scope_depth = 1;
    a_memory_region fn = EnterFunctionRegion();

    an_object_lifetime* first = alloc_object_lifetime(olk_block);
    an_object_lifetime* second = alloc_object_lifetime(olk_block);
    EXPECT_TRUE(InRegion(fn, first));
    // Give both back (the sibling link is the free-list link).
    first->next_sibling = nullptr;
    // Builds the list second, first, end. Allocation takes from the head, so second must come back
    // before first, and a third request finds the list empty and gets new memory.
    second->next_sibling = first;
    second->flags = 0xFF;
    second->destructions = reinterpret_cast<a_dynamic_init*>(second);
    levels[1].free_object_lifetimes = second;

    // The kind does not matter for reuse: a former block lifetime is handed out as an expression
    // temporary. It must therefore be reset completely, apart from the upper six bits of flags
    // (0xFF becomes 0xFC).
    EXPECT_EQ(alloc_object_lifetime(olk_expr_temporary), second);
    EXPECT_EQ(second->kind, olk_expr_temporary);
    EXPECT_EQ(second->flags, 0xFC);
    EXPECT_EQ(second->destructions, nullptr);
    // The link has to be cut on reuse, or the new lifetime would have the remaining free list as
    // its siblings.
    EXPECT_EQ(second->next_sibling, nullptr);
    EXPECT_EQ(alloc_object_lifetime(olk_try_block), first);
    an_object_lifetime* fresh = alloc_object_lifetime(olk_block);
    EXPECT_NE(fresh, first);
    EXPECT_NE(fresh, second);

    // In the file-scope region the file scope's level keeps the list.
    set_current_region(file_scope_region);
    an_object_lifetime* global = alloc_object_lifetime(olk_global_static);
    EXPECT_TRUE(InRegion(file_scope_region, global));
    levels[0].free_object_lifetimes = global;
    global->next_sibling = nullptr;
    EXPECT_EQ(alloc_object_lifetime(olk_global_static), global);
    // Taking the last lifetime leaves a null head, so the next request in the file scope allocates
    // again.
    EXPECT_EQ(levels[0].free_object_lifetimes, nullptr);
}

TEST_F(IlAllocTest, StatementParts) {
    EnterFunctionRegion();
    a_handler* h = alloc_handler();
    EXPECT_EQ(h->parameter, nullptr);
    a_switch_case* sc = alloc_switch_case();
    EXPECT_EQ(sc->case_value, nullptr);
    EXPECT_EQ(sc->position.seq, 0u);
    EXPECT_EQ(alloc_vla_dimension()->size_expr, nullptr);
    EXPECT_EQ(alloc_local_static_init()->kind, 0);
    // These parts belong to a function body, so they follow the current region and do not carry
    // the file-scope bit.
    for (void* e : {static_cast<void*>(h), static_cast<void*>(sc)})
        EXPECT_EQ(il_entry_flags(e) & ilf_file_scope, 0);
}

// ---------------------------------------------------------------------------
// Entities and scopes

TEST_F(IlAllocTest, VariablesChooseTheirRegionByStorageKind) {
    // A function region has to be current, since otherwise both possible outcomes would be the
    // same region.
    a_memory_region fn = EnterFunctionRegion();
    struct Case {
        uint8_t storage_kind;
        bool file_scope;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}, {255, false}};
    // Storage kinds 0, 1 and 3 go to the file scope, the others to the current region. The value
    // 255 shows that an unlisted kind is not an error but falls into the second group.
    for (const Case& c : cases) {
        a_variable* v = alloc_variable(c.storage_kind);
        EXPECT_EQ(v->storage_kind, c.storage_kind);
        EXPECT_EQ(InRegion(c.file_scope ? file_scope_region : fn, v), TRUE) << int(c.storage_kind);
        EXPECT_EQ((il_entry_flags(v) & ilf_file_scope) != 0, c.file_scope);
        EXPECT_EQ(v->byte_1, 3);
        EXPECT_EQ(v->flags, vf_other_text);
        EXPECT_EQ(v->init_kind, 0);
    }
}

TEST_F(IlAllocTest, RoutinesAndSpecialKinds) {
    a_routine* r = alloc_routine();
    EXPECT_EQ(r->storage_kind, 3);
    EXPECT_EQ(r->special_kind, sfk_none);
    EXPECT_EQ(r->memory_region, 0);
    EXPECT_EQ(il_entry_flags(r) & ilf_file_scope, ilf_file_scope);
    struct Case {
        a_special_function_kind kind;
        uint8_t data_after;
    } cases[] = {{sfk_constructor, 7},
                 {sfk_destructor, 7},
                 {sfk_conversion, 7},
                 {sfk_operator, 0},
                 {sfk_none, 0}};
    for (const Case& c : cases) {
        // Set to 7 again before each change: constructors, destructors and conversions keep the
        // value, operators and sfk_none reset it to 0. Data for an operator must therefore be
        // stored after the kind is set.
        r->special_kind_data = 7;
        set_routine_special_kind(r, c.kind);
        EXPECT_EQ(r->special_kind, c.kind);
        EXPECT_EQ(r->special_kind_data, c.data_after) << int(c.kind);
    }
    ExpectInternalError([&] { set_routine_special_kind(r, a_special_function_kind(5)); },
                        "assertion failed: set_routine_special_kind: bad kind");
}

TEST_F(IlAllocTest, LabelsAreTheOnlyLocalHeaders) {
    EnterFunctionRegion();
    a_label* label = alloc_label();
    EXPECT_EQ(label->source_corresp.flags1, scf1_null_template | scf1_local);
    EXPECT_EQ(label->flags, 0x01);
    EXPECT_EQ(label->statement, nullptr);
    EXPECT_EQ(il_entry_flags(label) & ilf_file_scope, 0);
    // A function region is still current while these are made, so a header without scf1_local
    // shows that the bit comes from the entity being a label, not from the region.
    for (const a_source_corresp* h :
         {&alloc_routine()->source_corresp, &alloc_field()->source_corresp,
          &alloc_namespace(FALSE)->source_corresp, &alloc_template()->source_corresp,
          &alloc_template_param()->source_corresp, &alloc_macro_entry()->source_corresp,
          &alloc_asm_entry()->source_corresp})
        EXPECT_EQ(h->flags1, scf1_null_template);
}

TEST_F(IlAllocTest, SmallerEntities) {
    a_memory_region fn = EnterFunctionRegion();
    // Unlike the file-scope entities below, a namespace alias follows the current region.
    a_namespace* alias = alloc_namespace(TRUE);
    EXPECT_EQ(alias->is_alias, 1);
    EXPECT_TRUE(InRegion(fn, alias));

    a_type* type = alloc_type(tk_integer);
    a_param_type* param = alloc_param_type(type);
    EXPECT_EQ(param->type, type);
    EXPECT_EQ(param->byte_1, 10);
    EXPECT_EQ(param->qualifiers, empty_type_qualifier_set);
    EXPECT_TRUE(InRegion(file_scope_region, param));

    a_ctor_init* init = alloc_ctor_init(cik_member);
    EXPECT_EQ(init->kind, cik_member);
    EXPECT_TRUE(InRegion(fn, init));
    ExpectInternalError([&] { alloc_ctor_init(a_ctor_init_kind(3)); }, "alloc_ctor_init: bad kind");

    a_base_class* base = alloc_base_class();
    EXPECT_EQ(base->value_1, 0);
    EXPECT_TRUE(InRegion(file_scope_region, base));
    EXPECT_EQ(alloc_virtual_function_override()->overriding_routine, nullptr);

    a_local_entity_list_entry* local = alloc_local_entity_list_entry(alloc_routine(), 12);
    EXPECT_EQ(local->scope_number, 12);
    EXPECT_TRUE(InRegion(file_scope_region, local));

    // The argument selects the region: FALSE uses the current one, TRUE forces the file scope.
    a_decl_position_info* here = alloc_decl_position_info(FALSE);
    a_decl_position_info* there = alloc_decl_position_info(TRUE);
    EXPECT_TRUE(InRegion(fn, here));
    EXPECT_TRUE(InRegion(file_scope_region, there));

    an_asm_constraint_class* cls = alloc_word_pair(13);
    EXPECT_EQ(cls->code, 13);
    EXPECT_EQ(alloc_empty_pair()->register_code, 0);
    // The rest fixes which small entries follow the current region and which go to the file scope.
    // Moving one to the other group would fail here.
    EXPECT_TRUE(InRegion(fn, alloc_asm_operand()));
    EXPECT_TRUE(InRegion(file_scope_region, alloc_list_pair()));
    EXPECT_TRUE(InRegion(file_scope_region, alloc_small_list_entry()));
    EXPECT_TRUE(InRegion(fn, alloc_string_list_entry()));
    EXPECT_TRUE(InRegion(fn, alloc_pair_like(cls)));
    EXPECT_TRUE(InRegion(file_scope_region, alloc_position_list_head()));
    EXPECT_TRUE(InRegion(file_scope_region, alloc_positioned_entry()));
    EXPECT_TRUE(InRegion(fn, alloc_using_declaration()));
}

TEST_F(IlAllocTest, TemplateArgumentsComeBackLastFirst) {
    a_template_arg* a = alloc_template_arg(tak_type);
    a_template_arg* b = alloc_template_arg(tak_nontype);
    a_template_arg* c = alloc_template_arg(tak_template);
    a->next = b;
    b->next = c;
    // The null link ends the list for free_template_arg_list, which gets just the head. It puts
    // the arguments on the free list from the front, a, b, c, so c ends up on top and is handed
    // out first.
    c->next = nullptr;
    for (a_template_arg* arg : {a, b, c}) {
        // Leaves every field dirty, so that the checks after reuse prove the allocator resets
        // them. Only the low three bits of flags are cleared, which turns 0xFF into 0xF8.
        arg->flags = 0xFF;
        arg->variant.type = reinterpret_cast<a_type*>(arg);
        arg->word_1 = 1;
        arg->word_2 = 2;
    }
    free_template_arg_list(a);
    std::vector<a_template_arg*> handed_out;
    for (int i = 0; i < 3; ++i)
        handed_out.push_back(alloc_template_arg(tak_nontype));
    EXPECT_EQ(handed_out, (std::vector<a_template_arg*>{c, b, a}));
    for (a_template_arg* arg : handed_out) {
        EXPECT_EQ(arg->kind, tak_nontype);
        EXPECT_EQ(arg->flags, 0xF8);
        EXPECT_EQ(arg->next, nullptr);
        EXPECT_EQ(arg->variant.type, nullptr);
        EXPECT_EQ(arg->word_1, 0u);
        EXPECT_EQ(arg->word_2, 0u);
    }
    // The three allocations above used up what was freed, so a fourth must be a different
    // argument; getting one of the three again would mean two owners.
    a_template_arg* fresh = alloc_template_arg(tak_type);
    EXPECT_TRUE(fresh != a && fresh != b && fresh != c);
    ExpectInternalError([&] { alloc_template_arg(a_template_arg_kind(3)); },
                        "assertion failed: alloc_template_arg: bad kind");
}

TEST_F(IlAllocTest, Pragmas) {
    struct Case {
        int kind;
        // The accepted kinds have gaps: 9 is valid while 8 and 10 are not, so a plain range check
        // would not be enough. 64 is accepted and 65 refused.
        bool accepted;
    } cases[] = {{0, true},  {1, false}, {8, false}, {9, true},  {10, false},
                 {14, true}, {15, true}, {55, true}, {64, true}, {65, false}};
    for (const Case& c : cases) {
        if (c.accepted) {
            a_pragma* p = alloc_pragma(c.kind, nullptr);
            EXPECT_EQ(p->kind, c.kind);
            EXPECT_EQ(p->entity, nullptr);
            EXPECT_EQ(p->text, nullptr);
        } else {
            ExpectInternalError([&] { alloc_pragma(c.kind, nullptr); },
                                "alloc_pragma: bad pragma kind");
        }
    }
    EXPECT_EQ(alloc_pragma(60, nullptr)->variant.constant, nullptr);
    EXPECT_EQ(alloc_pragma(14, nullptr)->variant.stdc_byte, 0);

    // A pragma on an entity lands in the entity's region.
    a_memory_region fn = EnterFunctionRegion();
    a_variable* local = alloc_variable(2);
    a_routine* global = alloc_routine();
    EXPECT_TRUE(InRegion(fn, alloc_pragma(55, local)));
    EXPECT_TRUE(InRegion(1, alloc_pragma(55, global)));
    EXPECT_TRUE(InRegion(fn, alloc_pragma(55, nullptr)));
}

TEST_F(IlAllocTest, Scopes) {
    EnterFunctionRegion();
    a_routine* routine = alloc_routine();
    a_scope* fn = alloc_scope(sck_function, 7, routine);
    EXPECT_EQ(fn->kind, sck_function);
    EXPECT_EQ(fn->number, 7);
    EXPECT_EQ(fn->assoc.assoc_routine, routine);
    // -1 is needed as the start value because 0 is a real depth, that of the file scope.
    EXPECT_EQ(fn->scope_stack_depth, -1);
    EXPECT_EQ(fn->function.parameters, nullptr);
    EXPECT_EQ(fn->types, nullptr);
    EXPECT_EQ(fn->pragmas, nullptr);
    // An ASSERT, because the next line reads index 7 and must not run on a shorter table.
    ASSERT_GT(il_scope_table_size, 7);
    EXPECT_EQ(il_scope_table[7], fn);

    // A number past the table's end (earlier tests may have grown it).
    int32_t number = il_scope_table_size > 40 ? il_scope_table_size : 40;
    a_scope* block = alloc_scope(sck_block, number, nullptr);
    EXPECT_EQ(block->assoc.handler, nullptr);
    EXPECT_GE(il_scope_table_size, 2 * number) << "the table grows to twice the number";
    EXPECT_EQ(il_scope_table[number], block);
    // Growing the table must keep the scopes that were entered before.
    EXPECT_EQ(il_scope_table[7], fn);

    // A block scope takes no routine; the number is valid here, so the error comes from the
    // non-null routine alone.
    ExpectInternalError([&] { alloc_scope(sck_block, 41, routine); },
                        "assertion failed: set_scope_kind: assoc_routine is non-NULL");
    ExpectInternalError([&] { alloc_scope(a_scope_kind(4), 42, nullptr); },
                        "set_scope_kind: bad scope kind");
    ExpectInternalError([&] { alloc_scope(a_scope_kind(15), 43, nullptr); },
                        "set_scope_kind: bad scope kind");
}

} // namespace
