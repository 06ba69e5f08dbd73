// Statements of routine bodies parsed from whole units: the diagnostics of
// jumps, labels, returns and reachability in each language mode, and the IL
// statements that switch clauses, labels, blocks and asm statements become.

#include "frontend/unit_fixture.h"
#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls_labels.h"
#include "parser/qor/extasm.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/statements_internal.h"
#include "parser/qor/trans_unit.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Parses small C and C++ units whole and checks what is left behind: the diagnostics, as the tag
// string that Parse returns, or the IL tree of a routine. The table tests send each row through
// Parse and then Next, so that a row starts from a newly set up fixture. The IL tests parse a
// unit, fetch a routine's body block with Body and take it apart with the list helpers, which turn
// the parser's linked lists into vectors. Those lists hang on global parser state, so they are
// read before the fixture is torn down.
class StatementsTest : public WholeUnitTest {
public:
    StatementsTest() { show_missing_parts_ = true; }

protected:
    // The body of the routine with the name, as the unit left it.
    a_statement* Body(const char* name) {
        // The first routine with the name settles the answer: if it has no region or scope to
        // offer, the result is null and later entries are not tried. Null also comes back when no
        // name matches. Entries without a name are passed over before strcmp could see a null
        // pointer.
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name == nullptr || std::strcmp(r->source_corresp.name, name) != 0)
                continue;
            // The region number is used as an index into region_scopes only once this flag says
            // that the routine has a region of its own.
            if (!(r->flags2 & rf2_has_own_region))
                return nullptr;
            a_scope* scope = region_scopes[r->memory_region];
            return scope != nullptr ? scope->assoc_statement : nullptr;
        }
        return nullptr;
    }

    // Flattens one chain of siblings and does not enter nested statements, so a size check on the
    // result counts the statements of a single level. A null first statement gives an empty
    // vector.
    static std::vector<a_statement*> List(a_statement* first) {
        std::vector<a_statement*> list;
        for (a_statement* s = first; s != nullptr; s = s->next)
            list.push_back(s);
        return list;
    }

    // Keeps the order of the clause's own chain, so comparing the result with a literal vector
    // checks the order of the values as well as their presence. A clause without case values gives
    // an empty vector.
    static std::vector<uint64_t> Values(a_switch_clause* clause) {
        std::vector<uint64_t> values;
        for (a_constant* c = clause_case_values(clause); c != nullptr; c = c->next)
            values.push_back(c->variant.integer_value);
        return values;
    }

    // Reads the switch member of the variant without looking at the kind, so the caller must pass
    // a stmk_switch statement. The clauses come back in chain order, and the tests rely on that
    // when they pick one by index.
    static std::vector<a_switch_clause*> Clauses(a_statement* switch_statement) {
        std::vector<a_switch_clause*> clauses;
        for (a_switch_clause* c = switch_statement->variant.switch_stmt.cases; c != nullptr;
             c = c->next)
            clauses.push_back(c);
        return clauses;
    }

    // Counts the statements of a kind in a statement tree.
    static int Count(a_statement* s, a_statement_kind kind) {
        // Siblings are handled by the loop and nested statements by recursion, and a statement is
        // counted before its children are looked at. A null slot, such as the else of an if
        // without one, adds 0 because the loop never starts. For a block holding an if whose
        // then-slot is a goto, counting stmk_goto recurses twice and returns 1.
        int n = 0;
        for (; s != nullptr; s = s->next) {
            if (s->kind == kind)
                ++n;
            switch (s->kind) {
            case stmk_block:
                n += Count(s->variant.block.statements, kind);
                break;
            case stmk_if:
                n += Count(s->variant.if_stmt.then_statement, kind) +
                     Count(s->variant.if_stmt.else_statement, kind);
                break;
            case stmk_while:
            case stmk_do_while:
                n += Count(s->variant.loop.body, kind);
                break;
            case stmk_for:
                n += Count(s->variant.for_loop.body, kind);
                break;
            case stmk_switch:
                // Statements can hang on the switch body as well as on the lists of its clauses,
                // so both are walked. Leaving out the clauses would let a goto inside one go
                // uncounted.
                n += Count(s->variant.switch_stmt.body, kind);
                for (a_switch_clause* c : Clauses(s))
                    n += Count(clause_statements(c), kind);
                break;
            // Kinds not named above are counted themselves but not entered, so a new kind that
            // holds other statements needs its own case here.
            default:
                break;
            }
        }
        return n;
    }

    // GoogleTest runs SetUp and TearDown once for a whole test, so a table loop has to do it by
    // hand between rows, or the state of one unit would reach the next. The order leaves the
    // fixture set up on return, which the framework's own final TearDown then matches.
    void Next() {
        TearDown();
        SetUp();
    }

};


