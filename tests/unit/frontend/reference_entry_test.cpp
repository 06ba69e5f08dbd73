// Symbol references made while an expression is scanned: pending in order,
// recorded when flushed or when their kind is known, marks of address-taken
// variables.

#include "frontend/operand_fixture.h"

#include "parser/qor/symbol_tbl.h"

namespace {

// Follows symbol references from ref_entry, which puts them on a global pending list, to the
// moment they are recorded in the symbol. An entry can sit on two independent lists: the pending
// list through next_pending, and the list of its operand through next_in_operand. Flushing, a
// change of kind or an unevaluated context causes the recording, which the tests see as flags on
// the symbol or its variable.
class ReferenceEntryTest : public OperandTest {
protected:
    // The symbol of a new file-scope variable, or of a local one for a local
    // storage kind.
    a_symbol* VariableSymbol(uint8_t storage = 1) {
        a_variable* variable =
            storage == 1 ? make_variable(Int(), storage, 0) : LocalVariable(Int(), storage);
        a_symbol* symbol = alloc_symbol(sk_variable, nullptr, a_source_position{1, 1});
        // This pointer ties the symbol to its variable, so marks made through the symbol can reach
        // the variable as well.
        symbol->variant.variable.ptr = variable;
        return symbol;
    }

    // Copies the pending list into a vector of entry pointers, so a comparison checks both the
    // order and the identity of the entries.
    static std::vector<a_ref_entry*> Pending() {
        std::vector<a_ref_entry*> entries;
        for (a_ref_entry* e = pending_reference_list; e != nullptr; e = e->next_pending)
            entries.push_back(e);
        return entries;
    }

    // This flag tells a recorded reference from one that is still pending.
    static a_boolean Referenced(a_symbol* symbol) { return (symbol->flags & sf_referenced) != 0; }
};

TEST_F(ReferenceEntryTest, ReferencesWaitInOrderAndCopiesGoToTheEnd) {
    a_symbol* a = VariableSymbol();
    a_symbol* b = VariableSymbol();
    a_ref_entry* ea = ref_entry(a, a_source_position{1, 1});
    a_ref_entry* eb = ref_entry(b, a_source_position{1, 2});
    ASSERT_NE(ea, nullptr);
    ASSERT_NE(eb, nullptr);
    EXPECT_EQ(ea->ref_kind, rfk_reference);
    // Joins the two entries into one operand by hand; copy_reference_list follows this link and
    // returns the head of a new list.
    ea->next_in_operand = eb;
    a_ref_entry* copy = copy_reference_list(ea);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->next_in_operand, nullptr);
    // Copying two entries adds two pending ones behind the originals, and records nothing.
    EXPECT_EQ(Pending(), (std::vector<a_ref_entry*>{ea, eb, copy, copy->next_in_operand}));
    EXPECT_EQ(copy->ref_symbol, a);
    EXPECT_FALSE(Referenced(a));
}

TEST_F(ReferenceEntryTest, AFlushRecordsAllButTheKeptOnes) {
    a_symbol* a = VariableSymbol();
    a_symbol* b = VariableSymbol();
    a_symbol* c = VariableSymbol();
    a_ref_entry* ea = ref_entry(a, a_source_position{1, 1});
    a_ref_entry* eb = ref_entry(b, a_source_position{1, 2});
    a_ref_entry* ec = ref_entry(c, a_source_position{1, 3});
    // The kept entry stands between the two that are flushed, so entries must be unlinked both
    // before and after it.
    flush_pending_references(eb, nullptr);
    EXPECT_TRUE(Referenced(a));
    EXPECT_TRUE(Referenced(c));
    EXPECT_FALSE(Referenced(b));
    EXPECT_EQ(Pending(), std::vector<a_ref_entry*>{eb});
    // An entry made afterwards goes behind the kept one.
    a_ref_entry* again = ref_entry(a, a_source_position{1, 4});
    // The flush removed the last entry, c's, so the list's end must have moved back to eb;
    // otherwise the new entry would be lost.
    EXPECT_EQ(Pending(), (std::vector<a_ref_entry*>{eb, again}));
    flush_all_pending_references();
    EXPECT_TRUE(Referenced(b));
    EXPECT_TRUE(Pending().empty());
    (void)ea;
    (void)ec;
}

