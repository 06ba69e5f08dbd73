/*
 * Checks the symbol table bottom up: hashing and entering spellings, allocating symbols by kind,
 * numbering scopes, building locators, linking names into scope levels, answering queries about a
 * symbol and recycling small nodes. The fixture resets the table and gives level 0 the file scope
 * number; its push and pop helpers then keep scope numbers, lookup parents and the declaration
 * depth in step. Nearly everything involved is global (identifier table, scope stack, current
 * locator, language modes), so what a test changes has to be put back. The reset must come before
 * the per-unit initialization, since the file scope number is 0 only when a reset preceded it.
 */
#include "frontend/il_scope_fixture.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/qor/error.h"
#include "parser/qor/lexical.h"
#include "parser/qor/macro.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Pos(2) gives sequence 2, column 1. Tests that check the column pass it explicitly, with a value
// other than 1, so that a column that was not carried over shows up.
a_source_position Pos(uint32_t seq, uint16_t column = 1) {
    return a_source_position{seq, column};
}

// Builds the string from the stored length, not up to a NUL, so comparing the result checks
// header->length together with the characters.
std::string Text(const symbol_header* header) {
    return std::string(header->text, header->length);
}

// Level 0 plays the file scope. PushBlock and PushFunctionLevel add levels above it, and the tests
// match each push with a Pop, so the base fixture finds the stack as it left it.
class SymbolTableTest : public IlScopeTest {
protected:
    // The order matters: the base fixture supplies the unit and the scope stack, the reset empties
    // the tables, and the per-unit call settles file_scope_number, which can be copied into level
    // 0 only afterwards.
    void SetUp() override {
        IlScopeTest::SetUp();
        // This derives the name space kinds from the language flags as they stand now. A test that
        // switches the flags and wants those kinds to follow has to call it again.
        sym_tbl_init();
        symbol_tbl_reset();
        symbol_tbl_init_for_trans_unit();
        levels_[0].number = file_scope_number;
        // The file scope has no enclosing level, and 0 is itself a valid level index, so -1 ends
        // the chain of lookup parents.
        levels_[0].lookup_parent = -1;
        decl_scope_depth = 0;
    }

    // These are globals that outlive the test object. Left alone, a mode or a memory attribute
    // name set by one test would change the names and lists seen by the next.
    void TearDown() override {
        decl_scope_depth = -1;
        gnu_c_mode = FALSE;
        gnu_cplusplus_mode = FALSE;
        language_extensions = FALSE;
        // The loop variable is a reference to the pointer; a plain pointer would clear a copy and
        // leave the array as it was.
        for (const char*& name : target_memory_attribute_names)
            name = nullptr;
        target_default_pointer_memory_attribute = 0;
        error_position = null_source_position;
        curr_identifier_locator = null_locator;
        IlScopeTest::TearDown();
    }

    // Returns the header, not a symbol, and enters the spelling if it is new. The locator is
    // scratch that is dropped here. The length comes from strlen, so text must end in a NUL.
    static symbol_header* Enter(const char* text) {
        identifier_locator locator = null_locator;
        return lookup_identifier_name_entry(text, uint32_t(std::strlen(text)), &locator);
    }

    // A block level with a scope number of the symbol table, declarations
    // going into it.
    a_scope_stack_entry& PushBlock() {
        // Callers hold on to this reference while they push further levels, so scope_stack must
        // not move its entries during a test.
        a_scope_stack_entry& level = PushLevel(ssk_block);
        level.number = new_scope_number();
        // curr_scope_depth already counts the new level, so the parent is one below it: after the
        // first push the depth is 1 and the parent is 0.
        level.lookup_parent = curr_scope_depth - 1;
        decl_scope_depth = curr_scope_depth;
        return level;
    }

    // Does for a function what PushBlock does for a block. The routine is null because label
    // lookup, which needs a function level, goes by the level's number. The level is fetched
    // through curr_scope_depth after the push.
    a_scope_stack_entry& PushFunctionLevel() {
        PushFunction(nullptr);
        a_scope_stack_entry& level = scope_stack[curr_scope_depth];
        level.number = new_scope_number();
        level.lookup_parent = curr_scope_depth - 1;
        decl_scope_depth = curr_scope_depth;
        return level;
    }

    // The declaration depth is taken from the level that is now on top. This also undoes a
    // decl_scope_depth that a test has set by hand to differ from the current depth.
    void Pop() {
        PopLevel();
        decl_scope_depth = curr_scope_depth;
    }

    // Follows next from the active list's head, which is the order in which a lookup meets the
    // symbols. Comparing the vector therefore checks the order and the number of symbols, not just
    // their presence.
    static std::vector<a_symbol*> Active(const symbol_header* header) {
        std::vector<a_symbol*> out;
        for (a_symbol* s = header->active; s != nullptr; s = s->next)
            out.push_back(s);
        return out;
    }
};

// ---------------------------------------------------------------------------
// The identifier table

TEST_F(SymbolTableTest, SpellingsAreHashedOverAllOrNineOfTheirCharacters) {
    struct Case {
        const char* text;
        std::vector<uint32_t> positions; // the characters that make the hash
    };
    // Up to nine characters are hashed in full. Longer spellings use the first three, the last
    // three and three from the middle that start at length / 2 - 1: length 10 gives 4, length 11
    // gives 4, length 20 gives 9.
    const Case cases[] = {
        {"a", {0}},
        {"ab", {0, 1}},
        {"abcdefghi", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"abcdefghij", {0, 1, 2, 4, 5, 6, 7, 8, 9}},   // length 10: middle 4, 5, 6
        {"abcdefghijk", {0, 1, 2, 4, 5, 6, 8, 9, 10}}, // length 11: middle 4, 5, 6
        {"abcdefghijklmnopqrst", {0, 1, 2, 9, 10, 11, 17, 18, 19}},
        {"\xe4\xf6\xfc\xff", {0, 1, 2, 3}}, // bytes above 127 count as unsigned
    };
    for (const Case& c : cases) {
        // For "ab" the sum is 97 * 73 + 98 = 7179 before the modulo. With nine characters the
        // product exceeds 32 bits and wraps, so the type must stay uint32_t to agree with the
        // table's own hash.
        uint32_t h = 0;
        // The cast to unsigned char matters for bytes above 127: where char is signed, 0xe4 would
        // otherwise enter the sum as -28 instead of 228.
        for (uint32_t i : c.positions)
            h = h * 73 + static_cast<unsigned char>(c.text[i]);
        EXPECT_EQ(identifier_hash_bucket(c.text, uint32_t(std::strlen(c.text))),
                  h % identifier_hash_table_size)
            << c.text;
    }
}

TEST_F(SymbolTableTest, SameSpellingSameHeaderDifferentSpellingsDifferentHeaders) {
    identifier_locator locator = null_locator;
    // The text is taken by its length, not up to a NUL.
    const char* buffer = "counter+";
    // The return value is the name's first symbol, so null means a header without symbols, not a
    // failure. The header itself comes back through the locator.
    EXPECT_EQ(find_or_enter_identifier(buffer, 7, &locator), nullptr);
    symbol_header* counter = locator.header;
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(Text(counter), "counter");
    // The buffer has '+' at index 7, so a NUL here shows that the header holds its own terminated
    // copy of the seven characters.
    EXPECT_EQ(counter->text[7], '\0');
    EXPECT_EQ(counter->active, nullptr);
    EXPECT_EQ(counter->inactive, nullptr);
    EXPECT_EQ(counter->other_symbols, nullptr);
    EXPECT_EQ(counter->last_typedef, nullptr);
    EXPECT_EQ(counter->flags, 0);

    // Looking it up again finds the header, still without symbols.
    identifier_locator again = null_locator;
    EXPECT_EQ(find_or_enter_identifier("counter", 7, &again), nullptr);
    EXPECT_EQ(again.header, counter);

    // The neighbours are chosen to catch a careless comparison: a prefix, an extension and a
    // spelling that differs in case only.
    EXPECT_NE(Enter("count"), counter);
    EXPECT_NE(Enter("counters"), counter);
    EXPECT_NE(Enter("Counter"), counter);
    EXPECT_EQ(Enter("counter"), counter);

    // Once a symbol is linked, the lookup returns it.
    a_symbol* symbol = enter_symbol_for_name("counter", 7, sk_variable, 0);
    identifier_locator third = null_locator;
    EXPECT_EQ(find_or_enter_identifier("counter", 7, &third), symbol);
    EXPECT_EQ(third.header, counter);
}

TEST_F(SymbolTableTest, SpellingsOfOneBucketAreToldApartAndUsedOnesMoveToTheFront) {
    // Long spellings that agree in the nine hashed characters, and two short
    // spellings found to collide.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"abcXefghijklm", "abcYefghijklm"}, // length 13: position 3 is not hashed
    };
    // Holds the first three-letter spelling met for each bucket; the next one that lands in the
    // same bucket completes the second pair. Collisions depend on the table size, so the pair is
    // searched for instead of written down, and the assertion after the loops catches a search
    // without success.
    std::vector<std::string> seen(identifier_hash_table_size);
    for (char a = 'a'; a <= 'z' && pairs.size() < 2; ++a) {
        for (char b = 'a'; b <= 'z' && pairs.size() < 2; ++b) {
            for (char c = 'a'; c <= 'z' && pairs.size() < 2; ++c) {
                std::string text{a, b, c};
                // The candidates are hashed but not entered, so the search adds nothing to the
                // chains whose order is checked below.
                uint32_t bucket = identifier_hash_bucket(text.data(), 3);
                if (!seen[bucket].empty())
                    pairs.push_back({seen[bucket], text});
                else
                    seen[bucket] = text;
            }
        }
    }
    ASSERT_EQ(pairs.size(), 2u);
    for (const auto& [first, second] : pairs) {
        uint32_t bucket = identifier_hash_bucket(first.data(), uint32_t(first.size()));
        ASSERT_EQ(bucket, identifier_hash_bucket(second.data(), uint32_t(second.size())));
        // The order of entry matters. A new header goes to the front of its chain, so after these
        // two calls the chain reads b, a.
        symbol_header* a = Enter(first.c_str());
        symbol_header* b = Enter(second.c_str());
        EXPECT_NE(a, b) << first << " " << second;
        EXPECT_EQ(Text(a), first);
        EXPECT_EQ(Text(b), second);
        EXPECT_EQ(identifier_hash_table[bucket], b);
        // Finding a moves it to the front and the chain becomes a, b; the last lookup in this loop
        // turns it round again. A header keeps its address while its place in the chain changes,
        // so callers may keep the pointer but must not rely on next.
        EXPECT_EQ(Enter(first.c_str()), a);
        EXPECT_EQ(identifier_hash_table[bucket], a) << "a hit moves to the front";
        EXPECT_EQ(a->next, b);
        EXPECT_EQ(Enter(second.c_str()), b);
    }
}