using Mode = StatementsTest::Mode;
constexpr Mode C = StatementsTest::C;
constexpr Mode StrictC = StatementsTest::StrictC;
constexpr Mode GnuC = StatementsTest::GnuC;
constexpr Mode CPlusPlus = StatementsTest::CPlusPlus;
constexpr Mode StrictCPlusPlus = StatementsTest::StrictCPlusPlus;
constexpr Mode GnuCPlusPlus = StatementsTest::GnuCPlusPlus;

// The tags are compared as one whole string, so a missing, extra or reordered diagnostic fails the
// row, and so does a change of severity with the number unchanged. E marks an error and W a
// warning; the rest of the tag identifies the message.
struct Case {
    Mode mode;
    const char* text;
    const char* tags;
};

TEST_F(StatementsTest, JumpsLabelsAndCaseLabels) {
    // Some rows yield tags besides the one they are about. WPz111 reports the code after an
    // unconditional goto, and EPz540 comes from the try itself, as the row with nothing but an
    // empty try and handler shows. What tells the try rows apart is the last tag: EPz530 for the
    // absent handler, EPz656 for a jump into the try block, EPz548 for a jump into a handler. With
    // statement expressions, EPz1227 is the jump in and EPz1228 the jump out.
    const Case cases[] = {
        {C, "void f(void) { break; }", "EPz116"},
        {C, "void f(void) { continue; }", "EPz115"},
        {C, "int a; void f(void) { switch (a) { case 1: continue; } }", "EPz115"},
        {C, "void f(void) { case 1: ; default: ; }", "EPz121 EPz122"},
        {C, "int a; void f(void) { switch (a) { case 1: case 2: case 1: ; } }", "EPz123"},
        {C, "int a; void f(void) { switch (a) { default: ; default: ; } }", "EPz124"},
        {C, "void f(void) { L: ; L: ; goto L; }", "EPz247"},
        {C, "void f(void) { goto L; }", "EPz114"},
        // A label followed by the end of its block.
        {C, "void f(void) { { L: } goto L; }", "WPz127"},
        // Declarations where C wants a statement.
        {C, "int a; void f(void) { L: int x = 1; a = x; if (a) goto L; }", "EPz1072"},
        {C, "int a; void f(void) { if (a) int x = 1; a = x; }", "EPz525"},
        {C, "int a; void f(void) { a = 1; int b = 2; a = b; }", "EPz268"},
        {GnuC, "int a; void f(void) { a = 1; int b = 2; a = b; }", ""},
        {CPlusPlus, "int a; void f(void) { a = 1; int b = 2; a = b; }", ""},
        // GNU case ranges: a backward range is a single value, a value inside
        // an earlier range is a duplicate, reported once for its label.
        {GnuC, "int a; void f(void) { switch (a) { case 3 ... 1: ; case 2: ; } }", "EPz1115"},
        {GnuC, "int a; void f(void) { switch (a) { case 1 ... 5: ; case 2 ... 3: ; } }", "EPz123"},
        // GNU local labels.
        {GnuC, "void f(void) { ({ __label__ L, L; 0; }); }", "EPz247"},
        {GnuC, "void f(void) { __label__ L; L: goto L; }", "WPz1114"},
        // Transfers into protected blocks.
        {GnuC, "void f(void) { goto L; ({ L: 0; }); }", "WPz111 EPz1227"},
        {CPlusPlus, "void f(void) { try { } catch (...) { } }", "EPz540"},
        {CPlusPlus, "void f(void) { try { } }", "EPz540 EPz530"},
        {CPlusPlus, "void f(void) { goto L; try { L: ; } catch (...) { } }", "WPz111 EPz540 EPz656"},
        {CPlusPlus, "void f(void) { goto L; try { } catch (...) { L: ; } }", "WPz111 EPz540 EPz548"},
        // Out of and into GNU statement expressions in C++; a jump that stays
        // inside one is fine.
        {GnuCPlusPlus, "int f(int c) { return ({ if (c) return 1; 2; }); }", "EPz1228"},
        {GnuCPlusPlus, "int a; void f(void) { while (a) { a = ({ if (a) break; 2; }); } }",
         "EPz1228"},
        {GnuCPlusPlus, "int a; void f(void) { while (a) { a = ({ if (a) continue; 2; }); } }",
         "EPz1228"},
        {GnuCPlusPlus, "int a; void f(void) { a = ({ goto L; 3; }); L: ; }", "WPz111 EPz1228"},
        {GnuCPlusPlus, "int a; void f(void) { goto L; a = ({ L: 3; }); }", "WPz111 EPz1227"},
        {GnuCPlusPlus,
         "int a; void f(void) { a = ({ int b = a; while (b) { if (b) break; } b; }); }", ""},
        // Condition declarations.
        {CPlusPlus, "int a; void f(void) { if (int b) a = b; }", "EPz702"},
        {CPlusPlus, "int a; void f(void) { if (int b = {1}) a = b; }", "EPz029"},
        {CPlusPlus, "int a; void f(void) { while (int = a) ; }", "EPz703"},
        {CPlusPlus, "int a; void f(void) { if (int b = a) a = b; else a = -b; }", ""},
        // A label marked unused is not reported as never referenced.
        {GnuC, "void f(void) { L: ; }", "WPz177"},
        {GnuC, "void f(void) { L: __attribute__((unused)); }", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The mode is printed because the trace holds only the text, and the same text can occur
        // under several modes: the declaration after a statement is refused in C but accepted in
        // GnuC and CPlusPlus. EXPECT_EQ lets the remaining rows run after a mismatch.
        EXPECT_EQ(Parse(c.mode, c.text), c.tags) << "mode " << int(c.mode);
        Next();
    }
}

TEST_F(StatementsTest, ReachabilityFollowsTheBody) {
    // WPz111 is counted by runs, not by statements. In "return 1; a = 2; a = 3;" the two
    // assignments form one run and give one tag, while in "return 1; return 2; return 3;" the
    // second return is reported and begins a run of its own, so the third is reported too. The
    // endless while row has an additional RPz236 for its constant condition, which for (;;) does
    // not have. A loop that cannot be entered from the top gets WPz128 instead.
    const Case cases[] = {
        // One diagnostic covers a run of unreachable statements.
        {C, "int a; int f(void) { return 1; a = 2; a = 3; }", "WPz111"},
        // A return starts a new run.
        {C, "int f(void) { return 1; return 2; return 3; }", "WPz111 WPz111"},
        {C, "int a; void f(void) { while (1) { } a = 1; }", "RPz236 WPz111"},
        {C, "int a; void f(void) { for (;;) { } a = 1; }", "WPz111"},
        // A break out of an endless loop makes the code after it reachable.
        {C, "int a; void f(void) { for (;;) { if (a) break; } a = 1; }", ""},
        {C, "int a; int f(void) { if (a) return 1; else return 2; a = 1; }", "WPz111"},
        {C, "int a; int f(void) { if (a) return 1; a = 1; return 0; }", ""},
        // Without a default the switch can be left when no case matches.
        {C, "int a; int f(void) { switch (a) { case 1: return 1; } a = 1; return 0; }", ""},
        {C, "int a; int f(void) { switch (a) { case 1: return 1; default: return 2; } a = 1; }",
         "WPz111"},
        {C, "int a; int f(void) { do { return 1; } while (a); a = 1; }", "WPz111"},
        {C, "int a; void f(void) { return; while (a) a--; }", "WPz128"},
        // A label makes the code reachable again.
        {C, "int a; void f(void) { goto L; a = 1; L: a = 2; }", "WPz111"},
        // NOTREACHED: nothing unreachable is reported after it.
        {C, "int a; void f(void) { return; /*NOTREACHED*/ a = 1; }", ""},
        {C, "int a; int f(void) { a = 1; /*NOTREACHED*/ }", ""},
        // A case label inside an unreachable stretch.
        {C, "int a; void f(void) { switch (a) { a = 1; case 1: a = 2; } }", "WPz111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.mode, c.text), c.tags) << "mode " << int(c.mode);
        Next();
    }
}

TEST_F(StatementsTest, MissingAndMisplacedReturnValues) {
    // The same omission is graded by language: running off the end of an int function is RPz940 in
    // C and WPz940 in C++, and a bare return follows the same pattern with 117. Only C++ exempts
    // main, where reaching the end means returning 0. A value returned from a void function is an
    // error in C but a warning with another number in GnuC. In the row with "if (a) return 1;" it
    // is the false path that reaches the end.
    const Case cases[] = {
        {C, "int f(void) { }", "RPz940"},
        {CPlusPlus, "int f(void) { }", "WPz940"},
        {C, "int main(void) { }", "RPz940"},
        {CPlusPlus, "int main(void) { }", ""},
        {C, "int f(void) { return; }", "RPz117"},
        {CPlusPlus, "int f(void) { return; }", "WPz117"},
        {C, "void f(void) { return 1; }", "EPz118"},
        {GnuC, "void f(void) { return 1; }", "WPz120"},
        {C, "void f(void) { }", ""},
        {C, "int a; int f(void) { if (a) return 1; }", "RPz940"},
        {C, "int f(void) { for (;;) { } }", ""},
        // After a call of a routine that does not return (GNU), the end of
        // the routine is not reached normally and nothing is unreachable.
        {GnuC, "void die(void) __attribute__((noreturn)); int f(int c) { if (c) return 1; die(); }",
         ""},
        {GnuC, "void die(void); int f(int c) { if (c) return 1; die(); }", "RPz940"},
        {GnuC, "void die(void) __attribute__((noreturn)); int a; void f(void) { die(); a = 1; }",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.mode, c.text), c.tags) << "mode " << int(c.mode);
        Next();
    }
}

TEST_F(StatementsTest, JumpsPastInitializations) {
    // Two separate findings meet in these rows. WPz185 says that the declaration cannot be reached
    // at all, WPz546 that a jump lands behind an initialization in the same block. With "case 1: ;
    // int x = 1; case 2:" entry at case 1 still runs the initialization, so only the jump to case
    // 2 is reported; with the declaration in front of the first case label no path runs it and
    // both tags appear. Plain C++ mode leaves out WPz546 here, and strict C++ mode gives it.
    const Case cases[] = {
        {C, "int f(void) { goto L; { int y = 3; L: return y; } }", "WPz185 WPz546"},
        // A backward jump bypasses nothing.
        {C, "int a; void f(void) { L: ; { int y = 3; a = y; } if (a) goto L; }", ""},
        {C, "int a; void f(void) { { int y = 3; L: a = y; } if (a) goto L; }",
         "WPz546"},
        // Out of the block: nothing.
        {C, "int a; void f(void) { if (a) { goto L; } { int y = 3; a = y; } L: ; }", ""},
        // Statics are never bypassed.
        {C, "int a; void f(void) { goto L; { static int s = 1; L: a = s; } }", ""},
        // Several in one message.
        {C, "int a; void f(void) { goto L; { int y = 3; int z = 4; L: a = y + z; } }",
         "WPz185 WPz546"},
        {CPlusPlus, "int f(void) { goto L; { int y = 3; L: return y; } }", "WPz185"},
        {StrictCPlusPlus, "int f(void) { goto L; { int y = 3; L: return y; } }",
         "WPz185 WPz546"},
        // The jump from the switch to a case label.
        {GnuC, "int a; void f(void) { switch (a) { case 1: ; int x = 1; case 2: a = x; } }",
         "WPz546"},
        {GnuC, "int a; void f(void) { switch (a) { case 1: ; case 2: ; int x = 1; a = x; } }", ""},
        {C, "int a; void f(void) { switch (a) { int x = 1; case 1: a = x; } }",
         "WPz185 WPz546"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.mode, c.text), c.tags) << "mode " << int(c.mode);
        Next();
    }
}

