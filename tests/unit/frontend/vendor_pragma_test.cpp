// The maker's pragmas of the front end, driven through their handlers with
// the operand tokens a #pragma line would have captured.

#include "frontend/scanner_support.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/layout.h"

#include <sstream>

namespace {

class VendorPragmaTest : public ScannerTest {
protected:
    void TearDown() override {
        language_save_state = a_language_save_state{};
        // The configured style and the active layout are separate: the first is what "= default"
        // goes back to, the call below sets the flags in force. Both need resetting.
        default_bitfield_layout_style = 0;
        vyr_set_bitfield_layout_style(0);
        targ_little_endian = FALSE;
        migration_mode = FALSE;
        ScannerTest::TearDown();
    }

    // A pending pragma of the kind whose operands are the tokens of the text;
    // the token after the pragma is ";".
    a_pending_pragma* Pragma(int kind, const std::string& operands) {
        // The appended ";" ends the operands and stays in the stream as the token a handler must
        // leave current. Operands must therefore hold no ";" of their own.
        Open(operands + " ;\n");
        get_token();
        a_pending_pragma* pragma = new_pending_pragma_of_kind(kind, curr_token_pos);
        curr_token_pragmas = nullptr;
        // Each token is cached before the next is fetched, as get_token replaces the current one.
        // The end-of-source test keeps the loop finite if the ";" is never met.
        while (curr_token != tok_semicolon && curr_token != tok_end_of_source) {
            cache_curr_token(&pragma->tokens);
            get_token();
        }
        // Terminates the cached operands, so empty operands still give a list with an end to read.
        append_end_of_source_token(&pragma->tokens);
        return pragma;
    }

    // Runs an immediate kind's handler; the stream must continue with ";".
    void Run(int kind, const std::string& operands) {
        a_pending_pragma* pragma = Pragma(kind, operands);
        // The kind must already be registered, since the table entry is used without a null check.
        pragma_kind_table[kind]->handler(pragma);
        EXPECT_EQ(curr_token, tok_semicolon) << operands;
        free_pending_pragma(pragma);
    }