TEST_F(SymbolTableTest, TheTableGrowsAndKeepsEveryHeader) {
    // Three times as many spellings as the first buckets: the table grows,
    // and every spelling still finds the header made for it.
    const size_t count = 3 * size_t(identifier_hash_table_size);
    std::vector<symbol_header*> headers;
    // The temporary string lives until the end of the statement, which is enough because a header
    // keeps its own copy of the text.
    for (size_t i = 0; i < count; ++i)
        headers.push_back(Enter(("n" + std::to_string(i)).c_str()));
    // identifier_hash_table_size is the number of buckets to start with, while size() is the
    // current number; the two differ once the table has grown.
    EXPECT_GT(identifier_hash_table.size(), size_t(identifier_hash_table_size));
    // Pointers are compared, not texts: growing has to relink the existing headers, since symbols
    // and locators refer to them by address. A failure to find one would quietly enter a second
    // header for the same name.
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(Enter(("n" + std::to_string(i)).c_str()), headers[i]) << i;
    symbol_tbl_reset();
    EXPECT_EQ(identifier_hash_table.size(), size_t(identifier_hash_table_size));
    // Makes the file scope number again. It is 0 after a reset, as it was in SetUp, so the number
    // stored in level 0 still fits.
    symbol_tbl_init_for_trans_unit();
}

TEST_F(SymbolTableTest, ResetEmptiesTheIdentifierTable) {
    symbol_header* before = Enter("alpha");
    symbol_tbl_reset();
    symbol_tbl_init_for_trans_unit();
    // The old pointer is compared but not read. The check depends on the new header getting a
    // different address from the one forgotten by the reset.
    EXPECT_NE(Enter("alpha"), before);
}

// ---------------------------------------------------------------------------
// Symbols

TEST_F(SymbolTableTest, SymbolsOfEveryKindStartWithTheirCreationValues) {
    // Names the supplement that alloc_symbol has to allocate along with the symbol, if its kind
    // needs one.
    enum Part {
        none,
        class_part,
        enum_part,
        extern_part,
        projection_part,
        template_part,
        namespace_part
    };
    // Indexed by a_symbol_kind, so the rows follow the order of that enumeration. A kind inserted
    // there needs a row at the same place here; a missing row would not stop the build but shift
    // the rest and leave the last entry as none.
    const Part parts[sk_last] = {
        none,
        none,
        none,
        none,
        class_part,
        class_part,
        enum_part,
        none,
        none,
        none,
        none,
        none,
        none,
        none,
        extern_part,
        extern_part,
        projection_part,
        none,
        none,
        template_part,
        template_part,
        namespace_part,
        none,
    };
    // Both languages are run because one creation value depends on the language: the
    // csf4_not_cplusplus bit of a class supplement.
    for (int language : {ld_c, ld_cplusplus}) {
        language_dialect = language;
        symbol_header* header = Enter("thing");
        for (int kind = 0; kind < sk_last; ++kind) {
            SCOPED_TRACE(symbol_kind_names[kind]);
            a_symbol* s = alloc_symbol(a_symbol_kind(kind), header, Pos(7, 3));
            EXPECT_EQ(s->kind, kind);
            EXPECT_EQ(s->header, header);
            EXPECT_EQ(s->next, nullptr);
            EXPECT_EQ(s->next_in_scope, nullptr);
            EXPECT_EQ(s->scope_number, -1);
            EXPECT_EQ(s->sequence_number, 0);
            EXPECT_EQ(s->position.seq, 7u);
            EXPECT_EQ(s->position.column, 3);
            EXPECT_EQ(s->parent.namespace_entry, nullptr);
            EXPECT_EQ(s->flags, 0);
            EXPECT_EQ(s->lookup_flags, 0);
            EXPECT_EQ(s->member_flags, 0);
            // alloc_symbol stores the header in the symbol but does not link the symbol into the
            // header's list. That is a separate step, taken by enter_symbol_for_name, so an
            // allocated symbol cannot be found by a lookup.
            EXPECT_EQ(header->active, nullptr) << "on no list";
            switch (parts[kind]) {
            case class_part: {
                a_class_symbol_supplement* info = s->variant.class_struct_union.extra_info;
                ASSERT_NE(info, nullptr);
                EXPECT_EQ(info->template_depth, -1);
                EXPECT_EQ(info->constructor, nullptr);
                // In C++ the bit must be clear and in C it must be set; masking keeps other bits
                // of flags4 out of the comparison.
                EXPECT_EQ(info->flags4 & csf4_not_cplusplus,
                          language == ld_cplusplus ? 0 : csf4_not_cplusplus);
                break;
            }
            case enum_part:
                ASSERT_NE(s->variant.enumeration.extra_info, nullptr);
                EXPECT_EQ(s->variant.enumeration.extra_info->dependent_type_fixups, nullptr);
                break;
            case extern_part:
                ASSERT_NE(s->variant.extern_info, nullptr);
                EXPECT_EQ(s->variant.extern_info->entity, nullptr);
                break;
            case projection_part:
                ASSERT_NE(s->variant.projection.extra_info, nullptr);
                EXPECT_EQ(s->variant.projection.extra_info->projected, nullptr);
                break;
            case template_part:
                ASSERT_NE(s->variant.template_info, nullptr);
                EXPECT_EQ(s->variant.template_info->il_template_entry, nullptr);
                break;
            case namespace_part: {
                a_namespace_symbol_supplement* info = s->variant.namespace_info.extra_info;
                ASSERT_NE(info, nullptr);
                // The depths start at -1 because 0 is a real depth, that of the file scope; zeroed
                // storage alone would give wrong creation values.
                EXPECT_EQ(info->visibility_depth, -1);
                EXPECT_EQ(info->deepest_directive_depth, -1);
                EXPECT_EQ(info->pointers_block.symbols, nullptr);
                EXPECT_EQ(info->pointers_block.flags, 0);
                // The block is embedded in the supplement and the accessor returns its address, so
                // changes made through the pointer reach the symbol.
                EXPECT_EQ(namespace_pointers_block(s), &info->pointers_block);
                break;
            }
            case none:
                EXPECT_EQ(s->variant.constant, nullptr);
                break;
            }
        }
    }
}

// A symbol may change its kind after it was made. The pointers of the new kind start out empty,
// but flag bits without a meaning for that kind keep their old values, so whole flag bytes should
// not be compared with 0 afterwards.
TEST_F(SymbolTableTest, ChangingTheKindClearsOnlyTheKindPart) {
    a_symbol* s = alloc_symbol(sk_variable, Enter("v"), null_source_position);
    s->variant.variable.ptr = alloc_variable(1);
    s->variant.variable.flags = 0xFF;
    // The kind stays the same, yet the variable pointer is dropped: the call resets the kind part
    // whether or not the kind changes. Of the flags, 0xFF becomes 0xFC, so bits 0 and 1 are
    // cleared.
    set_symbol_kind(s, sk_variable);
    EXPECT_EQ(s->variant.variable.ptr, nullptr);
    EXPECT_EQ(s->variant.variable.flags, 0xFC) << "only the set and used bits are cleared";

    s->variant.projection.flags = 0xFF;
    set_symbol_kind(s, sk_projection);
    // For a projection the low six bits are cleared, which leaves bits 6 and 7: 0xFF becomes 0xC0.
    // The supplement is allocated by the same call, so it is ready as soon as the kind is set.
    EXPECT_EQ(s->variant.projection.flags, 0xC0);
    EXPECT_NE(s->variant.projection.extra_info, nullptr);

    // sk_last counts the kinds and is not one itself, so it is the smallest value that has to be
    // refused.
    ExpectInternalError([&] { set_symbol_kind(s, sk_last); }, "set_symbol_kind: bad symbol kind");
    // Not only templates proper take a template supplement. The kinds in the second loop include
    // classes, unions and members, while a plain routine and a namespace are refused.
    for (int kind : {int(sk_routine), int(sk_namespace), 7})
        ExpectInternalError([&] { alloc_template_symbol_supplement(kind); },
                            "alloc_template_symbol_supplement: bad symbol kind");
    for (int kind :
         {int(sk_class_or_struct), int(sk_union), int(sk_class_template),
          int(sk_static_data_member), int(sk_member_function), int(sk_function_template)})
        EXPECT_NE(alloc_template_symbol_supplement(kind), nullptr);
}

// A null header is accepted and replaced by one shared header, so code that reads symbol->header
// needs no null check even for symbols made after an error.
TEST_F(SymbolTableTest, SymbolsWithoutAHeaderShareTheErrorHeader) {
    a_symbol* a = alloc_symbol(sk_variable, nullptr, null_source_position);
    a_symbol* b = alloc_symbol(sk_routine, nullptr, null_source_position);
    ASSERT_NE(a->header, nullptr);
    EXPECT_EQ(Text(a->header), "<error>");
    EXPECT_EQ(a->header->length, 7u);
    EXPECT_EQ(b->header, a->header);
    // Entering the same text gives a separate header, so a lookup by spelling does not lead to the
    // error symbols.
    EXPECT_NE(Enter("<error>"), a->header) << "not in the identifier table";
}