TEST_F(StatementsTest, TheBypassMessageListsEachVariable) {
    // This must be an ASSERT: the text is taken from the second message, and that element exists
    // only if both diagnostics were issued.
    ASSERT_EQ(Parse(C, "int a; void f(void) { goto L; { int y = 3; int z = 4; L: a = y + z; } }"),
              "WPz185 WPz546");
    const std::string& text = messages.seen[1].text;
    EXPECT_NE(text.find("transfer of control bypasses initialization of:"), std::string::npos);
    size_t y = text.find("variable \"y\"");
    size_t z = text.find("variable \"z\"");
    EXPECT_NE(y, std::string::npos) << text;
    EXPECT_NE(z, std::string::npos) << text;
    // The variables have to be listed in the order of their declarations, y before z.
    EXPECT_LT(y, z);
}

TEST_F(StatementsTest, FunctionDefinitionsAndAsm) {
    // A definition needs a parameter list in its own declarator, so the function type taken from a
    // typedef is refused with EPz093. An unnamed parameter in a definition is an error in C and
    // accepted in C++. For asm, the operand has to be a string, which is why the number 1 is
    // refused, and const after the keyword draws a warning while volatile draws none.
    const Case cases[] = {
        // Old-style definitions: an identifier without declaration is int.
        {C, "int f(a, b) int a; { return a + b; }", ""},
        {C, "int f(a) int a; asm(\"nop\"); { return a; }", "EPz412"},
        {C, "int f(int) { return 0; }", "EPz141"},
        {CPlusPlus, "int f(int) { return 0; }", ""},
        {C, "typedef int F(void); F f { return 0; }", "EPz093"},
        {C, "int f(void) { return 0;", "EPz067"},
        {C, "void f(void) { asm(\"nop\"); }", ""},
        {C, "void f(void) { asm(1); }", "EPz194"},
        {GnuC, "void f(void) { asm const (\"nop\"); }", "WPz1287"},
        {GnuC, "int a; void f(void) { asm volatile (\"mov %0, %1\" : \"=r\"(a) : \"r\"(a)); }",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.mode, c.text), c.tags) << "mode " << int(c.mode);
        Next();
    }
}

