// Translation units: the registry of per-unit globals, switching between
// units (saved values, tracked fields, typed copies) and the unit stack.

#include "frontend/il_scope_fixture.h"
#include "parser/qor/trans_unit.h"

#include <string>

namespace {

// Counts its copies: a per-unit global that must not be copied bytewise.
struct Counted {
    Counted() = default;
    // Construction and assignment both count, so a bytewise save, which runs neither, would leave
    // the counter unchanged.
    Counted(const Counted& other) : value(other.value) { ++copies; }
    Counted& operator=(const Counted& other) {
        value = other.value;
        ++copies;
        return *this;
    }
    int value = 0;
    static int copies;
};
int Counted::copies = 0;

// Sizes of 1 and 12 bytes are no multiples of eight, so these two globals show the rounding in the
// registry.
char small_global;
char twelve_bytes[12];
int plain_global;
Counted counted_global;

// Gives a test an empty registry and an empty unit list, and puts the registry of the whole
// program back afterwards. The tests may therefore close the registration or fail half way without
// a trace in later tests.
class TransUnitTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        levels_[0].lookup_parent = -1;
        // A registry of the test's own globals.
        saved_list_ = trans_unit_variable_list;
        saved_tail_ = trans_unit_variable_list_tail;
        saved_size_ = trans_unit_saved_block_size;
        saved_closed_ = trans_unit_registration_closed;
        trans_unit_variable_list = trans_unit_variable_list_tail = nullptr;
        trans_unit_saved_block_size = 0;
        trans_unit_registration_closed = FALSE;
        reset_trans_unit_list();
    }
    void TearDown() override {
        // The unit records go first, while the registry entries that describe their saved blocks
        // still exist.
        reset_trans_unit_list();
        while (trans_unit_variable_list != nullptr) {
            // The link is read before its entry is freed. The loop has to finish before the saved
            // list is put back, or it would free the program's own entries.
            trans_unit_variable_entry* next = trans_unit_variable_list->next;
            free_memory(trans_unit_variable_list);
            trans_unit_variable_list = next;
        }
        trans_unit_variable_list = saved_list_;
        trans_unit_variable_list_tail = saved_tail_;
        trans_unit_saved_block_size = saved_size_;
        trans_unit_registration_closed = saved_closed_;
        IlScopeTest::TearDown();
    }

    // Registers the test's globals; the tracked field is the unit's
    // orphaned-entry pointer, borrowed for the plain global.
    void RegisterAll() {
        // The order of these calls fixes the positions in the saved block: 0, 8, 24 and 32.
        f_register_trans_unit_variable(&small_global, sizeof small_global, 0);
        f_register_trans_unit_variable(&twelve_bytes, sizeof twelve_bytes, 0);
        f_register_trans_unit_variable(&plain_global, sizeof plain_global,
                                       offsetof(trans_unit_record, orphaned_il_entries));
        f_register_trans_unit_variable(&counted_global, sizeof counted_global, 0);
    }

    // Reads the borrowed field as a pointer to int. It points at the live global while the unit is
    // current and into the unit's saved block otherwise.
    static int* TrackedPlain(trans_unit_record* unit) {
        return reinterpret_cast<int*>(unit->orphaned_il_entries);
    }

    trans_unit_variable_entry* saved_list_ = nullptr;
    trans_unit_variable_entry* saved_tail_ = nullptr;
    size_t saved_size_ = 0;
    a_boolean saved_closed_ = FALSE;
};

TEST_F(TransUnitTest, RegistryRoundsEachVariableToEightBytesInOrder) {
    RegisterAll();
    std::vector<trans_unit_variable_entry*> entries;
    for (auto* e = trans_unit_variable_list; e != nullptr; e = e->next)
        entries.push_back(e);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]->position, 0u);
    EXPECT_EQ(entries[1]->position, 8u);  // 1 byte takes 8
    EXPECT_EQ(entries[2]->position, 24u); // 12 bytes take 16
    EXPECT_EQ(entries[3]->position, 32u);
    // With a 4-byte int, Counted takes 4 bytes, which round to 8, and the block comes to 40.
    EXPECT_EQ(trans_unit_saved_block_size, 32u + ((sizeof(Counted) + 7) & ~size_t(7)));
    EXPECT_EQ(entries[0]->prepare, nullptr) << "bytes for trivially copyable values";
    EXPECT_NE(entries[3]->prepare, nullptr) << "typed slots for the others";

    // Registration closes with the first unit record.
    alloc_trans_unit_record();
    EXPECT_TRUE(trans_unit_registration_closed);
    ExpectInternalError([] { f_register_trans_unit_variable(&plain_global, sizeof(int), 0); },
                        "assertion failed: f_register_trans_unit_variable: registration too late");
    // Opened again by hand, so that the next call gets past the check for late registration and
    // reaches the one for a null pointer.
    trans_unit_registration_closed = FALSE;
    ExpectInternalError(
        [] { f_register_trans_unit_variable(static_cast<int*>(nullptr), sizeof(int), 0); },
        "assertion failed: f_register_trans_unit_variable: NULL variable pointer");
}