TEST_F(SymbolTableTest, SequenceNumbersStartAtOnePerUnit) {
    EXPECT_EQ(next_symbol_sequence_number(), 1);
    EXPECT_EQ(next_symbol_sequence_number(), 2);
    // The counter restarts without a reset, so a sequence number tells symbols apart within one
    // unit but not across units.
    symbol_tbl_init_for_trans_unit();
    EXPECT_EQ(next_symbol_sequence_number(), 1);
}

TEST_F(SymbolTableTest, KindNamesEndInLastAndAreCheckedAtStartUp) {
    EXPECT_STREQ(symbol_kind_names[sk_keyword], "keyword");
    EXPECT_STREQ(symbol_kind_names[sk_class_or_struct], "class or struct");
    EXPECT_STREQ(symbol_kind_names[sk_namespace_projection], "namespace projection");
    EXPECT_STREQ(symbol_kind_names[sk_last], "last");
    // The array is global and SetUp runs the same check for the next test, so the right name has
    // to be put back at the end.
    const char* saved = symbol_kind_names[sk_last];
    // The two values model a name list that is out of step with the enumeration: a wrong name in
    // the last place and no name at all. The cast gives nullptr the element type, without which
    // the braced list has no common type.
    for (const char* broken : {"namespace projection", static_cast<const char*>(nullptr)}) {
        symbol_kind_names[sk_last] = broken;
        ExpectInternalError([] { sym_tbl_init(); },
                            "sym_tbl_init: incorrect initialization of symbol_kind_names");
    }
    symbol_kind_names[sk_last] = saved;
}

TEST_F(SymbolTableTest, NameSpaceKindsFollowTheLanguageMode) {
    struct Case {
        int language;
        a_boolean extensions, gnu_c, gnu_cplusplus;
        a_name_space_kind tags, members;
    };
    // Members have a name space of their own in the two C rows without extensions; either
    // language_extensions or gnu_c_mode moves them to the ordinary one. Tags depend on C++ alone
    // and keep their own name space in the C rows.
    const Case cases[] = {
        {ld_c, FALSE, FALSE, FALSE, nsk_tag, nsk_member},
        {ld_old_c, FALSE, FALSE, FALSE, nsk_tag, nsk_member},
        {ld_c, TRUE, FALSE, FALSE, nsk_tag, nsk_ordinary},
        {ld_c, FALSE, TRUE, FALSE, nsk_tag, nsk_ordinary},
        {ld_cplusplus, FALSE, FALSE, FALSE, nsk_ordinary, nsk_ordinary},
        {ld_cplusplus, FALSE, FALSE, TRUE, nsk_ordinary, nsk_ordinary},
    };
    for (const Case& c : cases) {
        language_dialect = c.language;
        language_extensions = c.extensions;
        gnu_c_mode = c.gnu_c;
        gnu_cplusplus_mode = c.gnu_cplusplus;
        // The kinds are computed once, from the flags at the time of the call, so this has to
        // follow the four assignments.
        sym_tbl_init();
        for (int kind : {sk_class_or_struct, sk_union, sk_enum})
            EXPECT_EQ(symbol_name_space_kind[kind], c.tags) << c.language;
        for (int kind : {sk_field, sk_static_data_member, sk_member_function})
            EXPECT_EQ(symbol_name_space_kind[kind], c.members) << c.language;
        EXPECT_EQ(symbol_name_space_kind[sk_label], nsk_label);
        EXPECT_EQ(symbol_name_space_kind[sk_macro], nsk_macro);
        EXPECT_EQ(symbol_name_space_kind[sk_keyword], nsk_keyword);
        EXPECT_EQ(symbol_name_space_kind[sk_extern_variable], nsk_block_extern);
        EXPECT_EQ(symbol_name_space_kind[sk_extern_routine], nsk_block_extern);
        // These kinds are ordinary names whatever the mode, which is why no column of the table
        // describes them.
        for (int kind : {sk_constant, sk_type, sk_variable, sk_routine, sk_undefined, sk_projection,
                         sk_overloaded_function, sk_parameter, sk_class_template,
                         sk_function_template, sk_namespace, sk_namespace_projection})
            EXPECT_EQ(symbol_name_space_kind[kind], nsk_ordinary) << symbol_kind_names[kind];
    }
}

// ---------------------------------------------------------------------------
// Scope numbers

TEST_F(SymbolTableTest, ScopeNumbersMapToTheUnitTheyWereMadeIn) {
    EXPECT_EQ(file_scope_number, 0) << "made by the reset";
    EXPECT_EQ(trans_unit_for_scope_number(0), &unit_);
    int32_t first = new_scope_number();
    EXPECT_EQ(new_scope_number(), first + 1);

    // The record lives on the stack of this test, so curr_trans_unit has to point back at unit_
    // before the test returns.
    trans_unit_record second{};
    curr_trans_unit = &second;
    symbol_tbl_init_for_trans_unit(); // no reset: a new file scope number
    // Numbers run on across units when there is no reset: 0 is the first file scope, the two calls
    // above took 1 and 2, the second file scope gets 3 and the next scope 4.
    EXPECT_EQ(file_scope_number, first + 2);
    int32_t in_second = new_scope_number();

    a_symbol* s = alloc_symbol(sk_variable, Enter("x"), null_source_position);
    struct Case {
        int32_t number;
        trans_unit_record* unit;
    };
    for (Case c : {Case{0, &unit_}, Case{first, &unit_}, Case{first + 2, &second},
                   Case{in_second, &second}}) {
        // Moving one symbol from number to number is enough, since its unit is derived from
        // scope_number alone. After the loop it keeps the last number, one of the second unit,
        // which the EXPECT_FALSE below relies on.
        s->scope_number = c.number;
        EXPECT_EQ(trans_unit_for_symbol(s), c.unit) << c.number;
        EXPECT_TRUE(symbol_is_in_trans_unit(s, c.unit));
    }
    EXPECT_FALSE(symbol_is_in_trans_unit(s, &unit_));
    curr_trans_unit = &unit_;

    ExpectAssertion([] { trans_unit_for_symbol(nullptr); }, "trans_unit_for_symbol: NULL symbol");
    // The preconditions are checked in turn: a symbol, a scope number other than -1 and a number
    // that was handed out. in_second + 1 is the first number beyond the table.
    s->scope_number = -1;
    ExpectAssertion([&] { trans_unit_for_symbol(s); },
                    "trans_unit_for_symbol: symbol has no scope");
    s->scope_number = in_second + 1;
    ExpectAssertion([&] { trans_unit_for_symbol(s); },
                    "trans_unit_for_symbol: no translation unit for scope number");
}

TEST_F(SymbolTableTest, TheScopeNumberTableGrows) {
    // A set drops duplicates, so its size equals the number of calls only if no number was handed
    // out twice.
    std::set<int32_t> numbers;
    for (int i = 0; i < 20000; ++i)
        numbers.insert(new_scope_number());
    EXPECT_EQ(numbers.size(), 20000u);
    EXPECT_EQ(*numbers.begin(), 1);
    a_symbol* s = alloc_symbol(sk_variable, Enter("x"), null_source_position);
    // The highest number is 20000, as the file scope already holds 0. Its entry was written last,
    // after the table had grown.
    s->scope_number = *numbers.rbegin();
    EXPECT_EQ(trans_unit_for_symbol(s), &unit_);
}

TEST_F(SymbolTableTest, AResetPointsTheFileScopeNumberAtTheNewUnit) {
    // Makes number 1 for the old unit, so that an entry surviving the reset would show in the last
    // lookup.
    new_scope_number();
    trans_unit_record next{};
    // The reset makes number 0 while the old unit is current. The per-unit call has to point that
    // entry at the new unit, or file scope symbols would be credited to the old one.
    symbol_tbl_reset(); // while the old unit is still current
    curr_trans_unit = &next;
    symbol_tbl_init_for_trans_unit();
    EXPECT_EQ(file_scope_number, 0);
    EXPECT_EQ(trans_unit_for_scope_number(0), &next);
    // The lookup by number answers null for a number without a unit, whereas trans_unit_for_symbol
    // treats the same case as an assertion failure.
    EXPECT_EQ(trans_unit_for_scope_number(1), nullptr) << "not made since the reset";
    // next is a local variable, so the global must stop pointing at it before the test ends.
    curr_trans_unit = &unit_;
}

// ---------------------------------------------------------------------------
// Locators

TEST_F(SymbolTableTest, LocatorsStartAsTheNullLocator) {
    EXPECT_EQ(null_locator.header, nullptr);
    EXPECT_EQ(null_locator.position.seq, 0u);
    EXPECT_EQ(null_locator.name_flags, 0);
    EXPECT_EQ(null_locator.state_flags, 0);
    EXPECT_EQ(null_locator.symbol, nullptr);
    EXPECT_EQ(null_locator.qualifier.namespace_entry, nullptr);
    // 255 means no memory attribute. Zero will not do, because it is a valid index into
    // target_memory_attribute_names, and so a locator filled with zero bytes is not a null
    // locator.
    EXPECT_EQ(null_locator.memory_attribute, 255);
    EXPECT_EQ(null_locator.operator_info.operator_kind, 0u);
    EXPECT_EQ(curr_identifier_locator.memory_attribute, 255) << "cleared for the unit";

    // A locator made for a symbol of a class.
    language_dialect = ld_cplusplus;
    a_type* klass = alloc_type(tk_class);
    a_symbol* member = alloc_symbol(sk_field, Enter("m"), Pos(4, 2));
    member->parent.class_type = klass;
    // The two flags have counterparts in the locator: the class parent becomes a class qualifier,
    // and a symbol that was not entered makes the locator erroneous.
    member->flags |= sf_parent_is_class | sf_not_entered;
    identifier_locator locator;
    // The garbage shows up fields that make_locator_for_symbol leaves unwritten; with a zeroed
    // locator they would pass as cleared.
    std::memset(&locator, 0xA5, sizeof locator);
    make_locator_for_symbol(member, &locator);
    EXPECT_EQ(locator.header, member->header);
    EXPECT_EQ(locator.position.seq, 4u);
    EXPECT_EQ(locator.symbol, member);
    EXPECT_EQ(locator.qualifier.class_type, klass);
    EXPECT_EQ(locator.state_flags, ilsf_qualifier_is_class | ilsf_erroneous);
    EXPECT_EQ(locator.name_flags, 0);
    EXPECT_EQ(locator.memory_attribute, 255);

    locator.name_flags = 0xFF;
    // Clears the low three name flags, 0xFF to 0xF8, and drops the qualifier together with the
    // flag that describes it. The erroneous state survives, so a reset does not turn a bad name
    // into a good one.
    reset_locator_flags(&locator);
    EXPECT_EQ(locator.name_flags, 0xF8);
    EXPECT_EQ(locator.qualifier.class_type, nullptr);
    EXPECT_EQ(locator.state_flags, ilsf_erroneous);
}