TEST_F(StatementsTest, AsmQualifiersOtherThanConstAndVolatileAreRefused) {
    // The switch has to be set before Parse, since it decides how the word after asm is read while
    // the unit is being scanned.
    restrict_keyword_enabled = TRUE;
    EXPECT_EQ(Parse(GnuC, "void f(void) { asm __restrict (\"nop\"); }"), "EPz1289");
    // EXPECT_EQ does not leave the function on a mismatch, so this line is reached either way and
    // the global does not stay on for later tests.
    restrict_keyword_enabled = FALSE;
}

TEST_F(StatementsTest, MisraRulesOnStatements) {
    // The number in a tag is not the rule number, and there is no fixed distance between the two:
    // rule 62 gives 058 but rule 63 gives 060. Ordinary diagnostics are still issued beside the
    // rule's own, as WPz174 in the row for rule 53 shows.
    struct MisraCase {
        unsigned rule;
        const char* text;
        const char* tags;
    } cases[] = {
        {52, "int f(void) { return 1; return 2; }", "DPm048"},
        {53, "int a; void f(void) { a; a = 1; }", "WPz174 DPm049"},
        {54, "int a; void f(void) { a = 1; ;\n ;\n }", "DPm050"},
        {55, "void f(void) { L: ; goto L; }", "DPm051"},
        {56, "void f(void) { L: ; goto L; }", "DPm052"},
        {57, "int a; void f(void) { while (a) { continue; } }", "DPm053"},
        {58, "int a; void f(void) { while (a) { break; } }", "DPm054"},
        {59, "int a; void f(void) { if (a) a = 1; else if (a) { } else { } }", "DPm055"},
        {60, "int a; void f(void) { if (a) { } else if (a) { } }", "DPm056"},
        {61, "int a; void f(void) { switch (a) { case 1: a = 1; case 2: break; } }", "DPm057"},
        {62, "int a; void f(void) { switch (a) { default: break; case 1: break; } }", "DPm058"},
        {63, "int a; void f(void) { switch (a) { case 1: break; default: break; } }", "DPm060"},
        {64, "int a; void f(void) { switch (a) { default: break; } }", "DPm061"},
        {82, "int a; int f(void) { if (a) return 1; return 2; }", "DPm073"},
        {83, "int f(void) { return; }", "DPm074"},
    };
    for (const MisraCase& c : cases) {
        SCOPED_TRACE(c.text);
        // One rule at a time has to be active. The rows for rules 55 and 56 parse the same text
        // and each expects a single, different tag, so a rule left over from the row before would
        // add a second one. The rule is added after the fixture has been set up and before Parse.
        misra_enabled_rules.Add(c.rule);
        EXPECT_EQ(Parse(C, c.text), c.tags) << "rule " << c.rule;
        Next();
    }
}

