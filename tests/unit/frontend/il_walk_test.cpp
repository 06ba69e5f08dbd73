/*
 * Builds small graphs of intermediate-language entries by hand and checks what the walkers and
 * traversals make of them: which entries they reach, how often, in what order and with which
 * marks. The callbacks take no context argument, so they write to a log or counter behind a
 * global, which a test must set before the walk and read afterwards. Entries are allocated in the
 * current region, so the tests that need entries in two regions switch it explicitly and save
 * region handles before closing a level. The later tests feed the traversals trees linked through
 * their operand and next fields, without running a parser.
 */
#include "frontend/il_scope_fixture.h"
#include "frontend/source_file_support.h"

#include <map>
#include <set>

namespace {

// What one walk saw.
struct WalkLog {
    // Keyed by address. A count of 2 means that two paths led to the entry and the walk did not
    // recognize it the second time.
    std::map<void*, int> visits;
    std::map<void*, an_il_entry_kind> kinds;
    // A set, so a text delivered twice leaves no trace here; repeated visits show in the counts
    // alone.
    std::set<std::string> texts;
};
// Must point to a live log while a walk runs, since the callbacks dereference it unchecked.
WalkLog* g_log = nullptr;

void RecordVisit(void* entry, an_il_entry_kind kind) {
    ++g_log->visits[entry];
    g_log->kinds[entry] = kind;
}

// The length includes the terminating null: "S" arrives with length 2 and is stored as one
// character. It must be at least 1, or the unsigned subtraction wraps.
void RecordText(char* text, an_il_entry_kind, size_t length) {
    g_log->texts.insert(std::string(text, length - 1));
}

class IlWalkTest : public IlScopeTest {
protected:
    // int, a pointer to it, struct S { int f; }, int g = 5, void h(int).
    void BuildFileScope() {
        int_type_ = IntType();
        add_to_types_list(int_type_, 0);
        pointer_ = alloc_type(tk_pointer);
        pointer_->variant.pointer.type = int_type_;
        // The orphan list and the type field of g both lead to this pointer, so a walk meets it by
        // two paths and must still visit it once.
        f_add_orphaned_file_scope_il_entry(iek_type, pointer_, curr_trans_unit);
        struct_ = alloc_type(tk_struct);
        struct_->source_corresp.name = copy_il_string(file_scope_region, "S");
        field_ = alloc_field();
        field_->type = int_type_;
        field_->source_corresp.name = copy_il_string(file_scope_region, "f");
        struct_->variant.class_struct_union.field_list = field_;
        add_to_types_list(struct_, 0);
        value_ = alloc_constant(ck_integer);
        value_->type = int_type_;
        value_->variant.integer_value = 5;
        variable_ = Variable(1);
        variable_->source_corresp.name = copy_il_string(file_scope_region, "g");
        variable_->type = pointer_;
        // Kind 1 selects the constant member of the initializer union, so both lines have to
        // agree.
        variable_->init_kind = 1;
        variable_->initializer.constant = value_;
        add_to_variables_list(variable_, 0, nullptr);
        routine_type_ = alloc_type(tk_routine);
        routine_type_->variant.routine.return_type = int_type_;
        param_ = alloc_param_type(int_type_);
        // The supplement already exists once the routine type is allocated. It is an entry in its
        // own right, and the parameter list is reached through it.
        routine_type_->variant.routine.extra_info->param_type_list = param_;
        f_add_orphaned_file_scope_il_entry(iek_type, routine_type_, curr_trans_unit);
        routine_ = alloc_routine();
        routine_->source_corresp.name = copy_il_string(file_scope_region, "h");
        routine_->type = routine_type_;
        add_to_routines_list(routine_, 0, nullptr);
    }