    // A directive-kind handler at the start of each line ("name = ..."), all
    // lines in one file.
    void RunDirectives(int kind, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        Open(text);
        for (size_t k = 0; k < lines.size(); ++k) {
            // Each turn consumes exactly one line of the joined text, so the index only counts
            // lines and the scanner position does the rest.
            fetch_source_line(TRUE, FALSE);
            in_directive_line = TRUE;
            get_token(); // the pragma name
            pragma_kind_table[kind]->directive_handler(kind);
            // Skips what the handler left unread, as after a rejected operand, so that the next
            // fetch starts on a fresh line.
            while (curr_token != tok_newline && curr_token != tok_end_of_source)
                get_token();
            in_directive_line = FALSE;
            // One digit each for extensions and strict mode, a space, then the tags: extensions
            // on, strict off and no message gives "10 " with its trailing space.
            states.push_back(std::to_string(language_extensions_enabled()) +
                             std::to_string(strict_mode) + " " + Tags());
            messages.seen.clear();
        }
    }
    // Grows across calls of RunDirectives; a test that compares it after a second call has to
    // clear it in between.
    std::vector<std::string> states;
};

TEST_F(VendorPragmaTest, KindsAreRegisteredWithTheirNames) {
    struct Case {
        int kind;
        const char* name;
        a_pragma_binding_kind binding;
    } cases[] = {
        {pk_language, "language", pbk_directive},
        {pk_warnings, "warnings", pbk_immediate},
        {pk_bitfields, "bitfields", pbk_immediate},
        {pk_codeseg, "codeseg", pbk_immediate},
        {pk_baseaddr, "baseaddr", pbk_immediate},
        {pk_alignment, "alignment", pbk_immediate},
        {pk_message, "message", pbk_immediate},
        {pk_inline, "inline", pbk_next},
        {pk_important_typedef, "important_typedef", pbk_next},
    };
    for (const Case& c : cases) {
        // Fatal on null because the next lines dereference the entry.
        ASSERT_NE(pragma_kind_table[c.kind], nullptr) << c.name;
        EXPECT_EQ(pragma_kind_table[c.kind]->binding, c.binding) << c.name;
        EXPECT_STREQ(pragma_kind_name(c.kind), c.name);
    }
}

TEST_F(VendorPragmaTest, MessagePrintsItsText) {
    Run(pk_message, "(\"hi\")");
    std::string all;
    for (const SeenMessage& m : messages.seen)
        all += m.text;
    EXPECT_NE(all.find("hi"), std::string::npos) << all;
    EXPECT_EQ(Tags(), "--000"); // a user message

    struct Case {
        const char* operands;
        const char* tags;
    } cases[] = {
        {"\"hi\"", "Pz125"},        // no "("
        {"(x)", "Pa040"},           // no string literal
        {"(L\"wide\")", "Pa040"},   // a wide literal
        {"(\"hi\"", "--000 Pz018"}, // no ")"
        {"(\"hi\") x", "--000 Pz014"},
    };
    for (const Case& c : cases) {
        messages.seen.clear();
        // In the last two rows "--000" comes before the syntax error: the text is printed before
        // the closing parenthesis and the end of the operands are checked.
        Run(pk_message, c.operands);
        EXPECT_EQ(Tags(), c.tags) << c.operands;
    }
}

TEST_F(VendorPragmaTest, OldPragmasAreIgnoredWithAWarning) {
    Run(pk_codeseg, "(x)");
    Run(pk_warnings, "= off");
    EXPECT_EQ(Tags(), "Pa006 Pa006");
    // The tags compared above carry no level, so the kind is checked separately.
    EXPECT_EQ(messages.seen[0].kind, MsMessageKind::Warning);
}

TEST_F(VendorPragmaTest, BitfieldLayoutStyles) {
    struct Case {
        const char* operands;
        bool disjoint;
        bool reversed;
        const char* tags;
    } cases[] = {
        {"= reversed", true, true, ""},
        {"= disjoint_types", true, false, ""},
        {"= reversed_disjoint_types", true, true, ""},
        {"= joined_types", false, true, ""}, // big-endian target
        {"= default", false, true, ""},      // the configured joined style
        {"= sideways", false, true, "Pa007"},
        {"reversed", false, true, "Pz702"},
    };
    // Makes "= default" select the joined style, as its row expects.
    default_bitfield_layout_style = 2;
    for (const Case& c : cases) {
        messages.seen.clear();
        Run(pk_bitfields, c.operands);
        EXPECT_EQ(bitfield_disjoint_types != FALSE, c.disjoint) << c.operands;
        EXPECT_EQ(bitfield_reversed != FALSE, c.reversed) << c.operands;
        EXPECT_EQ(Tags(), c.tags) << c.operands;
    }
    // The joined style takes its bit order from the target: reversed in the big-endian rows above,
    // not reversed here. The style is set again because the flags are worked out in that call.
    targ_little_endian = TRUE;
    vyr_set_bitfield_layout_style(2);
    EXPECT_FALSE(bitfield_reversed);
    ExpectInternalError([] { vyr_set_bitfield_layout_style(3); },
                        "vyr_set_bitfield_layout_style: unexpected style");
}

TEST_F(VendorPragmaTest, LanguageSaveAndRestore) {
    set_default_extensions_mode(FALSE);
    set_default_strict_mode(TRUE);
    // After each line: the extensions, the strict mode, the messages.
    RunDirectives(pk_language, {
                                   "language = extended",
                                   "language = save",
                                   "language = default",
                                   "language = save",
                                   "language = extended",
                                   "language = restore",
                                   "language = restore",
                                   "language = migration_preprocessor_extensions",
                                   "language = sideways",
                                   "language extended",
                               });
    // The first save holds "10" and the second, made after "default", holds "01". The first
    // restore therefore gives "01" and uses up the save, so the next restore reports Pa075 and
    // changes nothing.
    std::vector<std::string> expected = {
        "10 ",      "10 ", "01 ",      "01 Pa074", // the second save replaces the first
        "10 ",      "01 ",                         // the second save's state
        "01 Pa075", "01 ", "01 Pa007", "01 Pz702",
    };
    EXPECT_EQ(states, expected);
    EXPECT_TRUE(migration_mode);

    // A save still open when a file is entered or left is reported there.
    states.clear();
    // RunDirectives clears the messages after the line, so the Pa074 expected below can come only
    // from warn_open_language_save.
    RunDirectives(pk_language, {"language = save"});
    warn_open_language_save();
    EXPECT_EQ(Tags(), "Pa074");
    // A zero sequence number means that no save is open; the report also closes the save.
    EXPECT_EQ(language_save_state.position.seq, 0u);
    // Undoes the strict default set at the start, which this fixture's TearDown does not touch.
    set_default_strict_mode(FALSE);
}

TEST_F(VendorPragmaTest, InlineAndImportantTypedefBindToTheirDeclaration) {
    identifier_locator locator = null_locator;
    // The shared locator is overwritten by each lookup, so its header is passed to alloc_symbol at
    // once.
    auto symbol = [&](a_symbol_kind kind, const char* name) {
        lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
        return alloc_symbol(kind, locator.header, null_source_position);
    };
    a_symbol* f = symbol(sk_routine, "f");
    f->variant.routine.ptr = alloc_routine();
    a_symbol* t = symbol(sk_type, "T");
    t->variant.type.ptr = alloc_type(tk_typeref);
    a_symbol* v = symbol(sk_variable, "v");

    struct Case {
        const char* operands;
        uint8_t flags;
    } cases[] = {
        {"", rf6_inline_requested},
        {"= forced", rf6_inline_requested | rf6_forced_inline},
        {"= never", 0}, // nothing changes, nothing is said
    };
    for (const Case& c : cases) {
        // Cleared for each row; otherwise the bits set by "= forced" would still be there when "=
        // never" expects 0.
        f->variant.routine.ptr->flags6 = 0;
        a_pending_pragma* pragma = Pragma(pk_inline, c.operands);
        pragma_inline_handler(pragma, f, nullptr);
        EXPECT_EQ(f->variant.routine.ptr->flags6, c.flags) << c.operands;
        EXPECT_EQ(curr_token, tok_semicolon);
        free_pending_pragma(pragma);
    }
    EXPECT_EQ(Tags(), "");

    a_pending_pragma* pragma = Pragma(pk_important_typedef, "");
    pragma_important_typedef_handler(pragma, t, nullptr);
    EXPECT_TRUE(t->variant.type.ptr->variant.typeref.typeref_flags2 & trf2_important_typedef);
    // Neither handler accepts a variable: each reports Pa065. The symbol v was given no entity
    // here, so its kind has to be tested before any entity is used.
    pragma_important_typedef_handler(pragma, v, nullptr);
    pragma_inline_handler(pragma, v, nullptr);
    EXPECT_EQ(Tags(), "Pa065 Pa065");
    EXPECT_NE(messages.seen[0].text.find("pragma \"important_typedef\""), std::string::npos)
        << messages.seen[0].text;
    free_pending_pragma(pragma);
}

TEST_F(VendorPragmaTest, TargetPragmaKinds) {
    // Expects the target slots to be empty at the start, as the first name added must land in
    // pk_first_target.
    EXPECT_TRUE(add_target_pragma_kind("vector", FALSE, TRUE, TRUE));
    EXPECT_STREQ(pragma_kind_name(pk_first_target), "vector");
    a_pragma_kind_description* d = pragma_kind_table[pk_first_target];
    EXPECT_EQ(d->binding, pbk_next);
    EXPECT_EQ(d->flags_a, 0xE1);
    EXPECT_EQ(d->construct_handler, object_pragma_list_handler);
    EXPECT_TRUE(add_target_pragma_kind("noreturn_like", TRUE, FALSE, FALSE));
    // The flag byte follows from the three switches: FALSE, TRUE, TRUE gave 0xE1 above, while
    // TRUE, FALSE, FALSE gives 0x99, no construct handler and the option flag.
    EXPECT_EQ(pragma_kind_table[pk_first_target + 1]->flags_a, 0x99);
    EXPECT_EQ(pragma_kind_table[pk_first_target + 1]->construct_handler, nullptr);
    EXPECT_TRUE(pragma_kind_table[pk_first_target + 1]->flags_b & pkb_option_flag);
    // Eight more names after the two above fill all ten target slots, so the next addition is
    // refused and the last slot holds "t9".
    for (int k = 2; k < 10; ++k)
        EXPECT_TRUE(add_target_pragma_kind(("t" + std::to_string(k)).c_str(), FALSE, TRUE, FALSE));
    EXPECT_FALSE(add_target_pragma_kind("eleventh", FALSE, TRUE, FALSE));
    EXPECT_STREQ(pragma_kind_name(pk_last_target), "t9");

    // A list of values is recorded with the declaration that follows.
    a_variable* variable = alloc_variable(0);
    identifier_locator locator = null_locator;
    lookup_identifier_name_entry("handler", 7, &locator);
    a_symbol* symbol = alloc_symbol(sk_variable, locator.header, null_source_position);
    // The recorded entry must point to this variable, not to the symbol that the handler receives.
    symbol->variant.variable.ptr = variable;
    a_pending_pragma* pragma = Pragma(pk_first_target, "= 3, 4");
    object_pragma_list_handler(pragma, symbol, nullptr);
    EXPECT_EQ(Tags(), "");
    a_pragma* entry = file_scope_->pragmas;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, pk_first_target);
    EXPECT_EQ(entry->entity, variable);
    ASSERT_NE(entry->variant.constant, nullptr);
    EXPECT_EQ(entry->variant.constant->variant.integer_value, 3u);
    // The values are chained in source order, 3 and then 4; the fatal checks guard each pointer
    // before it is followed.
    ASSERT_NE(entry->variant.constant->next, nullptr);
    EXPECT_EQ(entry->variant.constant->next->variant.integer_value, 4u);
    free_pending_pragma(pragma);

    // One value only: the comma is left over.
    pragma = Pragma(pk_first_target + 2, "= 3, 4");
    // This handler takes the 3 and stops, so ", 4" remains and gives Pz014. The list handler left
    // no messages, so nothing needs clearing first.
    object_pragma_single_handler(pragma, symbol, nullptr);
    EXPECT_EQ(Tags(), "Pz014");
    free_pending_pragma(pragma);
}

} // namespace