// ---------------------------------------------------------------------------
// The IL of statements

TEST_F(StatementsTest, CaseLabelsInFrontOfOneListShareAClause) {
    ASSERT_EQ(Parse(C, "int a; void f(void) { switch (a) { case 1: case 2: a = 3; break; "
                       "default: ; } }"),
              "");
    a_statement* body = Body("f");
    ASSERT_NE(body, nullptr);
    // The variable is declared at file scope, so the switch is the first statement of the body
    // block.
    a_statement* sw = body->variant.block.statements;
    ASSERT_EQ(sw->kind, stmk_switch);
    std::vector<a_switch_clause*> clauses = Clauses(sw);
    ASSERT_EQ(clauses.size(), 2u);
    // Two labels, one clause: nothing stands between case 1 and case 2, so both values select the
    // same list.
    EXPECT_EQ(Values(clauses[0]), (std::vector<uint64_t>{1, 2}));
    // The break leaves no statement behind. It is recorded as this flag, which is why the clause's
    // list below has one element and no goto is found anywhere in the body.
    EXPECT_TRUE(clauses[0]->flags & scf_terminated);
    EXPECT_FALSE(clause_has_default(clauses[0]));
    // A default clause is recognized by clause_has_default, not by a value, so its value list is
    // empty.
    EXPECT_TRUE(Values(clauses[1]).empty());
    EXPECT_TRUE(clause_has_default(clauses[1]));
    // The clause holds the assignment alone: no gotos, no labels.
    std::vector<a_statement*> first = List(clause_statements(clauses[0]));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->kind, stmk_expression);
    EXPECT_EQ(Count(body, stmk_goto), 0);
}