TEST_F(SymbolTableTest, DestructorNamesAreTildeAndTheClassName) {
    std::string long_name(700, 'w'); // beyond the first buffer
    // The one-letter name comes after the long one, so a name built in a buffer that still holds
    // longer text must not pick up leftover characters.
    for (const std::string& name : {std::string("Widget"), long_name, std::string("W")}) {
        identifier_locator locator = null_locator;
        find_or_enter_identifier(name.data(), uint32_t(name.size()), &locator);
        symbol_header* class_header = locator.header;
        locator.position = Pos(9, 5);
        locator.symbol = alloc_symbol(sk_class_or_struct, class_header, null_source_position);
        // The call works in place on a class name locator. It replaces the header and drops the
        // symbol, which still stood for the class, but keeps the source position.
        make_destructor_name_locator(&locator);
        EXPECT_EQ(Text(locator.header), "~" + name);
        EXPECT_EQ(locator.header, Enter(("~" + name).c_str())) << "entered in the table";
        EXPECT_EQ(locator.position.seq, 9u);
        EXPECT_EQ(locator.position.column, 5);
        EXPECT_EQ(locator.name_flags, ilnf_destructor);
        EXPECT_EQ(locator.symbol, nullptr);

        // The comparison takes its left side from the global curr_identifier_locator and its right
        // side from the class name's header, which has no tilde.
        curr_identifier_locator = locator;
        EXPECT_TRUE(curr_identifier_name_equals(class_header));
    }

    struct Case {
        const char* current;
        const char* class_name;
        bool equal;
    };
    // The spelling after the tilde must match in length as well as in characters: "~Widget"
    // against "Widge" compares six characters with five. A current name without a tilde does not
    // match, even though the locator is flagged as a destructor.
    for (Case c : {Case{"~Widget", "Widget", true}, Case{"~Widget", "Widge", false},
                   Case{"~Widgets", "Widget", false}, Case{"Widget", "Widget", false},
                   Case{"~Gadget", "Widget", false}}) {
        curr_identifier_locator = null_locator;
        curr_identifier_locator.header = Enter(c.current);
        curr_identifier_locator.name_flags = ilnf_destructor;
        EXPECT_EQ(bool(curr_identifier_name_equals(Enter(c.class_name))), c.equal)
            << c.current << " " << c.class_name;
    }
    // The caller must know that it has a destructor name before asking. A missing name flag and an
    // erroneous locator are both assertion failures and not the answer false.
    curr_identifier_locator.name_flags = 0;
    ExpectAssertion([] { curr_identifier_name_equals(Enter("Widget")); },
                    "curr_identifier_name_equals: not a destructor name");
    curr_identifier_locator.name_flags = ilnf_destructor;
    curr_identifier_locator.state_flags = ilsf_erroneous;
    ExpectAssertion([] { curr_identifier_name_equals(Enter("Widget")); },
                    "curr_identifier_name_equals: erroneous locator");
}

TEST_F(SymbolTableTest, ConstructorNamesHaveAHeaderOfTheirOwn) {
    language_dialect = ld_cplusplus;
    symbol_header* class_header = Enter("Shape");
    a_symbol* klass = alloc_symbol(sk_class_or_struct, class_header, Pos(2));
    identifier_locator locator = null_locator;
    locator.header = class_header;
    locator.symbol = klass;
    locator.name_flags = ilnf_lookup_result;
    symbol_header* ctor = change_class_locator_into_constructor_locator(&locator, Pos(5, 7));
    // The constructor gets a second header with the same text, so looking up the class name still
    // finds the class and does not meet the constructor.
    EXPECT_NE(ctor, class_header);
    EXPECT_EQ(Text(ctor), "Shape");
    EXPECT_EQ(Enter("Shape"), class_header) << "the constructor header is not in the table";
    EXPECT_EQ(locator.header, ctor);
    EXPECT_EQ(locator.position.seq, 5u);
    EXPECT_EQ(locator.position.column, 7);
    EXPECT_EQ(locator.symbol, nullptr);
    EXPECT_EQ(locator.name_flags, 0);

    // Once the class has a constructor symbol, its header is used.
    klass->variant.class_struct_union.extra_info->constructor =
        alloc_symbol(sk_member_function, ctor, Pos(5));
    // The first call overwrote the header and cleared the symbol, so both are set again. The
    // equality then shows that the existing constructor's header is reused instead of another
    // being made.
    locator.header = class_header;
    locator.symbol = klass;
    EXPECT_EQ(change_class_locator_into_constructor_locator(&locator, Pos(6)), ctor);

    // A nameless class keeps the nameless header.
    a_symbol* nameless = make_nameless_symbol(sk_union, Pos(3));
    // The header still belongs to Shape here; the result follows the symbol alone, which is what
    // the two failing calls below also depend on.
    locator.symbol = nameless;
    EXPECT_EQ(change_class_locator_into_constructor_locator(&locator, Pos(6)), nameless->header);

    locator.symbol = nullptr;
    ExpectInternalError([&] { change_class_locator_into_constructor_locator(&locator, Pos(6)); },
                        "change_class_locator_into_constructor_locator: NULL specific symbol");
    // The symbol has the right name but is a plain type, so the kind is what gets it refused.
    locator.symbol = alloc_symbol(sk_type, class_header, Pos(2));
    ExpectInternalError([&] { change_class_locator_into_constructor_locator(&locator, Pos(6)); },
                        "change_class_locator_into_constructor_locator: locator not for class");
}

TEST_F(SymbolTableTest, ConstructorAndDestructorNamesAreRecognised) {
    language_dialect = ld_cplusplus;
    a_type* shape = alloc_type(tk_class);
    a_symbol* shape_symbol = alloc_symbol(sk_class_or_struct, Enter("Shape"), Pos(1));
    // The two types get their names in different ways: this one through its symbol, the next
    // through source_corresp.name. Both have to be recognised.
    shape->source_corresp.symbol = shape_symbol;
    a_type* circle = alloc_type(tk_class);
    circle->source_corresp.name = const_cast<char*>("Circle"); // an instance without symbol

    struct Case {
        const char* name;
        a_type* qualifier;
        bool expected;
    };
    // A leading tilde is enough for a destructor, with or without a qualifier, and even when
    // nothing follows it. A constructor needs a class qualifier whose name equals the identifier
    // in full, hence the row with "Shap".
    for (Case c :
         {Case{"Shape", shape, true}, Case{"Shape", nullptr, false}, Case{"Circle", shape, false},
          Case{"Circle", circle, true}, Case{"~Shape", nullptr, true}, Case{"~", nullptr, true},
          Case{"Shap", shape, false}}) {
        identifier_locator locator = null_locator;
        locator.header = Enter(c.name);
        if (c.qualifier != nullptr) {
            locator.qualifier.class_type = c.qualifier;
            // The qualifier may also be a namespace, so the pointer counts as a class only when
            // this flag goes with it.
            locator.state_flags |= ilsf_qualifier_is_class;
        }
        EXPECT_EQ(bool(locator_names_constructor_or_destructor(&locator)), c.expected) << c.name;
    }
}