    // Null until BuildFileScope has run, so a test has to call it before using any of these.
    a_type* int_type_ = nullptr;
    a_type* pointer_ = nullptr;
    a_type* struct_ = nullptr;
    a_field* field_ = nullptr;
    a_constant* value_ = nullptr;
    a_variable* variable_ = nullptr;
    a_type* routine_type_ = nullptr;
    a_param_type* param_ = nullptr;
    a_routine* routine_ = nullptr;
};

// The second walk uses a fresh log on the same graph. Whatever marks the first one leaves behind
// must not make entries look already visited.
TEST_F(IlWalkTest, FileScopeWalksVisitEveryEntryOnceTwiceInARow) {
    BuildFileScope();
    WalkLog first, second;
    g_log = &first;
    walk_file_scope_il(RecordVisit, RecordText, nullptr, nullptr, nullptr);
    g_log = &second;
    walk_file_scope_il(RecordVisit, RecordText, nullptr, nullptr, nullptr);
    g_log = nullptr;

    // These entries have to be seen, but the list is not exhaustive: a walk may report others, as
    // long as none is counted twice.
    const std::pair<void*, an_il_entry_kind> expected[] = {
        {file_scope_, iek_scope},
        {int_type_, iek_type},
        {pointer_, iek_type},
        {struct_, iek_type},
        {field_, iek_field},
        {value_, iek_constant},
        {variable_, iek_variable},
        {routine_type_, iek_type},
        {routine_type_->variant.routine.extra_info, iek_routine_type_supplement},
        {param_, iek_param_type},
        {routine_, iek_routine},
    };
    for (const WalkLog* log : {&first, &second}) {
        for (const auto& [entry, count] : log->visits)
            EXPECT_EQ(count, 1) << "entry of kind " << int(log->kinds.at(entry));
        for (const auto& [entry, kind] : expected) {
            // Asserted rather than expected, because the lookup with at() below would throw for a
            // missing entry.
            ASSERT_EQ(log->visits.count(entry), 1u) << int(kind);
            EXPECT_EQ(log->kinds.at(entry), kind);
        }
        // An exact comparison: a missing name fails, and so does a text from some other entry.
        EXPECT_EQ(log->texts, (std::set<std::string>{"S", "f", "g", "h"}));
    }
    EXPECT_EQ(first.visits, second.visits);
}

TEST_F(IlWalkTest, FileScopeWalkVisitsTheSourceFiles) {
    // Clears the file list on entry and again at the end, so that files of one test do not show up
    // in the walk of another.
    ResetSourceFiles();
    a_source_file_entry* first = EnterFile(nullptr, 1, "a.c", "/src/a.c");
    // The header hangs below the first file, so the walk has to descend as well as follow the
    // top-level files.
    a_source_file_entry* header = EnterFile(first, 3, "a.h", "/src/a.h");
    a_source_file_entry* second = EnterFile(nullptr, 10, "b.c", "/src/b.c");
    WalkLog log;
    g_log = &log;
    walk_file_scope_il(RecordVisit, RecordText, nullptr, nullptr, nullptr);
    g_log = nullptr;
    for (a_source_file_entry* f : {first, header, second}) {
        ASSERT_EQ(log.visits.count(f), 1u);
        EXPECT_EQ(log.visits.at(f), 1);
        EXPECT_EQ(log.kinds.at(f), iek_source_file);
    }
    EXPECT_TRUE(log.texts.count("/src/a.h"));
    ResetSourceFiles();
}

TEST_F(IlWalkTest, RegionWalkOrphansTheFileScopeEntriesItMeets) {
    PushFunction(alloc_routine());
    a_memory_region fn_region = curr_il_region;
    // Types made while this region is current belong to the file scope, although the function is
    // still open. The region is switched back before the variables are made, so that the walk of
    // the function's region finds them.
    set_current_region(file_scope_region);
    a_type* array = alloc_type(tk_array); // made for the function, listed nowhere
    a_type* named = alloc_type(tk_pointer);
    // The name is what separates the two types: both live in the file scope region and are
    // referenced from a local variable, yet the unnamed one alone becomes an orphan.
    named->source_corresp.name = copy_il_string(file_scope_region, "P");
    set_current_region(fn_region);
    a_variable* local = Variable(2);
    local->type = array;
    add_to_variables_list(local, curr_scope_depth, nullptr);
    a_variable* other = Variable(2);
    other->type = named;
    add_to_variables_list(other, curr_scope_depth, nullptr);

    WalkLog log;
    g_log = &log;
    walk_region_il(fn_region, RecordVisit, nullptr, nullptr, nullptr, nullptr);
    g_log = nullptr;
    EXPECT_EQ(log.visits.count(local), 1u);
    EXPECT_EQ(log.visits.count(array), 0u) << "file-scope entries are not entered";
    // Head and tail being the same entry means the list holds one type.
    EXPECT_EQ(orphaned_il_entries[iek_type].head, array);
    EXPECT_EQ(orphaned_il_entries[iek_type].tail, array) << "named types are not orphans";
}

// Null has to pass through unchanged, or type fields that were empty would come back pointing to
// the error type. Pointers of other kinds are returned as they came.
void* RetypeToError(void* pointer, an_il_entry_kind kind) {
    return kind == iek_type && pointer != nullptr ? get_error_type() : pointer;
}

TEST_F(IlWalkTest, RewritingReplacesThePointerFieldsOfOneEntry) {
    BuildFileScope();
    rewrite_entry_pointers(variable_, iek_variable, RetypeToError, nullptr);
    EXPECT_EQ(variable_->type, get_error_type());
    // The callback returns a constant as it is, so this field keeps its value while the type field
    // beside it changes.
    EXPECT_EQ(variable_->initializer.constant, value_);
    EXPECT_EQ(value_->type, int_type_) << "no recursion into the constant";
}

// ---------------------------------------------------------------------------
// Needed and keep marks

TEST_F(IlWalkTest, KeptRoutinesNeedNoDefinition) {
    struct Case {
        uint8_t storage;
        uint8_t flags2;
        uint8_t flags3;
        a_boolean needed;
    } cases[] = {
        {0, 0x80, 0x00, FALSE}, // the target keeps it
        {0, 0x80, 0x02, TRUE},  // an exclusion bit is set
        {0, 0x00, 0x00, TRUE},  // the target does not keep it
        {3, 0x80, 0x00, TRUE},  // storage kind 3 does not ask the target
    };
    for (const Case& c : cases) {
        // A new routine for each case, since the mark stays in flags4 once it is set.
        a_routine* routine = alloc_routine();
        routine->storage_kind = c.storage;
        routine->flags2 = c.flags2;
        routine->flags3 = c.flags3;
        mark_as_needed(routine, iek_routine);
        // The masked bit is turned into 0 or 1 first, because its own value need not equal TRUE.
        EXPECT_EQ((routine->flags4 & rf4_definition_needed) != 0, c.needed)
            << int(c.storage) << " " << int(c.flags2) << " " << int(c.flags3);
    }
}

// Follows the chain from caller to body scope, statement, expression, address constant and callee,
// and expects the mark at its far end.
TEST_F(IlWalkTest, NeededRoutineBodiesAreWalked) {
    a_routine* caller = alloc_routine();
    a_routine* callee = alloc_routine();
    a_scope* body = PushFunction(caller);
    // Saved now, because closing the level changes the current region.
    a_memory_region region = curr_il_region;
    // The body takes the callee's address.
    a_constant* address = alloc_constant(ck_address);
    address->variant.address.kind = abk_routine;
    address->variant.address.routine = callee;
    an_expr_node* use = alloc_expr_node(enk_constant);
    use->variant.constant = address;
    a_statement* statement = alloc_statement(stmk_expression);
    statement->expr = use;
    body->assoc_statement = statement;
    // No parser runs here, so the body is attached and flagged complete by hand before the level
    // is closed.
    body->flags |= scope_f_body_complete;
    PopLevel();

    set_routine_definition_needed(caller);
    EXPECT_TRUE(caller->flags4 & rf4_definition_needed);
    EXPECT_TRUE(caller->flags4 & rf4_keep_definition);
    EXPECT_TRUE(callee->flags4 & rf4_definition_needed);
    EXPECT_TRUE(region_block_lists[region]->trimmed) << "the closed region was trimmed";

    // A routine whose region has been released has no body left to walk, and asking for its
    // definition must end in an assertion.
    a_routine* gone = alloc_routine();
    PushFunction(gone);
    a_memory_region gone_region = curr_il_region;
    PopLevel();
    release_region(gone_region);
    ExpectAssertion([&] { set_routine_definition_needed(gone); },
                    "set_routine_definition_needed: memory region gone");
}

TEST_F(IlWalkTest, KeepWalkOfTheFileScopeMarksWhatIsReachable) {
    BuildFileScope();
    // Allocated, but put on no list and referenced by nothing, so the walk has no path to it.
    a_type* unreachable = alloc_type(tk_pointer);
    ExpectAssertion([&] { walk_scope_entries(file_scope_, iek_scope); },
                    "walk_scope_entries: file scope walked without enter-all");
    keep_walk_enter_all = TRUE;
    // A walked mark already set on the variable would satisfy the check below without any walk.
    // The casts give the list one element type, as the pointers differ in theirs.
    for (void* e : {static_cast<void*>(file_scope_), static_cast<void*>(variable_)})
        il_entry_flags(e) &= ~ilf_walked;
    walk_scope_entries(file_scope_, iek_scope);
    for (void* e :
         {static_cast<void*>(variable_), static_cast<void*>(value_), static_cast<void*>(pointer_),
          static_cast<void*>(routine_), static_cast<void*>(param_)})
        EXPECT_TRUE(il_entry_flags(e) & ilf_walked);
    EXPECT_FALSE(il_entry_flags(unreachable) & ilf_walked);
}

// ---------------------------------------------------------------------------
// Tree traversals

struct TraversalLog {
    std::vector<an_expr_node*> pre, post;
    // Null in either field matches no node, so such a case runs through the whole tree.
    an_expr_node* skip = nullptr;
    an_expr_node* stop = nullptr;
};
TraversalLog* g_traversal = nullptr;

// Logs the node before testing it, so a node that skips or stops still appears in the pre list.
void ExprPre(an_expr_node* node, a_traversal_control* control) {
    g_traversal->pre.push_back(node);
    if (node == g_traversal->skip)
        control->skip_children = TRUE;
    if (node == g_traversal->stop)
        control->stop = TRUE;
}

void ExprPost(an_expr_node* node, a_traversal_control*) {
    g_traversal->post.push_back(node);
}

TEST_F(IlWalkTest, TraversalSkipsChildrenButStillCallsThePostCallback) {
    // (a + b) , c
    an_expr_node* a = alloc_expr_node(enk_variable);
    an_expr_node* b = alloc_expr_node(enk_variable);
    an_expr_node* c = alloc_expr_node(enk_variable);
    an_expr_node* sum = alloc_expr_node(enk_operation);
    // An operation points to its first operand, and the others follow through next. The sum
    // therefore heads the comma's operands while owning a list of its own.
    sum->variant.operation.operands = a;
    a->next = b;
    an_expr_node* comma = alloc_expr_node(enk_operation);
    comma->variant.operation.operands = sum;
    sum->next = c;
    a_traversal_control control;
    // The control is an uninitialized local, so it has to be cleared before the two callbacks are
    // set.
    clear_walk_callbacks(&control);
    control.expr_pre = ExprPre;
    control.expr_post = ExprPost;

    struct Case {
        an_expr_node* skip;
        an_expr_node* stop;
        // Skipping at sum drops a and b, yet sum still reaches the post list. Stopping at b leaves
        // just a there: a was finished, while b, sum and comma get no post call.
        std::vector<an_expr_node*> pre, post;
    } cases[] = {
        {nullptr, nullptr, {comma, sum, a, b, c}, {a, b, sum, c, comma}},
        {sum, nullptr, {comma, sum, c}, {sum, c, comma}},
        {nullptr, b, {comma, sum, a, b}, {a}},
    };
    for (const Case& k : cases) {
        TraversalLog log;
        log.skip = k.skip;
        log.stop = k.stop;
        g_traversal = &log;
        // The control is shared by the cases and stop stays set after a stopped traversal. The
        // skip flag is not reset here, because the traversal itself has to clear it, as checked
        // below.
        control.stop = FALSE;
        traverse_expr(comma, &control);
        EXPECT_EQ(log.pre, k.pre);
        EXPECT_EQ(log.post, k.post);
        EXPECT_FALSE(control.skip_children);
    }
    g_traversal = nullptr;
}

int g_statements = 0;
void CountStatement(a_statement*, a_traversal_control*) {
    ++g_statements;
}

TEST_F(IlWalkTest, ReturnWithAnInitializationIsTraversedThroughIt) {
    a_statement* ret = alloc_statement(stmk_return);
    an_expr_node* value = alloc_expr_node(enk_variable);
    an_expr_node* unused = alloc_expr_node(enk_variable);
    a_dynamic_init* init = alloc_dynamic_init(dik_expression);
    init->operand.expr = value;
    ret->variant.return_dynamic_init = init;
    // Both the expression and the initialization are filled in, so the log tells which one is
    // followed: the initialization wins and this node is not visited.
    ret->expr = unused;
    a_statement* block = alloc_statement(stmk_block);
    block->variant.block.statements = ret;
    TraversalLog log;
    g_traversal = &log;
    g_statements = 0;
    a_traversal_control control;
    clear_walk_callbacks(&control);
    control.expr_pre = ExprPre;
    control.statement_pre = CountStatement;
    traverse_statement(block, &control);
    g_traversal = nullptr;
    EXPECT_EQ(log.pre, std::vector<an_expr_node*>{value});
    // The block and the return statement inside it.
    EXPECT_EQ(g_statements, 2);
}

} // namespace