TEST_F(StatementsTest, LabelsOfOneClauseKeepSourceOrderAndValuesAscend) {
    // Values in any order go into the clause ascending, its label records in
    // source order; after the default label the clause's values leave it.
    ASSERT_EQ(Parse(C, "int a; void f(void) { switch (a) { case 3: case 1: case 2: case 9: "
                       "case 5: a = 0; break; case 7: case 8: default: case 4: case 6: ; } }"),
              "");
    std::vector<a_switch_clause*> clauses = Clauses(Body("f")->variant.block.statements);
    ASSERT_EQ(clauses.size(), 2u);
    // The labels are written 3, 1, 2, 9, 5, and the value chain has to come out sorted whatever
    // the order of insertion.
    EXPECT_EQ(Values(clauses[0]), (std::vector<uint64_t>{1, 2, 3, 5, 9}));
    // 7 and 8 stand before the default label, 4 and 6 after it. None of the four stays as a value,
    // since the default of the same clause already covers them; only the label records still tell
    // of them.
    EXPECT_TRUE(Values(clauses[1]).empty());
    EXPECT_TRUE(clause_has_default(clauses[1]));
    // -1 stands for the default label, whose record has a null value. It cannot be mistaken for a
    // case, as the parsed text has no negative label.
    const std::vector<std::vector<int64_t>> labels = {{3, 1, 2, 9, 5}, {7, 8, -1, 4, 6}};
    for (size_t i = 0; i < clauses.size(); ++i) {
        std::vector<int64_t> seen;
        for (a_case_label_info* info = clause_label_infos(clauses[i]); info != nullptr;
             info = info->next)
            seen.push_back(info->value != nullptr ? int64_t(info->value->variant.integer_value)
                                                  : -1);
        EXPECT_EQ(seen, labels[i]) << "clause " << i;
    }
}