TEST_F(SymbolTableTest, OperatorFunctionNames) {
    // Slots 0 and 2 get names and the slots between and after them have none, so the call with
    // attribute 7 below fails as unknown.
    target_memory_attribute_names[0] = "__data";
    target_memory_attribute_names[2] = "__code";
    target_default_pointer_memory_attribute = 0;
    struct Case {
        int kind;
        int memory;
        const char* text;
    };
    // The memory attribute becomes part of the name only for kinds 1 and 3, operator new, and only
    // if it differs from the default: 0 is the default and adds nothing, 2 adds " __code". For
    // operator delete it is recorded in the locator but not spelled.
    const Case cases[] = {
        {5, 255, "operator+"},           {2, 255, "operator delete"}, {4, 255, "operator delete[]"},
        {1, 0, "operator new"},          {3, 0, "operator new[]"},    {1, 2, "operator new __code"},
        {3, 2, "operator new[] __code"}, {41, 255, "operator()"},     {42, 255, "operator[]"},
        {39, 255, "operator->*"},        {28, 255, "operator>>="},    {38, 255, "operator,"},
        {44, 255, "operator<?"},         {2, 2, "operator delete"},
    };
    std::vector<symbol_header*> headers;
    for (const Case& c : cases) {
        identifier_locator locator = null_locator;
        make_operator_name_locator(c.kind, c.memory, &locator, Pos(3, 4));
        ASSERT_NE(locator.header, nullptr) << c.text;
        EXPECT_EQ(Text(locator.header), c.text);
        EXPECT_EQ(locator.name_flags, ilnf_operator_function) << c.text;
        EXPECT_EQ(locator.memory_attribute, c.memory) << c.text;
        EXPECT_EQ(locator.operator_info.operator_kind, uint32_t(c.kind)) << c.text;
        EXPECT_EQ(locator.position.seq, 3u);
        // These headers are kept outside the identifier table, so an identifier with the same text
        // cannot be confused with the operator. Entering the text makes a separate header.
        EXPECT_NE(Enter(c.text), locator.header) << "not in the identifier table";
        headers.push_back(locator.header);
    }
    // Asking again gives the same headers.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Headers are cached by kind and, for operator new, by memory. Names can therefore be
        // compared by header address, which would fail if a second request made a new header.
        identifier_locator locator = null_locator;
        make_operator_name_locator(cases[i].kind, cases[i].memory, &locator, Pos(8));
        EXPECT_EQ(locator.header, headers[i]) << cases[i].text;
    }
    // One operator delete for every memory; one operator new per memory.
    EXPECT_EQ(headers[1], headers[13]);
    // Rows 1 and 13 are operator delete with attributes 255 and 2; rows 3 and 5 are operator new
    // with attributes 0 and 2. The indices follow the order of the table above.
    EXPECT_NE(headers[3], headers[5]);

    identifier_locator locator = null_locator;
    // For operator new the attribute chooses the header, so 255 is refused here although other
    // kinds accept it.
    for (int kind : {1, 3})
        ExpectAssertion([&] { make_operator_name_locator(kind, 255, &locator, Pos(1)); },
                        "make_operator_name_locator: no memory attribute for operator new");
    ExpectAssertion([&] { make_operator_name_locator(1, 7, &locator, Pos(1)); },
                    "make_operator_name_locator: unknown memory attribute");
    ExpectAssertion([&] { make_operator_name_locator(0, 255, &locator, Pos(1)); },
                    "make_operator_name_locator: bad operator kind");

    // The tables belong to the unit's symbol table.
    symbol_tbl_reset();
    // The reset alone drops the cached operator headers, and the next request builds the name
    // afresh without a per-unit initialization in between.
    make_operator_name_locator(5, 255, &locator, Pos(1));
    EXPECT_NE(locator.header, headers[0]);
    EXPECT_EQ(Text(locator.header), "operator+");
}

TEST_F(SymbolTableTest, ConversionFunctionNames) {
    a_type* int_type = IntType(ik_int);
    a_type* unsigned_type = IntType(ik_unsigned_long);
    a_type* typedef_type = alloc_type(tk_typeref);
    typedef_type->variant.typeref.type = int_type;
    typedef_type->source_corresp.name = const_cast<char*>("count_t");

    identifier_locator locator;
    make_locator_for_type_name(int_type, &locator, Pos(4, 6));
    symbol_header* int_name = locator.header;
    ASSERT_NE(int_name, nullptr);
    EXPECT_EQ(Text(int_name), "operator int");
    // Three characters for "int" and nine for "operator " with its blank make twelve.
    EXPECT_EQ(int_name->length, 3u + 9u);
    EXPECT_EQ(locator.name_flags, ilnf_conversion_function);
    EXPECT_EQ(locator.state_flags, 0);
    EXPECT_EQ(locator.operator_info.conversion_type, int_type);
    EXPECT_EQ(locator.position.column, 6);
    EXPECT_NE(Enter("operator int"), int_name) << "not in the identifier table";

    make_locator_for_type_name(unsigned_type, &locator, Pos(5));
    symbol_header* unsigned_name = locator.header;
    EXPECT_EQ(Text(unsigned_name), "operator unsigned long");

    // The same type, or a compatible one, finds the cached name.
    make_locator_for_type_name(int_type, &locator, Pos(6));
    EXPECT_EQ(locator.header, int_name);
    make_locator_for_type_name(typedef_type, &locator, Pos(6));
    // The typedef stands for int and shares its header, so both spellings name the same conversion
    // function. The locator still carries the type that was asked for, as the next check shows,
    // and callers can tell the two apart by it.
    EXPECT_EQ(locator.header, int_name);
    EXPECT_EQ(locator.operator_info.conversion_type, typedef_type);
    make_locator_for_type_name(unsigned_type, &locator, Pos(6));
    EXPECT_EQ(locator.header, unsigned_name);

    // The error type makes an erroneous locator at the error position.
    error_position = Pos(77, 2);
    // The position passed in is ignored for the error type; error_position is used instead.
    make_locator_for_type_name(get_error_type(), &locator, Pos(6));
    // There is no header in this case, so a user of the locator has to test ilsf_erroneous before
    // reading the name.
    EXPECT_EQ(locator.header, nullptr);
    EXPECT_EQ(locator.state_flags, ilsf_erroneous);
    EXPECT_EQ(locator.name_flags, ilnf_conversion_function);
    EXPECT_EQ(locator.position.seq, 77u);
    EXPECT_EQ(locator.operator_info.conversion_type, get_error_type());

    // The cache belongs to the unit.
    symbol_tbl_init_for_trans_unit();
    // The per-unit call is enough to drop the cached conversion names. They are tied to types of
    // the unit, and no reset has taken place here.
    make_locator_for_type_name(int_type, &locator, Pos(6));
    EXPECT_NE(locator.header, int_name);
    EXPECT_EQ(Text(locator.header), "operator int");
}

// ---------------------------------------------------------------------------
// Nameless symbols

TEST_F(SymbolTableTest, NamelessAndUnnamedSymbols) {
    a_scope_stack_entry& block = PushBlock();
    a_symbol* nameless = make_nameless_symbol(sk_class_or_struct, Pos(3));
    EXPECT_EQ(Text(nameless->header), "<unnamed>");
    EXPECT_EQ(nameless->header->length, 9u);
    EXPECT_EQ(nameless->scope_number, block.number) << "the declaration level's number";
    // Namelessness is decided by the identity of the header, not by its text: the other symbols in
    // this test also read "<unnamed>" and are not nameless in this sense.
    EXPECT_TRUE(symbol_has_no_name(nameless));
    EXPECT_FALSE(symbol_is_unnamed_namespace(nameless));
    EXPECT_EQ(make_nameless_symbol(sk_enum, Pos(4))->header, nameless->header);

    // The unnamed namespace's header is another one.
    PushBlock();
    // The current depth is 2 and the declaration depth is set back to 1. With the two apart, the
    // scope numbers show which of them each function uses.
    decl_scope_depth = 1;
    a_symbol* unnamed_ns = make_unnamed_namespace_symbol(Pos(5));
    EXPECT_EQ(unnamed_ns->kind, sk_namespace);
    EXPECT_EQ(Text(unnamed_ns->header), "<unnamed>");
    EXPECT_EQ(unnamed_ns->scope_number, scope_stack[2].number) << "the current level's number";
    EXPECT_FALSE(symbol_has_no_name(unnamed_ns));
    EXPECT_TRUE(symbol_is_unnamed_namespace(unnamed_ns));
    EXPECT_NE(unnamed_ns->header, nameless->header);

    // Each call makes a header of its own, so two such symbols do not look like declarations of
    // one name, even at the same position.
    a_symbol* fresh1 = make_symbol_with_unnamed_name(sk_variable, Pos(6));
    a_symbol* fresh2 = make_symbol_with_unnamed_name(sk_variable, Pos(6));
    EXPECT_NE(fresh1->header, fresh2->header);
    EXPECT_EQ(Text(fresh1->header), "<unnamed>");
    EXPECT_EQ(fresh1->scope_number, block.number);
    EXPECT_FALSE(symbol_has_no_name(fresh1));

    // Here the caller supplies the scope number, and the header is shared between calls whatever
    // the number. It is distinct from the headers of the other kinds of unnamed symbol.
    a_symbol* numbered = make_unnamed_symbol(sk_type, Pos(7), 42);
    EXPECT_EQ(numbered->scope_number, 42);
    EXPECT_EQ(make_unnamed_symbol(sk_type, Pos(7), 43)->header, numbered->header);
    for (a_symbol* s : {nameless, unnamed_ns, fresh1})
        EXPECT_NE(numbered->header, s->header);

    // A single symbol, made on the first request and returned again after that, so it can be
    // recognised by its address.
    a_symbol* field = unnamed_field_symbol();
    EXPECT_EQ(field->kind, sk_field);
    EXPECT_EQ(unnamed_field_symbol(), field);
    EXPECT_EQ(Text(field->header), "<unnamed>");
    for (a_symbol* s : {nameless, unnamed_ns, fresh1, numbered})
        EXPECT_NE(field->header, s->header);
    // An identifier entered with this text gets another header, so none of the five symbols can be
    // reached by spelling.
    for (a_symbol* s : {nameless, unnamed_ns, fresh1, numbered, field})
        EXPECT_NE(Enter("<unnamed>"), s->header);
    Pop();
    Pop();
}

// ---------------------------------------------------------------------------
// Entering names

TEST_F(SymbolTableTest, KeywordsAreEnteredWithoutAScope) {
    a_symbol* auto_kw = enter_keyword(64, "auto");
    EXPECT_EQ(auto_kw->kind, sk_keyword);
    EXPECT_EQ(auto_kw->variant.keyword.token_code, 64u);
    EXPECT_EQ(auto_kw->variant.keyword.flags & 0x03, 0);
    EXPECT_EQ(auto_kw->scope_number, -1);
    EXPECT_EQ(auto_kw->position.seq, 0u);
    EXPECT_EQ(Text(auto_kw->header), "auto");
    EXPECT_EQ(Active(auto_kw->header), std::vector<a_symbol*>{auto_kw});
    // A keyword belongs to no scope level, so it keeps scope number -1 and is chained through
    // next_in_scope on this separate list.
    EXPECT_EQ(no_scope_symbols, auto_kw);

    // A later entry of the name comes first.
    a_symbol* inline_c = enter_keyword(138, "inline");
    // The same name is entered twice with different codes. The header's list takes new symbols at
    // the front, so a lookup now returns 139, while the no-scope list below appends at its tail.
    a_symbol* inline_cpp = enter_keyword(139, "inline");
    EXPECT_EQ(Active(inline_c->header), (std::vector<a_symbol*>{inline_cpp, inline_c}));
    identifier_locator locator = null_locator;
    EXPECT_EQ(find_or_enter_identifier("inline", 6, &locator)->variant.keyword.token_code, 139u);

    // The no-scope list keeps the order of entry.
    std::vector<a_symbol*> listed;
    for (a_symbol* s = no_scope_symbols; s != nullptr; s = s->next_in_scope)
        listed.push_back(s);
    EXPECT_EQ(listed, (std::vector<a_symbol*>{auto_kw, inline_c, inline_cpp}));
    EXPECT_EQ(no_scope_symbols_tail, inline_cpp);

    // Once the file scope is closed, such names go to the inactive lists.
    file_scope_closed = TRUE;
    // With the file scope closed the symbol is still made and linked to its header, but a search
    // of the active list does not find it.
    a_symbol* late = enter_keyword(65, "break");
    EXPECT_EQ(late->header->active, nullptr);
    EXPECT_EQ(late->header->inactive, late);
}