TEST_F(ReferenceEntryTest, AListTakenAsideGoesBackInFront) {
    a_ref_entry* outer = ref_entry(VariableSymbol(), a_source_position{1, 1});
    a_ref_entry* saved = take_pending_references();
    EXPECT_TRUE(Pending().empty());
    a_ref_entry* inner = ref_entry(VariableSymbol(), a_source_position{1, 2});
    // The saved list goes in front of what was made meanwhile, which restores source order, and
    // later entries still go to the end.
    restore_pending_references(saved);
    a_ref_entry* last = ref_entry(VariableSymbol(), a_source_position{1, 3});
    EXPECT_EQ(Pending(), (std::vector<a_ref_entry*>{outer, inner, last}));
}

TEST_F(ReferenceEntryTest, UnevaluatedReferencesAreRecordedAtOnce) {
    entry_.potentially_evaluated = 0;
    a_symbol* a = VariableSymbol();
    // No entry is made here, so callers of ref_entry must be ready for null.
    EXPECT_EQ(ref_entry(a, a_source_position{1, 1}), nullptr);
    EXPECT_TRUE(Referenced(a));
    EXPECT_TRUE(Pending().empty());
}

TEST_F(ReferenceEntryTest, AModificationIsRecordedBeforeTheEntryTurnsIntoARead) {
    a_symbol* a = VariableSymbol();
    a_ref_entry* entry = ref_entry(a, a_source_position{1, 1});
    // Setting the modified kind records nothing yet; the entry just remembers it.
    set_reference_kind(entry, rfk_modified);
    EXPECT_FALSE(Referenced(a));
    // The modification would be lost when read replaces it, so it is recorded first, which also
    // marks the variable as set. The entry stays unrecorded, so the read is still to come.
    set_reference_kind(entry, rfk_read);
    EXPECT_TRUE(Referenced(a));
    EXPECT_TRUE(a->variant.variable.flags & svf_set);
    EXPECT_EQ(entry->ref_kind, rfk_reference | rfk_read);
    EXPECT_FALSE(entry->recorded);
    // A cancelled entry keeps its kind.
    cancel_references(entry);
    // Cancelling has already replaced the read bit, and this call must not bring it back.
    set_reference_kind(entry, rfk_read);
    EXPECT_EQ(entry->ref_kind, rfk_reference | rfk_cancelled);
}

TEST_F(ReferenceEntryTest, LoadingAValueTurnsTakenAddressesIntoReads) {
    a_ref_entry* plain = ref_entry(VariableSymbol(), a_source_position{1, 1});
    a_ref_entry* taken = ref_entry(VariableSymbol(), a_source_position{1, 2});
    taken->ref_kind |= rfk_address_taken;
    plain->next_in_operand = taken;
    // Both calls are given just the first entry, yet the second one changes too, as the operand's
    // list is followed. In the end read has replaced address-taken instead of joining it.
    add_reference_kind(plain, rfk_reference, rfk_read);
    add_reference_kind(plain, rfk_address_taken, rfk_read);
    EXPECT_EQ(plain->ref_kind, rfk_reference | rfk_read);
    EXPECT_EQ(taken->ref_kind, rfk_reference | rfk_read);
}

// C forbids taking the address of a register variable and C++ allows it, so the same steps give an
// error tag in one dialect and none in the other.
TEST_F(ReferenceEntryTest, TheAddressOfARegisterVariable) {
    a_symbol* r = VariableSymbol(5);
    a_ref_entry* entry = ref_entry(r, a_source_position{1, 1});
    set_reference_kind(entry, rfk_address_taken);
    EXPECT_EQ(Tags(), std::vector<std::string>{"Pz138"});
    // The variable is marked without a flush, as soon as the kind is set.
    EXPECT_TRUE(r->variant.variable.ptr->flags & vf_referenced);
    language_dialect = ld_cplusplus;
    a_ref_entry* in_cplusplus = ref_entry(VariableSymbol(5), a_source_position{1, 1});
    set_reference_kind(in_cplusplus, rfk_address_taken);
    EXPECT_TRUE(Tags().empty());
}

} // namespace