TEST_F(StatementsTest, FallThroughAndNestedCaseLabelsMakeGotos) {
    ASSERT_EQ(Parse(C, "int a; void f(void) { switch (a) { case 0: do { a++; case 1: a--; } "
                       "while (a); case 2: if (a) break; a = 5; } }"),
              "");
    a_statement* sw = Body("f")->variant.block.statements;
    std::vector<a_switch_clause*> clauses = Clauses(sw);
    // Case 1 lies inside the do loop, yet it still gets a clause of its own next to those of case
    // 0 and case 2.
    ASSERT_EQ(clauses.size(), 3u);
    // The clause of a label inside the loop jumps to a label placed there.
    a_statement* jump = clause_statements(clauses[1]);
    ASSERT_EQ(jump->kind, stmk_goto);
    // The entry jump into the loop carries the same flag as a real fall-through, so the flag alone
    // does not tell the two apart; the target does.
    EXPECT_TRUE(jump->flags & stf_switch_fall_through);
    a_statement* label = jump->variant.label_ref.label->statement;
    ASSERT_NE(label, nullptr);
    a_statement* loop_body = clause_statements(clauses[0])->variant.loop.body;
    std::vector<a_statement*> in_loop = List(loop_body->variant.block.statements);
    // The three are a++, the label for case 1 and a--. The label sits between them, so entering by
    // case 1 skips the increment on the first pass only.
    ASSERT_EQ(in_loop.size(), 3u);
    EXPECT_EQ(in_loop[1], label);
    // Falling from the first clause into the third: a goto at the end of
    // the first, to a label that begins the third.
    std::vector<a_statement*> first = List(clause_statements(clauses[0]));
    // The loop and the goto behind it. The second clause is passed over because its code already
    // lies inside the loop.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1]->kind, stmk_goto);
    EXPECT_TRUE(first[1]->flags & stf_switch_fall_through);
    EXPECT_EQ(first[1]->variant.label_ref.label->statement, clause_statements(clauses[2]));
    // A break inside an if jumps to the break label after the switch.
    std::vector<a_statement*> third = List(clause_statements(clauses[2]));
    // The label that the fall-through aims at, the if, and the assignment of 5; hence the if is at
    // index 1.
    ASSERT_EQ(third.size(), 3u);
    a_statement* brk = third[1]->variant.if_stmt.then_statement;
    ASSERT_EQ(brk->kind, stmk_goto);
    EXPECT_TRUE(brk->variant.label_ref.label->flags & lf_break_label);
    // A break that is not at the top level of its clause cannot be expressed by the terminated
    // flag, so it becomes a jump to the statement directly behind the switch.
    EXPECT_EQ(brk->variant.label_ref.label->statement, sw->next);
}

TEST_F(StatementsTest, GnuCaseRangesAddEveryValue) {
    ASSERT_EQ(Parse(GnuC, "int a; void f(void) { switch (a) { case 7: a = 1; break; case 1 ... 3: ; } }"), "");
    std::vector<a_switch_clause*> clauses = Clauses(Body("f")->variant.block.statements);
    // Clauses stay in source order, so the range is at index 1 although its values are lower than
    // 7.
    ASSERT_EQ(clauses.size(), 2u);
    EXPECT_EQ(Values(clauses[1]), (std::vector<uint64_t>{1, 2, 3}));
    a_case_label_info* info = clause_label_infos(clauses[1]);
    ASSERT_NE(info, nullptr);
    // The range is expanded into three values but stays a single label record: its start is the
    // record's value and its end, 3, is kept in range_end.
    EXPECT_EQ(info->next, nullptr);
    ASSERT_NE(info->range_end, nullptr);
    EXPECT_EQ(info->range_end->variant.integer_value, 3u);
}

TEST_F(StatementsTest, SecondStatementInASlotWrapsBothInABlock) {
    ASSERT_EQ(Parse(C, "int a; void f(void) { while (a) { if (a) continue; a--; } "
                       "if (a) L: a = 1; goto L; }"),
              "");
    std::vector<a_statement*> body = List(Body("f")->variant.block.statements);
    // Only the while and the if are looked at, so the number of statements after them is left
    // open.
    ASSERT_GE(body.size(), 2u);
    // The continue label goes at the end of the loop body block.
    a_statement* loop_body = body[0]->variant.loop.body;
    ASSERT_EQ(loop_body->kind, stmk_block);
    std::vector<a_statement*> in_loop = List(loop_body->variant.block.statements);
    // The if, a-- and the label. Placed last in the block, the label lets a continue skip a-- and
    // still reach the loop's next test.
    ASSERT_EQ(in_loop.size(), 3u);
    EXPECT_EQ(in_loop[2]->kind, stmk_label);
    EXPECT_TRUE(in_loop[2]->variant.label_ref.label->flags & lf_continue_label);
    // A labelled statement in a then-slot: label and statement in a block.
    a_statement* then = body[1]->variant.if_stmt.then_statement;
    // A then-slot points to one statement, while "L: a = 1;" makes two, a label and an expression.
    // The block is what lets both hang on the slot, so that the assignment stays under the
    // condition.
    ASSERT_EQ(then->kind, stmk_block);
    std::vector<a_statement*> in_then = List(then->variant.block.statements);
    ASSERT_EQ(in_then.size(), 2u);
    EXPECT_EQ(in_then[0]->kind, stmk_label);
    EXPECT_EQ(in_then[1]->kind, stmk_expression);
}