TEST_F(TransUnitTest, SwitchingSavesAndRestoresEachUnitsValues) {
    RegisterAll();
    trans_unit_record* first = alloc_trans_unit_record();
    trans_unit_record* second = alloc_trans_unit_record();
    // Assigned and not switched to, so nothing is saved or loaded and the values set next simply
    // become those of the first unit.
    curr_trans_unit = first;
    small_global = 'a';
    std::strcpy(twelve_bytes, "first unit");
    plain_global = 1;
    counted_global.value = 10;
    EXPECT_EQ(TrackedPlain(first), &plain_global) << "tracked: the live global while current";

    Counted::copies = 0;
    switch_trans_unit(second);
    // One assignment saves the global into the first unit's block, the other loads it from the
    // second unit's.
    EXPECT_EQ(Counted::copies, 2) << "saved and restored by assignment";
    // 24 is the position of plain_global: 8 bytes for the char and 16 for the twelve bytes.
    EXPECT_EQ(TrackedPlain(first), reinterpret_cast<int*>(first->saved_variables + 24));
    EXPECT_EQ(*TrackedPlain(first), 1) << "the first unit's value read through its record";
    // The second unit's own values: its saved block as it was made.
    small_global = 'b';
    std::strcpy(twelve_bytes, "second");
    plain_global = 2;
    counted_global.value = 20;

    switch_trans_unit(first);
    EXPECT_EQ(small_global, 'a');
    EXPECT_STREQ(twelve_bytes, "first unit");
    EXPECT_EQ(plain_global, 1);
    EXPECT_EQ(counted_global.value, 10);
    // The live global holds 1 again, so the 2 can come only from the second unit's saved block.
    EXPECT_EQ(*TrackedPlain(second), 2);
    switch_trans_unit(second);
    EXPECT_EQ(small_global, 'b');
    EXPECT_EQ(counted_global.value, 20);

    // Switching to the current unit changes nothing.
    Counted::copies = 0;
    switch_trans_unit(second);
    EXPECT_EQ(Counted::copies, 0);
}

TEST_F(TransUnitTest, TheUnitStack) {
    RegisterAll();
    trans_unit_record* first = alloc_trans_unit_record();
    trans_unit_record* second = alloc_trans_unit_record();
    primary_trans_unit = curr_trans_unit = first;
    plain_global = 1;
    push_trans_unit(first);
    // Pushing the current unit stacks it again without saving anything.
    Counted::copies = 0;
    push_trans_unit(first);
    EXPECT_EQ(Counted::copies, 0);
    pop_trans_unit();
    EXPECT_EQ(curr_trans_unit, first);

    push_trans_unit(second);
    EXPECT_EQ(curr_trans_unit, second);
    // The stack holds first and second here; the primary unit is not counted.
    EXPECT_EQ(non_primary_trans_unit_stack_count, 1);
    plain_global = 2;
    pop_trans_unit();
    EXPECT_EQ(curr_trans_unit, first);
    EXPECT_EQ(plain_global, 1);
    EXPECT_EQ(non_primary_trans_unit_stack_count, 0);
    // The last pop leaves the unit current.
    pop_trans_unit();
    EXPECT_EQ(curr_trans_unit, first);
    EXPECT_EQ(trans_unit_stack_top, nullptr);

    push_trans_unit(second);
    // Overwriting the pointer by hand breaks the rule that the top of the stack is the current
    // unit, which pop_trans_unit asserts.
    curr_trans_unit = first; // the top is no longer the current unit
    ExpectInternalError([] { pop_trans_unit(); },
                        "assertion failed: pop_trans_unit: top unit is not current");
}

} // namespace
