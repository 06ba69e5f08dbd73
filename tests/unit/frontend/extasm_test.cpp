// Extended asm statements: constraint strings, the operand and clobber
// sections, and the register tables.

#include "frontend/scanner_support.h"
#include "parser/qor/decls.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/extasm.h"

#include <string>
#include <vector>

namespace {

class ExtAsmTest : public ScannerTest {
protected:
    void SetUp() override {
        ScannerTest::SetUp();
        extasm_one_time_init();
        exprutil_reset();
        exprutil_init_for_trans_unit();
    }

    // The operand's classes as their letters, and its flags.
    static std::string Classes(const an_asm_operand* operand) {
        std::string letters;
        for (const an_asm_constraint_class* c = operand->classes; c != nullptr; c = c->next)
            letters += asm_operand_constraint_letters[c->code];
        return letters;
    }

    // Scans the sections of the text (which starts at ":" or "::"); the
    // operands and the clobbers. The variables the operands name are
    // declared first.
    an_asm_operand* Scan(const std::string& text, an_asm_clobber** clobbers = nullptr) {
        Open("int x, y, z;\n" + text + "\n");
        get_token();
        scan_declaration(TRUE, FALSE, FALSE, FALSE, nullptr, nullptr);
        an_asm_operand* operands = scan_asm_operands();
        an_asm_clobber* c = scan_asm_clobbers();
        if (clobbers != nullptr)
            *clobbers = c;
        return operands;
    }

    static std::vector<an_asm_operand*> List(an_asm_operand* first) {
        std::vector<an_asm_operand*> out;
        for (; first != nullptr; first = first->next)
            out.push_back(first);
        return out;
    }
};

TEST_F(ExtAsmTest, Constraints) {
    struct Case {
        const char* constraint;
        bool output;
        uint8_t flags;
        const char* classes;
        const char* tags;
    } cases[] = {
        {"=r", true, aof_write, "r", ""},
        {"+rm", true, aof_read | aof_write, "rm", ""},
        {"r", false, aof_read, "r", ""},
        {"g0E", false, aof_read, "g0F", ""}, // 'E' is the class of 'F'
        {"=&r", true, aof_write | aof_early_clobber, "r", ""},
        {"*=r", true, aof_write, "r", "Pz1119"},
        {"r", true, 0, "r", "Pz1123"},
        {"&r", true, 0, "r", "Pz1123"}, // early clobber alone writes nothing
        {"+r", false, 0, "r", "Pz1124"},
        {"r=", false, 0, "r", "Pz1120"},
        {"rz", false, 0, "r", "Pz1121"},
        {"=", true, 0, "", "Pz1122"},
    };
    Open("x\n"); // warnings need a position in a source file
    for (const Case& c : cases) {
        messages.seen.clear();
        an_asm_operand* operand = alloc_asm_operand();
        operand->position = a_source_position{1, 1};
        an_expr_node* expr = make_error_node();
        expr->kind = enk_variable; // any expression that is not an error
        analyse_asm_constraint(c.constraint, operand, expr, c.output);
        EXPECT_EQ(operand->flags, c.flags) << c.constraint;
        EXPECT_EQ(Classes(operand), c.classes) << c.constraint;
        EXPECT_EQ(Tags(), c.tags) << c.constraint;
        EXPECT_EQ(operand->expr->kind, c.flags != 0 ? enk_variable : enk_error) << c.constraint;
    }
    an_asm_operand* operand = alloc_asm_operand();
    analyse_asm_constraint(nullptr, operand, make_error_node(), TRUE);
    EXPECT_EQ(operand->flags, 0);
}

TEST_F(ExtAsmTest, Sections) {
    an_asm_clobber* clobbers = nullptr;
    std::vector<an_asm_operand*> operands =
        List(Scan(": \"=r\" (x), \"=m\" (y) : \"r\" (z) : \"memory\", \"cc\")", &clobbers));
    ASSERT_EQ(operands.size(), 3u);
    EXPECT_EQ(operands[0]->flags, aof_write);
    EXPECT_EQ(operands[2]->flags, aof_read);
    ASSERT_NE(clobbers, nullptr);
    EXPECT_EQ(clobbers->register_code, asm_register_memory);
    EXPECT_EQ(clobbers->next, nullptr);
    EXPECT_EQ(Tags(), "Pz1205");
    EXPECT_EQ(curr_token, tok_rparen);

    // "::" is one token in C++.
    struct Case {
        const char* text;
        size_t operands;
        const char* tags;
    } cases[] = {
        {":: \"r\" (z))", 1, ""},  // no outputs
        {": : \"r\" (z))", 1, ""}, // the same with two colons
        {":: \"r\" (z) :: \"memory\")", 1, "Pz1126"},
        {": \"r\" (x))", 1, "Pz1123"}, // an output without "="
        {": \"=r\" (x), (y))", 1, "Pz1133"},
        {": \"=r\" (x) : \"r\" (y) : )", 2, "Pz1132"},
        {": \"=r\" (x) : \"r\" (y) : \"r9\")", 2, "Pz1118"},
        {": \"=r\" (x) : \"r\" (y) : \"memory\", 5)", 2, "Pz1134"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        CPlusPlus();
        EXPECT_EQ(List(Scan(c.text)).size(), c.operands) << c.text;
        EXPECT_EQ(Tags(), c.tags) << c.text;
    }
}

TEST_F(ExtAsmTest, ElevenOperandsAreReportedOnceAndKept) {
    std::string text = ":";
    for (int k = 0; k < 11; ++k)
        text += std::string(k ? "," : "") + " \"=r\" (x)";
    EXPECT_EQ(List(Scan(text + ")")).size(), 11u);
    EXPECT_EQ(Tags(), "Pz1125");
}

TEST_F(ExtAsmTest, RegisterTables) {
    a_source_position at = {0, 0};
    EXPECT_EQ(lookup_named_register("memory", &at), asm_register_memory);
    EXPECT_EQ(Tags(), "");
    EXPECT_EQ(lookup_named_register("mem", &at), 0);
    EXPECT_EQ(lookup_named_register("memoryx", &at), 0);
    EXPECT_EQ(Tags(), "Pz1118 Pz1118");

    // The target binds no class to a register: any use is accepted, but a
    // register clobbered twice is reported.
    messages.seen.clear();
    an_asm_clobber* first = alloc_empty_pair();
    first->register_code = asm_register_memory;
    an_asm_clobber* second = alloc_empty_pair();
    second->register_code = asm_register_memory;
    first->next = second;
    an_asm_operand* operand = alloc_asm_operand();
    analyse_asm_constraint("=r", operand, make_error_node(), TRUE);
    check_asm_register_usage(operand, first);
    EXPECT_EQ(Tags(), "Pz1129");
}

} // namespace