TEST_F(SymbolTableTest, NamesEnteredIntoLevelsAreListedInnermostFirst) {
    a_symbol* outer = enter_symbol_for_name("x", 1, sk_variable, 0);
    EXPECT_EQ(outer->scope_number, file_scope_number);
    EXPECT_EQ(unit_.file_scope_tails.symbols, outer);
    a_scope_stack_entry& block = PushBlock();
    a_symbol* inner = enter_symbol_for_name("x", 1, sk_variable, 1);
    EXPECT_EQ(inner->scope_number, block.number);
    PushBlock();
    a_symbol* innermost = enter_symbol_for_name("x", 1, sk_type, 2);
    // Entered into an outer open level: behind the inner levels' symbols.
    a_symbol* late_outer = enter_symbol_for_name("x", 1, sk_type, 1);
    // The active list is ordered by depth, deepest first, and within a level the later entry comes
    // first: depths 2, 1, 1, 0. Putting late_outer at the very front would let it hide the symbol
    // of the inner block.
    EXPECT_EQ(Active(outer->header), (std::vector<a_symbol*>{innermost, late_outer, inner, outer}));
    EXPECT_EQ(block.embedded_list_tails.symbols, inner);
    // The scope's own list runs the other way, in order of entry, so the later symbol is appended
    // after inner and becomes the tail.
    EXPECT_EQ(inner->next_in_scope, late_outer);
    EXPECT_EQ(block.embedded_list_tails.symbols_tail, late_outer);
    // Depth 2 is the top of the stack, so 3 names a level that does not exist.
    ExpectInternalError([] { enter_symbol_for_name("y", 1, sk_type, 3); },
                        "add_symbol_to_scope_list: bad scope depth");
    // The kind is changed on the open level itself; the level is popped right after, so nothing
    // has to be restored.
    scope_stack[2].kind = ssk_pragma;
    ExpectAssertion([] { enter_symbol_for_name("z", 1, sk_type, 2); },
                    "link_symbol_into_symbol_table: attemping to add symbol to pragma scope");
    Pop();
    Pop();
}

TEST_F(SymbolTableTest, ErroneousLocatorsDeclareSymbolsThatAreNotEntered) {
    identifier_locator locator = null_locator;
    lookup_identifier_name_entry("bad", 3, &locator);
    a_type* klass = alloc_type(tk_struct);
    locator.state_flags = ilsf_erroneous | ilsf_qualifier_is_class;
    locator.qualifier.class_type = klass;
    locator.name_flags = ilnf_lookup_result;
    // An erroneous name still gets a symbol, so later code has something to work with. It is
    // linked neither to the header nor to the scope, though the call names depth 0.
    a_symbol* s = declare_symbol_from_locator(sk_variable, &locator, 0, FALSE);
    EXPECT_EQ(locator.symbol, s);
    // ilnf_lookup_result covers the low three bits, 0x07, and taking bit 0 away leaves 0x06.
    EXPECT_EQ(locator.name_flags, 0x06) << "lookup-result bit 0 cleared";
    EXPECT_TRUE(s->flags & sf_not_entered);
    EXPECT_TRUE(s->flags & sf_parent_is_class);
    EXPECT_EQ(s->parent.class_type, klass);
    EXPECT_EQ(locator.header->active, nullptr);
    EXPECT_EQ(unit_.file_scope_tails.symbols, nullptr);
}

TEST_F(SymbolTableTest, MacroSymbolsAreFoundOnTheActiveListThenOnTheInactiveOne) {
    a_symbol* keyword = enter_keyword(80, "int");
    EXPECT_EQ(find_macro_symbol("int", 3, &curr_identifier_locator), nullptr);
    // Depth -1 enters the macro without a scope, in the same way as a keyword.
    a_symbol* macro = enter_symbol_for_name("int", 3, sk_macro, -1);
    enter_keyword(81, "int"); // in front of the macro
    identifier_locator locator = null_locator;
    // The chain is now keyword 81, macro, keyword 80, so the search has to step over a symbol of
    // another kind instead of looking at the first one alone.
    EXPECT_EQ(find_macro_symbol("int", 3, &locator), macro);
    EXPECT_EQ(locator.header, keyword->header);
    EXPECT_EQ(macro_symbol_of_name(keyword->header), macro);

    // At the end of the unit the no-scope symbols move to the inactive lists.
    symbol_header* header = keyword->header;
    header->inactive = header->active;
    header->active = nullptr;
    // The inactive list is consulted only once file_scope_closed is set. Before that, a symbol
    // found there would be one that is no longer visible.
    EXPECT_EQ(macro_symbol_of_name(header), nullptr);
    file_scope_closed = TRUE;
    EXPECT_EQ(macro_symbol_of_name(header), macro);
    EXPECT_EQ(find_macro_symbol("other", 5, &locator), nullptr);
}

TEST_F(SymbolTableTest, LabelsBelongToTheirFunction) {
    ExpectAssertion([] { find_label_symbol(Enter("done")); },
                    "find_label_symbol: not in a function");
    a_scope_stack_entry& function = PushFunctionLevel();
    a_scope_stack_entry& block = PushBlock();
    symbol_header* header = Enter("done");
    // The chain is built by hand to control its order: a label of another function, a label of the
    // block, a variable with the function's number and the function's own label. The first three
    // are decoys that the search must pass.
    a_symbol* other_function = alloc_symbol(sk_label, header, Pos(1));
    other_function->scope_number = new_scope_number();
    a_symbol* local = alloc_symbol(sk_label, header, Pos(2));
    local->scope_number = block.number;
    a_symbol* variable = alloc_symbol(sk_variable, header, Pos(3));
    variable->scope_number = function.number;
    a_symbol* label = alloc_symbol(sk_label, header, Pos(4));
    label->scope_number = function.number;
    header->active = other_function;
    other_function->next = local;
    local->next = variable;
    variable->next = label;

    // Without local labels a label counts only if it has the function's number, so the one in the
    // block is passed over although it comes earlier.
    EXPECT_EQ(find_label_symbol(header), label);
    gnu_c_mode = TRUE; // local labels
    // In this mode labels of open blocks count as well, and the block's label comes before the
    // function's in the chain.
    EXPECT_EQ(find_label_symbol(header), local);
    PushBlock(); // a deeper level still sees it
    EXPECT_EQ(find_label_symbol(header), local);
    Pop();
    // Gives the label the number of another function. With the mode switched off again no
    // candidate is left, and the result is null instead of a label from elsewhere.
    label->scope_number = other_function->scope_number;
    gnu_c_mode = FALSE;
    EXPECT_EQ(find_label_symbol(header), nullptr);
    Pop();
    Pop();
}

TEST_F(SymbolTableTest, PredeclaredClassSymbols) {
    language_dialect = ld_cplusplus;
    a_type* type_info = alloc_type(tk_class);
    // The symbol and the type are linked in both directions and the header is the one in the
    // identifier table, but the symbol is not put on that header's list. The name stays invisible
    // to lookups until something enters it.
    a_symbol* s = enter_predeclared_class_symbol(type_info, "type_info");
    EXPECT_EQ(s->kind, sk_class_or_struct);
    EXPECT_EQ(s->header, Enter("type_info"));
    EXPECT_EQ(s->position.seq, 0u);
    EXPECT_EQ(s->variant.class_struct_union.type, type_info);
    EXPECT_EQ(type_info->source_corresp.symbol, s);
    EXPECT_STREQ(type_info->source_corresp.name, "type_info");
    EXPECT_EQ(s->header->active, nullptr) << "on no list";
    EXPECT_EQ(s->scope_number, -1);

    // A type holds a single symbol, so a second call is refused instead of replacing the first
    // link. A union is refused by its type kind.
    ExpectAssertion([&] { enter_predeclared_class_symbol(type_info, "type_info"); },
                    "enter_predeclared_class_symbol: class already has a symbol");
    ExpectAssertion([&] { enter_predeclared_class_symbol(alloc_type(tk_union), "u"); },
                    "enter_predeclared_class_symbol: not a class type");
}

