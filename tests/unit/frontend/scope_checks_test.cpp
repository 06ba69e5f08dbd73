// Recording references and declarations, and the checks made when a scope
// ends: used before set, unreferenced, set but never used, referenced but
// not defined.

#include "frontend/scope_fixture.h"
#include "parser/PaMisra.h"

namespace {

const a_source_position use_position = {7, 3};

// The default kinds describe a read of the value. A caller that wants a mere mention, as for a
// label, passes rk_reference alone.
void Use(a_symbol* symbol, uint32_t kinds = rk_reference | rk_value_used) {
    record_symbol_reference(kinds, symbol, use_position, TRUE);
}

// ---------------------------------------------------------------------------
// Used before set

TEST_F(ScopeTest, ALocalReadBeforeItIsSetWarnsOnce) {
    // The function has to be open first: DeclareVariable marks a variable as local only when the
    // declaration level is above the file scope.
    PushFunction();
    a_symbol* x = DeclareVariable("x");
    Use(x);
    // Messages returns what has been recorded and empties the recorder, so the call after the
    // second use sees only what that use adds.
    std::string messages = Messages();
    EXPECT_EQ(Count(messages, "Pz549"), 1u) << messages;
    EXPECT_NE(messages.find("variable \"x\""), std::string::npos) << messages;
    EXPECT_NE(messages.find("is used before its value is set"), std::string::npos) << messages;
    Use(x);
    EXPECT_EQ(Messages(), "") << "a second use does not warn again";
    pop_scope();
}

TEST_F(ScopeTest, SettingOrTakingTheAddressComesFirst) {
    struct Case {
        uint32_t first;
        const char* what;
    };
    // Either kind of first reference has to silence the read that follows: an assignment gives a
    // value, and once the address is taken the value may be set through a pointer.
    const Case cases[] = {
        {rk_reference | rk_modified, "assignment"},
        {rk_reference | rk_address_taken, "address taken"},
    };
    for (const Case& c : cases) {
        PushFunction();
        a_symbol* x = DeclareVariable("x");
        record_symbol_reference(c.first, x, use_position, TRUE);
        Use(x);
        EXPECT_EQ(Count(Messages(), "Pz549"), 0u) << c.what;
        pop_scope();
        // Closing the scope may report something of its own; the result is thrown away so that it
        // cannot reach the next row's check.
        Messages();
    }
}

TEST_F(ScopeTest, StaticAndFileScopeVariablesAreNotChecked) {
    // The order places the variable: declared before PushFunction it belongs to the file scope,
    // afterwards to the function.
    a_symbol* global = DeclareVariable("g", 3);
    PushFunction();
    a_symbol* local_static = DeclareVariable("s", 1);
    Use(global);
    Use(local_static);
    EXPECT_EQ(Count(Messages(), "Pz549"), 0u);
    // Nor is the increment expression of a for statement.
    a_symbol* x = DeclareVariable("x");
    // The switch counts at the moment the reference is recorded, so it is turned off only around
    // this one use of a variable that would otherwise warn.
    used_before_set_check_enabled = FALSE;
    Use(x);
    used_before_set_check_enabled = TRUE;
    EXPECT_EQ(Count(Messages(), "Pz549"), 0u);
    pop_scope();
}

TEST_F(ScopeTest, MisraRule30ReportsTheUseInsteadOfTheWarning) {
    misra_enabled_rules.Add(30);
    PushFunction();
    a_symbol* x = DeclareVariable("x");
    Use(x);
    std::string messages = Messages();
    // The rule is taken out again by hand once the messages are fetched, so that neither pop_scope
    // below nor a later test runs with it.
    misra_enabled_rules.Remove(30);
    EXPECT_NE(messages.find("Pm021"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("Pz549"), std::string::npos) << messages;
    pop_scope();
}

// ---------------------------------------------------------------------------
// Declarations

TEST_F(ScopeTest, TheFirstDefinitionGivesThePositionAndTheSequenceNumber) {
    // The symbol is built by hand because DeclareVariable would record a definition at once, and
    // the test needs to see the state before any declaration is recorded.
    identifier_locator locator = Locator("d", 2);
    a_symbol* symbol = declare_symbol_from_locator(sk_variable, &locator, 0, FALSE);
    a_variable* variable = alloc_variable(3);
    symbol->variant.variable.ptr = variable;
    variable->source_corresp.symbol = symbol;
    EXPECT_EQ(symbol->sequence_number, 0);
    record_symbol_declaration(rk_declaration, symbol, a_source_position{3, 1}, FALSE);
    const int32_t number = symbol->sequence_number;
    EXPECT_GT(number, 0);
    EXPECT_FALSE(symbol->flags & sf_declaration_recorded);
    record_symbol_declaration(rk_definition, symbol, a_source_position{5, 1}, TRUE);
    EXPECT_TRUE(symbol->flags & sf_declaration_recorded);
    EXPECT_EQ(symbol->position.seq, 5u);
    EXPECT_EQ(variable->source_corresp.position.seq, 5u);
    EXPECT_NE(variable->source_corresp.decl_position, nullptr);
    EXPECT_EQ(symbol->sequence_number, number) << "numbered once";
    // In C a later definition of a variable moves the position again, unless
    // asked to keep the first.
    record_symbol_declaration(rk_definition, symbol, a_source_position{9, 1}, FALSE);
    EXPECT_EQ(symbol->position.seq, 9u);
    record_symbol_declaration(rk_definition | rk_keep_first_definition, symbol,
                              a_source_position{11, 1}, FALSE);
    EXPECT_EQ(symbol->position.seq, 9u);
}

// ---------------------------------------------------------------------------
// End of scope

TEST_F(ScopeTest, AnUnusedLocalIsReportedWhenItsBlockEnds) {
    PushFunction();
    // The block is a level of its own inside the function, so the first pop_scope ends only the
    // block. The report has to come from there, before the function is closed.
    push_scope(ssk_block, -1, nullptr, nullptr);
    DeclareVariable("unused");
    EXPECT_EQ(Messages(), "");
    pop_scope();
    std::string messages = Messages();
    EXPECT_EQ(Count(messages, "Pz177"), 1u) << messages;
    EXPECT_NE(messages.find("Warning"), std::string::npos) << messages;
    EXPECT_NE(messages.find("variable \"unused\" was declared but never referenced"),
              std::string::npos)
        << messages;
    pop_scope();
}

// Three locals separate the cases: one only assigned, one assigned and then read, and one never
// touched but marked vf2_unused_ok. Only the first is reported. The mark keeps the third from
// being reported as unreferenced as well.
TEST_F(ScopeTest, ALocalThatIsOnlyAssignedIsSetButNeverUsed) {
    PushFunction();
    a_symbol* only_set = DeclareVariable("only_set");
    record_symbol_reference(rk_reference | rk_modified, only_set, use_position, TRUE);
    a_symbol* used = DeclareVariable("used");
    record_symbol_reference(rk_reference | rk_modified, used, use_position, TRUE);
    Use(used);
    a_symbol* exempt = DeclareVariable("exempt");
    exempt->variant.variable.ptr->flags2 |= vf2_unused_ok;
    pop_scope();
    std::string messages = Messages();
    EXPECT_EQ(Count(messages, "Pz550"), 1u) << messages;
    EXPECT_NE(messages.find("\"only_set\" was set but never used"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("\"used\""), std::string::npos) << messages;
    EXPECT_EQ(messages.find("exempt"), std::string::npos) << messages;
}

TEST_F(ScopeTest, UnusedParametersAreRemarksExceptForMain) {
    for (a_boolean is_main : {FALSE, TRUE}) {
        a_routine* routine = PushFunction();
        // The flag has to be on the routine before pop_scope, because the parameters are checked
        // when the function's scope ends.
        if (is_main)
            routine->flags2 |= rf2_main;
        a_symbol* p = DeclareVariable("p");
        // DeclareVariable makes an ordinary local; this flag turns it into a parameter, which
        // changes the report from the Pz177 warning to the Pz826 remark.
        p->variant.variable.ptr->flags2 |= vf2_parameter;
        pop_scope();
        std::string messages = Messages();
        if (is_main) {
            EXPECT_EQ(messages, "");
        } else {
            EXPECT_EQ(Count(messages, "Pz826"), 1u) << messages;
            EXPECT_NE(messages.find("Remark"), std::string::npos) << messages;
        }
    }
}

// The two labels are opposite cases: "missing" is referenced without being defined, which is an
// error, and "placed" is defined without being referenced, which is a warning.
TEST_F(ScopeTest, LabelsAreCheckedAtTheEndOfTheirFunction) {
    PushFunction();
    identifier_locator used = Locator("missing");
    a_symbol* jumped_to = declare_symbol_from_locator(sk_label, &used, curr_scope_depth, FALSE);
    Use(jumped_to, rk_reference);
    identifier_locator placed = Locator("placed");
    a_symbol* defined = declare_symbol_from_locator(sk_label, &placed, curr_scope_depth, FALSE);
    defined->variant.label.flags |= slbf_defined;
    pop_scope();
    std::string messages = Messages();
    EXPECT_NE(messages.find("Error[Pz114]"), std::string::npos) << messages;
    EXPECT_NE(messages.find("\"missing\" was referenced but not defined"), std::string::npos)
        << messages;
    EXPECT_NE(messages.find("Warning[Pz177]"), std::string::npos) << messages;
    EXPECT_NE(messages.find("\"placed\""), std::string::npos) << messages;
}

TEST_F(ScopeTest, UnreferencedStaticRoutinesAreReported) {
    // Both routines are entered at depth 0 without any reference. They differ in storage: "helper"
    // gets storage kind 1, while "visible" keeps what alloc_routine gave it.
    identifier_locator locator = Locator("helper");
    a_symbol* symbol = declare_symbol_from_locator(sk_routine, &locator, 0, FALSE);
    a_routine* routine = alloc_routine();
    routine->storage_kind = 1;
    routine->source_corresp.symbol = symbol;
    routine->source_corresp.name = const_cast<char*>("helper");
    symbol->variant.routine.ptr = routine;
    identifier_locator external = Locator("visible");
    a_symbol* extern_symbol = declare_symbol_from_locator(sk_routine, &external, 0, FALSE);
    a_routine* extern_routine = alloc_routine();
    extern_routine->source_corresp.symbol = extern_symbol;
    extern_symbol->variant.routine.ptr = extern_routine;
    // At the end of the unit the file scope's symbols are checked.
    pop_scope();
    EXPECT_EQ(Messages(), "") << "the file scope is checked at the unit's wrap-up";
    // The checks of the file scope run here and not in pop_scope, as they need the whole unit. The
    // single Pz177 below shows that "visible" was passed over; the wrap-up marks it as referenced
    // instead.
    wrapup_scope(file_scope_, ssk_file, &unit_.file_scope_tails, TRUE);
    std::string messages = Messages();
    EXPECT_EQ(Count(messages, "Pz177"), 1u) << messages;
    EXPECT_NE(messages.find("helper"), std::string::npos) << messages;
    EXPECT_TRUE(extern_routine->source_corresp.flags3 & scf3_referenced)
        << "an external routine is taken as referenced";
    // The test popped the file scope itself; it is pushed back so that TearDown finds one on the
    // stack, as after the other tests.
    push_file_scope(file_scope_, TRUE);
}

} // namespace

namespace {

// An extern record of the file scope for a variable of the type.
a_variable* ExternVariable(const char* name, a_type* type, uint8_t storage) {
    // The variable is reached through the record's extern_info, not as an ordinary variable
    // symbol. The type is stored twice, on the variable and as the record's declared type, and
    // both start out the same. The variable is returned so that a test can look at it after the
    // wrap-up.
    identifier_locator locator = null_locator;
    lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    locator.position = a_source_position{2, 1};
    a_symbol* record = declare_symbol_in_curr_scope(sk_extern_variable, &locator, FALSE);
    a_variable* variable = alloc_variable(storage);
    variable->type = type;
    record->variant.extern_info->entity = variable;
    record->variant.extern_info->declared_type = type;
    return variable;
}

// Three records show the outcomes: an array without a bound is completed to one element, an
// incomplete struct with storage 3 is reported, and the same struct with storage 0 is neither
// reported nor marked as defined. The last two share one type, so storage alone makes the
// difference.
TEST_F(ScopeTest, ArraysWithoutBoundGetOneElementAtTheEndOfTheUnit) {
    a_type* unbounded = alloc_type(tk_array);
    unbounded->variant.array.element_type = get_integer_type(ik_int);
    a_variable* array = ExternVariable("arr", unbounded, 3);
    a_type* incomplete = alloc_type(tk_struct);
    incomplete->flags |= tf_incomplete;
    ExternVariable("never", incomplete, 3);
    a_variable* declared_only = ExternVariable("declared", incomplete, 0);
    pop_scope();
    wrapup_scope(file_scope_, ssk_file, &unit_.file_scope_tails, TRUE);
    // The type is read again from the variable, since the wrap-up replaces the pointer. With one
    // element the size of the new type equals that of int.
    a_type* completed = array->type;
    // This check has to stop the test when it fails, because the array member of the variant is
    // meaningful only for an array type.
    ASSERT_EQ(completed->kind, tk_array);
    EXPECT_NE(completed, unbounded) << "a copy of the array type";
    EXPECT_EQ(completed->variant.array.number_of_elements, 1u);
    EXPECT_EQ(completed->size, get_integer_type(ik_int)->size);
    EXPECT_TRUE(array->source_corresp.flags3 & scf3_defined);
    std::string messages = Messages();
    EXPECT_EQ(Count(messages, "Pz235"), 1u) << messages;
    EXPECT_NE(messages.find("\"never\" was declared with a never-completed type"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(declared_only->source_corresp.flags3 & scf3_defined);
    push_file_scope(file_scope_, TRUE);
}

} // namespace