TEST_F(StatementsTest, RoutineBodiesEndInAnImplicitReturn) {
    // The one diagnostic belongs to main, which runs off its end in C mode; g has no value to
    // return.
    ASSERT_EQ(Parse(C, "int main(void) { }\nvoid g(void) { return; }"), "RPz940");
    std::vector<a_statement*> main_body = List(Body("main")->variant.block.statements);
    ASSERT_EQ(main_body.size(), 1u);
    ASSERT_EQ(main_body[0]->kind, stmk_return);
    ASSERT_NE(main_body[0]->expr, nullptr);
    ASSERT_EQ(main_body[0]->expr->kind, enk_constant);
    // Although C mode reports the missing return, the generated one still returns the constant 0
    // from main.
    EXPECT_EQ(main_body[0]->expr->variant.constant->variant.integer_value, 0u);
    // An explicit return leaves the end unreachable: no second return.
    a_statement* g = Body("g");
    EXPECT_EQ(List(g->variant.block.statements).size(), 1u);
    // The flag on the block is what shows that control does not run off the end of g.
    EXPECT_FALSE(g->variant.block.extra_info->flags & bsf_end_reachable);
}

TEST_F(StatementsTest, AsmStatementsCarryTheirEntries) {
    ASSERT_EQ(Parse(GnuC, "int a; void f(void) { asm(\"nop\"); "
                          "asm(\"mov %0, %1\" : \"=r\"(a) : \"r\"(a) : \"memory\"); "
                          "asm(\"x\" : : \"r\"(a)); }"),
              "");
    std::vector<a_statement*> body = List(Body("f")->variant.block.statements);
    // Three asm statements and the implicit return. The ASSERT also guards the fixed indices used
    // below.
    ASSERT_EQ(body.size(), 4u);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(body[i]->kind, stmk_asm);
    EXPECT_EQ(body[3]->kind, stmk_return);
    an_asm_entry* basic = body[0]->variant.asm_entry;
    ASSERT_NE(basic, nullptr);
    EXPECT_STREQ(basic->text->variant.string.value, "nop");
    // Nothing in the source says volatile; an asm with no operands gets the flag by itself.
    EXPECT_TRUE(basic->flags & asmf_volatile);
    EXPECT_EQ(basic->operands, nullptr);
    // With an output the asm may be optimized; without one it stays.
    an_asm_entry* extended = body[1]->variant.asm_entry;
    ASSERT_NE(extended->operands, nullptr);
    // Outputs and inputs share one operand chain, outputs first. The variable a therefore appears
    // twice, once as a written and once as a read operand.
    EXPECT_TRUE(extended->operands->flags & aof_write);
    ASSERT_NE(extended->operands->next, nullptr);
    EXPECT_TRUE(extended->operands->next->flags & aof_read);
    ASSERT_NE(extended->clobbers, nullptr);
    // The memory clobber does not set the flag when there is an output. The third asm has an input
    // but no output, and it does get the flag.
    EXPECT_FALSE(extended->flags & asmf_volatile);
    EXPECT_TRUE(body[2]->variant.asm_entry->flags & asmf_volatile);
}

TEST_F(StatementsTest, TheStatementStackGrowsBy30ThenWithItsSize) {
    std::string text = "void f(void) ";
    for (int i = 0; i < 30; ++i)
        text += "{ ";
    for (int i = 0; i < 30; ++i)
        text += "} ";
    ASSERT_EQ(Parse(C, text), "");
    // The function body is the outermost of the 30 nested blocks, so 30 entries are just enough.
    EXPECT_EQ(struct_stmt_capacity, 30);
    Next();
    // The prefix "void f(void) " is 13 characters long, so substr(13) is the run of 30 opening and
    // 30 closing braces. One more pair around it makes 31 levels, the first depth that does not
    // fit in 30, and the capacity goes to 60.
    text = "void f(void) { " + text.substr(13) + " }";
    ASSERT_EQ(Parse(C, text), "");
    EXPECT_EQ(struct_stmt_capacity, 60);
}

} // namespace