TEST_F(SymbolTableTest, NamespaceStdIsPredeclaredAndEnteredOnce) {
    language_dialect = ld_cplusplus;
    declare_std_namespace();
    a_symbol* std_symbol = std_namespace_symbol;
    ASSERT_NE(std_symbol, nullptr);
    EXPECT_EQ(std_symbol->kind, sk_namespace);
    EXPECT_EQ(std_symbol->header, Enter("std"));
    EXPECT_EQ(std_symbol->scope_number, 0);
    EXPECT_EQ(std_symbol->position.seq, 0u);
    a_namespace* ns = std_symbol->variant.namespace_info.ptr;
    ASSERT_NE(ns, nullptr);
    EXPECT_EQ(ns->source_corresp.symbol, std_symbol);
    EXPECT_STREQ(ns->source_corresp.name, "std");
    EXPECT_EQ(file_scope_->namespaces, ns);
    a_scope* ns_scope = ns->variant.scope;
    ASSERT_NE(ns_scope, nullptr);
    EXPECT_EQ(ns_scope->kind, sck_namespace);
    EXPECT_EQ(ns_scope->assoc.namespace_entry, ns);
    // The namespace scope exists but is not on the scope stack, which -1 records.
    EXPECT_EQ(ns_scope->scope_stack_depth, -1);
    EXPECT_EQ(file_scope_->nested_scopes, ns_scope);
    // The stack depths and the current region must read as they did before the call, because the
    // declaration happens in the middle of ordinary work at file scope.
    EXPECT_EQ(curr_scope_depth, 0);
    EXPECT_EQ(decl_scope_depth, 0);
    EXPECT_EQ(namespace_scope_depth, 0);
    EXPECT_EQ(curr_il_region, file_scope_region);
    EXPECT_TRUE(namespace_pointers_block(std_symbol)->flags & pbf_closed);
    EXPECT_EQ(std_symbol->header->active, nullptr) << "not visible yet";

    identifier_locator first = null_locator;
    first.position = Pos(12, 3);
    // The first call links the symbol and gives it the position of that use. The second returns
    // the same symbol and changes nothing: the position stays at 12 and the list still has one
    // entry, where linking it twice would tie the list into a loop.
    EXPECT_EQ(enter_std_namespace_once(&first), std_symbol);
    identifier_locator second = null_locator;
    second.position = Pos(20, 1);
    EXPECT_EQ(enter_std_namespace_once(&second), std_symbol);
    EXPECT_EQ(std_symbol->position.seq, 12u);
    EXPECT_EQ(Active(std_symbol->header), std::vector<a_symbol*>{std_symbol});
    EXPECT_EQ(unit_.file_scope_tails.symbols, std_symbol);
    EXPECT_EQ(std_symbol->next_in_scope, nullptr);

    // Declaring it needs the file scope alone on the stack.
    PushBlock();
    ExpectAssertion([] { declare_std_namespace(); }, "declare_std_namespace: not at file scope");
    Pop();
    // A new unit starts without the namespace, so it has to be declared again before it can be
    // entered.
    symbol_tbl_init_for_trans_unit();
    ExpectAssertion([&] { enter_std_namespace_once(&first); },
                    "enter_std_namespace_once: std namespace not declared");
}

TEST_F(SymbolTableTest, TheErrorClassTemplateIsMadeOncePerUnit) {
    a_symbol* s = error_class_template_symbol();
    EXPECT_EQ(error_class_template_symbol(), s);
    EXPECT_EQ(s->kind, sk_class_template);
    EXPECT_EQ(Text(s->header), "<error>");
    // Compares the whole flag word and not single bits, so an additional flag on this symbol makes
    // the test fail.
    EXPECT_EQ(s->flags, sf_not_entered | sf_template_parameter);
    template_symbol_supplement* info = s->variant.template_info;
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->flags & tssf_error_template);
    EXPECT_EQ(info->class_key, tk_class);
    // The parameter list is present but empty, so code that walks the parameters of a template
    // needs no special case for this one.
    ASSERT_NE(info->cache_param_list, nullptr);
    EXPECT_EQ(info->cache_param_list->parameters, nullptr);
    EXPECT_EQ(info->cache_param_list->scope_number, -1);
    symbol_tbl_init_for_trans_unit();
    EXPECT_NE(error_class_template_symbol(), s);
}

// ---------------------------------------------------------------------------
// Symbol queries

