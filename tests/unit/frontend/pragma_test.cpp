// Pragmas: recognition of #pragma lines and _Pragma operators, the capture of
// pending pragmas with their tokens or text, their binding to a declaration
// or statement, and the directive-time pragmas of the front end.

#include "frontend/preprocess_support.h"
#include "parser/qor/pragma.h"

#include <string>

namespace {

class PragmaTest : public PreprocessTest {
protected:
    // Reads the text's tokens up to the first ";" (the pragmas captured on the
    // way wait in curr_token_pragmas).
    void ReadTo(const std::string& text) {
        OpenSource(Lines(text), "t.c");
        while (get_token() != tok_semicolon && curr_token != tok_end_of_source) {
        }
    }

    // The kinds of a pending pragma list, by name.
    static std::string Names(a_pending_pragma* list) {
        std::string out;
        for (a_pending_pragma* p = list; p; p = p->next)
            out += (out.empty() ? "" : " ") + std::string(pragma_kind_name(p->description->kind));
        return out;
    }

    // The operand tokens of a pending pragma, as text.
    static std::string Operands(a_pending_pragma* p) {
        begin_token_text(p->name_position, FALSE);
        token_list_to_string(p->tokens.head);
        return token_text_copy();
    }
};

TEST_F(PragmaTest, NamesAreMatchedWholeAndCaseSensitively) {
    Tokens("#pragma Pack\n#pragma packed\n#pragma pack(1)\n#pragma STDC FP_CONTRACT ON\n"
           "#pragma 3\n#pragma\n");
    // pack is not enabled; STDC is never registered.
    EXPECT_EQ(Diagnostics(), "Pz161w Pz161w Pz161w Pz161w Pz161w Pz161w");
    TearDown();
    SetUp();
    targ_pragma_pack_allowed = TRUE;
    init_pragma_kind_descriptions();
    Tokens("#pragma pack(1)\n");
    targ_pragma_pack_allowed = FALSE;
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    // The C++ kinds are unrecognized in C.
    Tokens("#pragma instantiate x\n");
    EXPECT_EQ(Tags(), "Pz161");
}

TEST_F(PragmaTest, CapturedPragmasWaitForTheNextToken) {
    ReadTo("#pragma location = (2 + 3)\nint x;");
    // The next-construct pragma rides on "int".
    EXPECT_EQ(Names(curr_token_pragmas), "");
    TearDown();
    SetUp();
    OpenSource("#pragma location = 0x10\n#pragma optimize   speed ,  size\nint x;\n", "t.c");
    get_token();
    ASSERT_EQ(Names(curr_token_pragmas), "location optimize");
    a_pending_pragma* location = curr_token_pragmas;
    a_pending_pragma* optimize = location->next;
    EXPECT_EQ(Operands(location), "= 16") << "the name is not kept";
    EXPECT_EQ(location->name_position.column, 9);
    EXPECT_EQ(location->directive_position.column, 1);
    // A text-keeping kind keeps its name and operands as text.
    EXPECT_STREQ(optimize->text, "optimize speed, size");
    EXPECT_EQ(optimize->tokens.head, nullptr);
    EXPECT_EQ(Tags(), "");
}

TEST_F(PragmaTest, BindingToADeclaration) {
    OpenSource("#pragma location = 2\nint x;\n", "t.c");
    get_token();
    EXPECT_TRUE(select_curr_construct_pragmas(FALSE));
    EXPECT_EQ(curr_token_pragmas, nullptr);
    a_pending_pragma* taken = take_pending_pragmas_of_kind(pk_location, nullptr, nullptr, FALSE);
    EXPECT_EQ(Names(taken), "location");
    EXPECT_EQ(take_pending_pragmas_of_kind(pk_location, nullptr, nullptr, FALSE), nullptr);
    free_pending_pragma_list(taken);
    EXPECT_EQ(Tags(), "");
}

TEST_F(PragmaTest, APragmaThatNothingFollowsIsReported) {
    struct Case {
        const char* text;
        const char* diagnostics;
    } cases[] = {
        // A declaration pragma before a token that is no declaration.
        {"#pragma location = 2\n;\n;", "Pz606w"},
        // Lint comments are silent.
        {"/* ARGSUSED */\n;\n;", ""},
        {"#pragma __printf_args\n;\n;", "Pz606w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tokens(c.text);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(PragmaTest, ConstructPragmasOfAStatementKindOnADeclaration) {
    OpenSource("/*NOTREACHED*/ #pragma __printf_args\n", "t.c");
    new_pending_pragma_of_kind(pk_notreached, curr_token_pos);
    new_pending_pragma_of_kind(pk_printf_args, curr_token_pos);
    select_curr_construct_pragmas(FALSE);
    ExpectInternalError([] { process_bound_pragmas(nullptr, nullptr); },
                        "process_pragmas_bound...: invalid arguments");
}

TEST_F(PragmaTest, OnceAndIncludeAliases) {
    Write("a.h", "#pragma once\nint a;\n");
    Write("b.h", "int b;\n");
    EXPECT_EQ(Tokens("#include \"a.h\"\n#include \"a.h\"\n"
                     "#pragma include_alias(\"c.h\", \"b.h\")\n#include \"c.h\"\n"),
              "int a ; int b ;");
    EXPECT_EQ(Tags(), "");
    TearDown();
    SetUp();
    struct Case {
        const char* text;
        const char* diagnostics;
    } cases[] = {
        {"#pragma include_alias(<d.h>, \"b.h\")", "Pa071e"},
        {"#pragma include_alias \"d.h\", \"b.h\"", "Pz125e"},
        {"#pragma include_alias(\"d.h\" \"b.h\")", "Pz253e"},
        {"#pragma include_alias(\"d.h\", 3)", "Pz013e"},
        {"#pragma include_alias(\"d.h\", \"b.h\"", "Pz018e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Tokens(c.text);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(PragmaTest, SystemIncludeMarksTheFile) {
    OpenSource("#pragma system_include\nint\n", "t.c");
    get_token();
    EXPECT_TRUE(curr_source_file_entry()->curr_record->flags & sff_system_header);
}

TEST_F(PragmaTest, PragmaOperators) {
    struct Case {
        const char* text;
        const char* tokens;
        const char* diagnostics;
    } cases[] = {
        {"_Pragma(\"once\") x", "x", "Pz1212e"},
        {"_Pragma(\"message(\\\"hi\\\")\") x ;", "x ;", "--000?"},
        // Inside the arguments of a macro the operator waits for the rescan.
        {"#define M(a) a _Pragma(\"message(\\\"m\\\")\") a\nM(1) z ;", "1 1 z ;", "--000?"},
        {"_Pragma(1) x", "x", "Pz1038e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.text), c.tokens);
        EXPECT_EQ(Diagnostics(), c.diagnostics);
        TearDown();
        SetUp();
    }
}

TEST_F(PragmaTest, APragmaOperatorKeepsItsFormInText) {
    OpenSource("_Pragma(\"location = 4\") int\n", "t.c");
    get_token();
    ASSERT_EQ(Names(curr_token_pragmas), "location");
    EXPECT_TRUE(curr_token_pragmas->flags & ppf_operator_form);
    begin_token_text(curr_token_pragmas->directive_position, FALSE);
    add_pragmas_to_string(curr_token_pragmas);
    EXPECT_STREQ(token_text_copy(), "__pragma(location = 4)");
}

TEST_F(PragmaTest, PreprocessOnlyRunsWriteThePragmas) {
    Write("h.h", "#pragma once\nint h;\n");
    EXPECT_EQ(Flat("#define V 3\n#pragma location = V\n#pragma unknown V\n"
                   "#include \"h.h\"\n#include \"h.h\"\n"),
              "#pragma location = 3|#pragma unknown V|#pragma once|int h;");
    EXPECT_EQ(Tags(), "");
}

} // namespace