TEST_F(SymbolTableTest, TheILEntityOfASymbol) {
    a_constant* constant = alloc_constant(ck_integer);
    a_type* type = IntType();
    a_type* klass = alloc_type(tk_struct);
    a_variable* variable = alloc_variable(1);
    a_field* field = alloc_field();
    a_routine* routine = alloc_routine();
    a_label* label = alloc_label();
    a_namespace* ns = alloc_namespace(FALSE);
    a_template* templ = alloc_template();
    a_macro_entry* macro_entry = alloc_macro_entry();
    // A macro symbol points at a definition, which in turn points at the entry, so this is the one
    // kind here with an extra step between symbol and entity.
    a_macro_definition definition{};
    definition.il_entry = macro_entry;

    struct Case {
        a_symbol_kind kind;
        void* entity;
        an_il_entry_kind entry_kind;
    };
    const Case cases[] = {
        {sk_macro, macro_entry, iek_macro},
        {sk_constant, constant, iek_constant},
        {sk_type, type, iek_type},
        {sk_class_or_struct, klass, iek_type},
        {sk_union, klass, iek_type},
        {sk_enum, type, iek_type},
        {sk_variable, variable, iek_variable},
        {sk_static_data_member, variable, iek_variable},
        {sk_field, field, iek_field},
        {sk_member_function, routine, iek_routine},
        {sk_routine, routine, iek_routine},
        {sk_label, label, iek_label},
        {sk_class_template, templ, iek_template},
        {sk_function_template, templ, iek_template},
        {sk_namespace, ns, iek_namespace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(symbol_kind_names[c.kind]);
        a_symbol* s = alloc_symbol(c.kind, Enter("e"), null_source_position);
        // 99 is none of the kinds expected below, so it shows that the call writes the kind even
        // when there is no entity.
        an_il_entry_kind kind = an_il_entry_kind(99);
        EXPECT_EQ(assoc_il_entry_and_kind(s, &kind), nullptr);
        EXPECT_EQ(kind, iek_none);
        EXPECT_EQ(source_corresp_for_symbol(s), nullptr);
        // Of the three queries on a symbol without an entity two answer null and this one asserts,
        // so it suits callers that know the entity is there.
        ExpectAssertion([&] { il_entry_for_symbol(s); },
                        "il_entry_for_symbol: NULL assoc IL entry ptr");
        // Each kind keeps its pointer in its own part of the variant. A new kind with an entity
        // needs a case here as well as a row in the table.
        switch (c.kind) {
        case sk_macro:
            s->variant.macro = &definition;
            break;
        case sk_constant:
            s->variant.constant = constant;
            break;
        case sk_type:
            s->variant.type.ptr = type;
            break;
        case sk_class_or_struct:
        case sk_union:
            s->variant.class_struct_union.type = klass;
            break;
        case sk_enum:
            s->variant.enumeration.type = type;
            break;
        case sk_variable:
            s->variant.variable.ptr = variable;
            break;
        case sk_static_data_member:
            s->variant.static_data_member.ptr = variable;
            break;
        case sk_field:
            s->variant.field.ptr = field;
            break;
        case sk_member_function:
        case sk_routine:
            s->variant.routine.ptr = routine;
            break;
        case sk_label:
            s->variant.label.ptr = label;
            break;
        case sk_class_template:
        case sk_function_template:
            s->variant.template_info->il_template_entry = templ;
            break;
        case sk_namespace:
            s->variant.namespace_info.ptr = ns;
            break;
        default:
            break;
        }
        EXPECT_EQ(assoc_il_entry_and_kind(s, &kind), c.entity);
        EXPECT_EQ(kind, c.entry_kind);
        EXPECT_EQ(il_entry_for_symbol(s), c.entity);
        // The addresses can agree only because source_corresp sits at offset 0 in each of these
        // entity types. Putting a member in front of it would break code that converts between the
        // two.
        EXPECT_EQ(static_cast<void*>(source_corresp_for_symbol(s)), c.entity);
    }
    for (a_symbol_kind kind : {sk_keyword, sk_undefined, sk_extern_variable, sk_projection,
                               sk_overloaded_function, sk_parameter, sk_namespace_projection}) {
        an_il_entry_kind entry_kind;
        a_symbol* s = alloc_symbol(kind, Enter("e"), null_source_position);
        s->variant.namespace_projection = s; // a non-null kind part
        // The kind part holds a non-null pointer, so a null result shows that the kind is checked
        // before the variant is read.
        EXPECT_EQ(assoc_il_entry_and_kind(s, &entry_kind), nullptr) << symbol_kind_names[kind];
        EXPECT_EQ(entry_kind, iek_none);
    }
}

TEST_F(SymbolTableTest, TheRoutineTypeASymbolDenotes) {
    a_type* routine_type = alloc_type(tk_routine);
    a_type* pointer = alloc_type(tk_pointer);
    pointer->variant.pointer.type = routine_type;
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = pointer;
    a_type* named = alloc_type(tk_typeref);
    // The finished chain is typedef, array, pointer, routine, so one symbol with this type makes
    // the search take three different steps.
    named->variant.typeref.type = array;
    a_type* member_pointer = alloc_type(tk_ptr_to_member);
    member_pointer->variant.ptr_to_member.type = routine_type;
    a_type* int_pointer = alloc_type(tk_pointer);
    int_pointer->variant.pointer.type = IntType();

    a_variable* variable = alloc_variable(1);
    variable->type = named;
    a_symbol* v = alloc_symbol(sk_variable, Enter("v"), null_source_position);
    v->variant.variable.ptr = variable;
    EXPECT_EQ(type_of_symbol(v), routine_type);

    a_symbol* t = alloc_symbol(sk_type, Enter("t"), null_source_position);
    for (a_type* type : {routine_type, pointer, array, named, member_pointer}) {
        t->variant.type.ptr = type;
        EXPECT_EQ(type_of_symbol(t), routine_type);
    }
    // A pointer to int has a layer to strip but no routine underneath, and plain int has nothing
    // to strip; both end in null.
    for (a_type* type : {int_pointer, IntType()}) {
        t->variant.type.ptr = type;
        EXPECT_EQ(type_of_symbol(t), nullptr);
    }

    a_routine* prototype = alloc_routine();
    prototype->type = routine_type;
    prototype->special_kind = sfk_destructor;
    a_symbol* templ = alloc_symbol(sk_function_template, Enter("f"), null_source_position);
    // A function template has no routine of its own here; the type and the special kind are both
    // read from its prototype.
    templ->variant.template_info->prototype_routine = prototype;
    EXPECT_EQ(type_of_symbol(templ), routine_type);
    EXPECT_EQ(special_function_kind_of_symbol(templ), sfk_destructor);

    a_symbol* label = alloc_symbol(sk_label, Enter("l"), null_source_position);
    EXPECT_EQ(type_of_symbol(label), nullptr);
    EXPECT_EQ(special_function_kind_of_symbol(label), 0);

    // Special kinds are seen through projections.
    a_routine* ctor = alloc_routine();
    // The member is reached through two kinds of projection that keep their target in different
    // places, one in a supplement and one directly in the variant.
    ctor->special_kind = sfk_constructor;
    a_symbol* member = alloc_symbol(sk_member_function, Enter("S"), null_source_position);
    member->variant.routine.ptr = ctor;
    a_symbol* projection = alloc_symbol(sk_projection, Enter("S"), null_source_position);
    projection->variant.projection.extra_info->projected = member;
    a_symbol* ns_projection =
        alloc_symbol(sk_namespace_projection, Enter("S"), null_source_position);
    ns_projection->variant.namespace_projection = member;
    for (a_symbol* s : {member, projection, ns_projection})
        EXPECT_EQ(special_function_kind_of_symbol(s), sfk_constructor);
}

TEST_F(SymbolTableTest, OverloadSetsAndTemplateParameterConstants) {
    a_symbol* set = alloc_symbol(sk_overloaded_function, Enter("f"), null_source_position);
    a_symbol* routine = alloc_symbol(sk_routine, set->header, null_source_position);
    a_symbol* templ = alloc_symbol(sk_function_template, set->header, null_source_position);
    a_symbol* projection = alloc_symbol(sk_namespace_projection, set->header, null_source_position);
    projection->variant.namespace_projection = templ;
    // The set points at its first member and the others follow through next, so the chain here is
    // routine, then projection. The template is not on the chain itself and is found only by
    // looking through the projection.
    set->variant.overloaded_function.first = routine;
    routine->next = projection;
    EXPECT_TRUE(overload_set_has_function_template(set));
    // Projecting a plain routine leaves the chain the same length, which shows that the target
    // decides and not the presence of a projection.
    projection->variant.namespace_projection = routine;
    EXPECT_FALSE(overload_set_has_function_template(set));
    ExpectAssertion([&] { overload_set_has_function_template(routine); },
                    "overload_set_has_function_template: not an overload set");

    a_symbol* s = alloc_symbol(sk_constant, Enter("N"), null_source_position);
    EXPECT_FALSE(symbol_is_template_param_constant(s));
    s->variant.constant = alloc_constant(ck_integer);
    EXPECT_FALSE(symbol_is_template_param_constant(s));
    s->variant.constant = alloc_constant(ck_template_param);
    EXPECT_TRUE(symbol_is_template_param_constant(s));
    // The constant is still a template parameter constant after this, but of another kind than the
    // one it was allocated with, and that no longer qualifies.
    set_template_param_constant_kind(s->variant.constant, 1);
    EXPECT_FALSE(symbol_is_template_param_constant(s));
}

TEST_F(SymbolTableTest, NamespaceMembership) {
    language_dialect = ld_cplusplus;
    a_namespace* outer = alloc_namespace(FALSE);
    a_namespace* alias = alloc_namespace(TRUE);
    // An alias has no members of its own, so membership must be recorded in the namespace it
    // stands for.
    alias->variant.namespace_entry = outer;
    a_symbol* s = alloc_symbol(sk_type, Enter("T"), null_source_position);
    a_type* type = alloc_type(tk_struct);
    // The flags are set beforehand to describe a class parent. Since they decide how the parent
    // pointer is read, leaving them would make a namespace pass for a class.
    s->flags |= sf_parent_is_class;
    type->source_corresp.flags2 |= scf2_class_member;
    set_namespace_membership(s, type, alias);
    EXPECT_EQ(s->parent.namespace_entry, outer);
    EXPECT_FALSE(s->flags & sf_parent_is_class);
    EXPECT_EQ(type->source_corresp.parent.namespace_entry, outer);
    EXPECT_FALSE(type->source_corresp.flags2 & scf2_class_member);

    // Without a namespace: nothing at file scope, the namespace of the
    // innermost namespace level otherwise.
    a_symbol* at_file_scope = alloc_symbol(sk_type, Enter("U"), null_source_position);
    // Both the entity and the namespace may be null; then only the symbol is updated, from the
    // scope stack.
    set_namespace_membership(at_file_scope, nullptr, nullptr);
    EXPECT_EQ(at_file_scope->parent.namespace_entry, nullptr);

    a_symbol* ns_symbol = alloc_symbol(sk_namespace, Enter("N"), null_source_position);
    a_namespace* ns = alloc_namespace(FALSE);
    ns_symbol->variant.namespace_info.ptr = ns;
    ns->source_corresp.symbol = ns_symbol;
    push_namespace_scope(ssk_namespace, ns);
    EXPECT_EQ(namespace_scope_depth, 1);
    a_symbol* inside = alloc_symbol(sk_type, Enter("V"), null_source_position);
    set_namespace_membership(inside, nullptr, nullptr);
    EXPECT_EQ(inside->parent.namespace_entry, ns);
    PushBlock();
    a_symbol* in_block = alloc_symbol(sk_type, Enter("W"), null_source_position);
    set_namespace_membership(in_block, nullptr, nullptr);
    // The block is inside the namespace level, but the symbol belongs to the block, so no
    // namespace is recorded.
    EXPECT_EQ(in_block->parent.namespace_entry, nullptr) << "not the namespace level";
    Pop();
    // The scope's kind is altered to reach the internal check and set back below, before the level
    // is popped.
    scope_stack[1].assoc_scope->kind = sck_block;
    ExpectAssertion([&] { set_namespace_membership(inside, nullptr, nullptr); },
                    "set_namespace_membership: unexpected scope kind");
    scope_stack[1].assoc_scope->kind = sck_namespace;
    pop_namespace_scope();

    // Class parents lead out to the namespace.
    a_type* enclosing = alloc_type(tk_class);
    // Builds the chain that the query has to climb: member, nested class, enclosing class, outer
    // namespace.
    enclosing->source_corresp.parent.namespace_entry = outer;
    a_type* nested = alloc_type(tk_class);
    nested->source_corresp.parent.class_type = enclosing;
    nested->source_corresp.flags2 |= scf2_class_member;
    a_symbol* member = alloc_symbol(sk_field, Enter("m"), null_source_position);
    member->parent.class_type = nested;
    member->flags |= sf_parent_is_class;
    EXPECT_EQ(enclosing_namespace_of_symbol(member), outer);
    EXPECT_EQ(enclosing_namespace_of_symbol(s), outer);

    a_type* copy = alloc_type(tk_struct);
    // Copies the parent together with the flag that says what it is. The second copy, from a
    // namespace member, has to clear the flag that this one set.
    copy_namespace_membership_to_type(copy, member);
    EXPECT_EQ(copy->source_corresp.parent.class_type, nested);
    EXPECT_TRUE(copy->source_corresp.flags2 & scf2_class_member);
    copy_namespace_membership_to_type(copy, s);
    EXPECT_EQ(copy->source_corresp.parent.namespace_entry, outer);
    EXPECT_FALSE(copy->source_corresp.flags2 & scf2_class_member);
}

TEST_F(SymbolTableTest, ScopeInfoWithoutScopeHidesTheScopeNumberForTheCall) {
    a_symbol* s = alloc_symbol(sk_variable, Enter("v"), Pos(3));
    // No scope with number 5 has been made in this test, so the number does not lead to a unit.
    // The call must work without it and leave it in the symbol as it was.
    s->scope_number = 5;
    a_variable* variable = alloc_variable(1);
    enter_symbol_scope_info_without_scope(&variable->source_corresp, s);
    EXPECT_EQ(variable->source_corresp.symbol, s);
    EXPECT_STREQ(variable->source_corresp.name, "v");
    EXPECT_EQ(variable->source_corresp.position.seq, 3u);
    EXPECT_EQ(s->scope_number, 5);
}

// ---------------------------------------------------------------------------
// Free lists and small records

TEST_F(SymbolTableTest, SmallNodesAreRecycledAndForgottenAtReset) {
    // next comes first because the free lists chain nodes of different sizes through their first
    // pointer.
    struct Node {
        Node* next;
        uintptr_t payload;
    };
    auto take = [] {
        return static_cast<Node*>(alloc_symbol_tbl_node(stnk_symbol_list_node, sizeof(Node)));
    };
    Node* a = take();
    Node* b = take();
    Node* c = take();
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(a->payload, 0u);
    // The chain is linked by hand and freed by its head in one call, so the last node's next has
    // to be null.
    a->next = b;
    b->next = c;
    // Fills the nodes with a recognisable value; a recycled node that still carried it would hand
    // old data to its next user.
    for (Node* n : {a, b, c})
        n->payload = 0x5A5A;
    free_symbol_tbl_node_chain(stnk_symbol_list_node, a);
    // Collected in a set because the order in which recycled nodes come back is not part of the
    // rule, only that these same three do.
    std::set<Node*> again;
    for (int i = 0; i < 3; ++i) {
        Node* n = take();
        EXPECT_EQ(n->next, nullptr);
        EXPECT_EQ(n->payload, 0u) << "cleared when taken";
        again.insert(n);
    }
    EXPECT_EQ(again, (std::set<Node*>{a, b, c}));
    EXPECT_EQ(symbol_tbl_free_lists[stnk_symbol_list_node], nullptr);

    // Another kind keeps its own list; a reset empties them all.
    free_symbol_tbl_node_chain(stnk_progenitor_entry, a);
    // By now a has been taken again and its next is null, so it was freed as a chain of one node,
    // this time under another kind.
    EXPECT_EQ(symbol_tbl_free_lists[stnk_symbol_list_node], nullptr);
    EXPECT_EQ(symbol_tbl_free_lists[stnk_progenitor_entry], a);
    // The lists must be emptied together with the tables; otherwise a node from before the reset
    // could be handed out afterwards.
    symbol_tbl_reset();
    EXPECT_EQ(symbol_tbl_free_lists[stnk_progenitor_entry], nullptr);
}

} // namespace
