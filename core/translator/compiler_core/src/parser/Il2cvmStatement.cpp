// The conversion of a routine: its ranges, its body as blocks of statements,
// control flow through builder labels, switch clauses, initializations and
// asm statements. Each statement level may hop to a fresh stack, so that the
// nesting of the source costs no deep machine stack.

#include "parser/Il2cvm.h"

#include "backend/BeMessages.h"
#include "console/MsConsole.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/SsValue.h"
#include "parser/GoBuilderModule.h"
#include "parser/PaInlineAsmStatementInfo.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_lifetime.h"
#include "parser/qor/statements.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// Keeps the context's current block for the time of a conversion below it.
class BlockScope {
public:
    // Stores a pointer to the block, not a copy, so the sequence must stay where it is while this
    // object lives. Scopes nest: each puts back the block it found, also when an exception leaves
    // the conversion.
    BlockScope(Il2cvmContext& context, GoBuilderStatements* block)
        : context_(context), saved_(context.block) {
        context.block = block;
    }
    ~BlockScope() { context_.block = saved_; }
    // A copy would restore the saved block a second time, possibly after another block had become
    // current.
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;

private:
    Il2cvmContext& context_;
    GoBuilderStatements* saved_;
};

// A sequence for the builder's operations that only look at a label.
GoBuilderStatements LabelView(GoLabelCvm* label) {
    GoBuilderStatements view;
    view.firstRoot = label;
    return view;
}

// Null when the sequence is empty or does not begin with a label. The label stays owned by the
// sequence.
GoLabelCvm* LabelRoot(const Il2cvmStatements& sequence) {
    return sequence.First() ? sequence.First()->AsLabel() : nullptr;
}

// A sequence number of 0 stands for "no position": without a start the range is empty, and without
// an end it is the start alone. A start at 40 with an end left at 12 becomes 40 to 40.
DiSourceRange RangeOf(a_source_position start, a_source_position end) {
    if (start.seq == 0)
        return DiSourceRange();
    // A statement the lowering placed at a closing brace may keep the end of
    // the statement before it: its range is the brace alone.
    if (end.seq == 0 || source_position_is_later(start, end))
        end = start;
    return ToDiSourceRange(&start, &end);
}

// Lays the blocks's statements, gotos and labels into the block.
void AppendTo(Il2cvmStatements& block, Il2cvmStatements other) {
    // The argument is taken by value and emptied, so its roots have one owner at any time.
    GoBuilder::AppendInBlock(block.Get(), other.Take());
}

} // namespace

DiSourceRange Il2cvm::StatementRange(a_statement* statement) {
    // A statement's own range ends with its header: the condition of an if,
    // a loop or a switch, not the statements it holds.
    a_source_position end = statement->header_end_position.seq != 0 ? statement->header_end_position
                                                                    : statement->end_position;
    return RangeOf(statement->position, end);
}

// Returns the function that receives the routine's body: a companion if the target wants one,
// otherwise the routine itself. Callers compare the result with their argument to tell the cases
// apart.
a_routine* Il2cvm::CompanionRoutine(a_routine* routine) {
    if (!routine || !(routine->flags7 & rf7_covariant_thunks_made))
        return routine;
    // Kept for the life of the process, so repeated calls for a routine return the same companion
    // instead of declaring another. The fallbacks to the routine itself are not stored and are
    // worked out again.
    static std::map<a_routine*, a_routine*> companions;
    if (auto found = companions.find(routine); found != companions.end())
        return found->second;
    PaFunctionSymbolQor* symbol = PaAllSymbolsQor::Instance().Routine(routine);
    if (!PaQor::TargetControl().HasCompanionRoutine(symbol))
        return routine;
    // The companion takes the routine's body: the routine's own parameters
    // (its object parameter first) and its return type.
    a_type* type = lower_routine_type(skip_typerefs(routine->type));
    a_type* routineType = skip_typerefs(type);
    a_routine_type_supplement* info = routineType->variant.routine.extra_info;
    std::vector<a_type*> parameters;
    for (a_param_type* p = info ? info->param_type_list : nullptr; p; p = p->next)
        parameters.push_back(p->type);
    bool variadic = info && (info->flags3 & rtf3_has_ellipsis);
    std::string name = std::string("cvr function ") + symbol->Name();
    PaFunctionSymbol* made = PaDeclareBuiltinRoutine(
        name.c_str(), routineType->variant.routine.return_type, parameters, variadic);
    // If the declaration does not yield a symbol with a front-end routine behind it, the body
    // stays in the original routine.
    auto* qor = dynamic_cast<PaFunctionSymbolQor*>(made);
    a_routine* companion = qor ? qor->Routine() : nullptr;
    if (!companion)
        return routine;
    // Its body is generated from the original's scope, so the front end has to be told that the
    // companion has a definition.
    mark_routine_defined(companion);
    // The companion of a routine that every unit using it defines is
    // defined by each of them too: the compiler declares it itself.
    if (symbol->HasVagueLinkage())
        companion->flags1 |= rf1_implicitly_declared;
    companions.emplace(routine, companion);
    return companion;
}

// Gives the one builder label for a source label, made at the first mention, be it a goto or the
// label itself. A forward goto and the later label statement therefore meet in the same object.
GoLabelCvm* Il2cvm::LabelOf(a_label* label, Il2cvmContext& context) {
    Il2cvmContext::LabelEntry& entry = context.labels[label];
    if (!entry.label) {
        Il2cvmStatements made = context.Builder().Label();
        entry.label = LabelRoot(made);
        // The result is dropped on purpose: Take strips the temporary sequence of its ownership,
        // which would otherwise delete the label that the map now holds.
        made.Take();
    }
    return entry.label;
}

// Numbers labels from 1 in the order they are first asked about, and repeats the number on later
// calls. The map spans all routines: if one routine used 1 to 3, the next new label gets 4, so a
// label of another routine never matches a case by accident.
uint32_t Il2cvmLabelNumber(a_label* label) {
    static std::unordered_map<a_label*, uint32_t> numbers;
    auto [at, made] = numbers.try_emplace(label, uint32_t(numbers.size() + 1));
    return at->second;
}

PaType* Il2cvmLabelNumberType() {
    // Chooses an unsigned type by pointer size: 4-byte pointers with 4-byte int give unsigned int,
    // 8-byte pointers with 4-byte int give unsigned long.
    an_integer_kind kind =
        targ_sizeof_pointer == targ_sizeof_int ? ik_unsigned_int : ik_unsigned_long;
    return PaTypeOf(get_integer_type(kind));
}

// ---------------------------------------------------------------------------
// Routines

void Il2cvm::GenerateFunction(a_scope* functionScope, Il2cvmLiteralSet& literalSet,
                              GoBuilderModule& module) {
    a_routine* routine = functionScope->assoc.assoc_routine;
    a_statement* body = functionScope->assoc_statement;
    // Without a routine or a block as its body there is nothing to convert, and the function
    // leaves the module untouched.
    if (!routine || !body || body->kind != stmk_block)
        return;
    if (routine->flags2 & rf2_trivial_default_constructor)
        return;
    // The begin range runs from the declaration's start to the body; the
    // function range over the body as well.
    a_source_position begin = routine->source_corresp.position;
    a_source_position end = routine->source_corresp.position;
    if (a_decl_position_info* d = routine->source_corresp.decl_position) {
        // The start is the first specifier if its position is known, else the identifier, else the
        // position of the symbol itself.
        if (d->specifiers_range.start.seq != 0)
            begin = d->specifiers_range.start;
        else if (d->identifier_range.start.seq != 0)
            begin = d->identifier_range.start;
        if (d->declarator_range.end.seq != 0)
            end = d->declarator_range.end;
    }
    a_source_position beginEnd = body->position;
    // Looks for the first statement that has a position and examines that one alone; statements
    // without a position say nothing about the layout.
    for (a_statement* s = body->variant.block.statements; s; s = s->next) {
        if (s->position.seq == 0)
            continue;
        if (s->position.seq < body->position.seq ||
            (s->position.seq == body->position.seq && s->position.column < begin.column))
            beginEnd = end;
        break;
    }
    DiSourceRange beginRange = RangeOf(begin, beginEnd);
    DiSourceRange functionRange = RangeOf(begin, body->end_position);

    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    std::vector<PaSymbol*> references;
    // The same list goes to the module for the companion's wrapper and for the function that holds
    // the body.
    for (a_list_pair* ref = routine->symbol_refs; ref; ref = ref->next)
        references.push_back(symbols.OfSymbol(ref->symbol));
    a_routine* generated = CompanionRoutine(routine);
    // When the body moves to a companion, the routine still needs a function under its own name,
    // and the wrapper provides it.
    if (generated != routine)
        GenerateCompanionWrapper(functionScope, generated, references, module);
    // The context keeps the original routine, whose flags decide how static locals are treated,
    // but the symbol of the function being generated.
    Il2cvmContext context(routine, symbols.Routine(generated), literalSet, module);
    context.builder = std::make_unique<GoBuilder>(context.symbol, beginRange, module);
    // The parameters come from the original scope even for a companion, since the body refers to
    // those variables.
    for (a_variable* p = functionScope->function.parameters; p; p = p->next)
        context.Builder().AddParameter(symbols.Variable(p));

    Il2cvmStatements block = GenerateBlock(nullptr, body->variant.block.statements, functionScope,
                                           true, functionRange, context);
    // Has to follow the conversion of the whole body, when all placed labels are known, and
    // precede Finish, which takes over the trees that contain the switches.
    AddComputedGotoCases(context);
    GoBuilderStatements sequence = block.Take();
    // Copied out before the move: arguments are evaluated in no fixed order, so reading these from
    // the sequence within the call could see a record already moved from.
    DiBlock* debugBlock = sequence.block;
    GoScope* scope = sequence.scope;
    context.Builder().Finish(std::move(sequence), debugBlock, scope);
    // A routine has no placement word of its own.
    module.AddFunction(context.Builder(), 0, references, generated != routine ? 1 : 0);
    // Converting the body gathered these literals; registering them after the function lets the
    // module-wide set drop those known already.
    RegisterLiterals(context.literals, literalSet, module);
}

// The routine's own function when its body went to its companion: a
// forwarding call of the companion that returns its value.
void Il2cvm::GenerateCompanionWrapper(a_scope* functionScope, a_routine* companion,
                                      const std::vector<PaSymbol*>& references,
                                      GoBuilderModule& module) {
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    a_routine* routine = functionScope->assoc.assoc_routine;
    PaFunctionSymbolQor* own = symbols.Routine(routine);
    PaFunctionSymbolQor* target = symbols.Routine(companion);
    // The wrapper has no source text of its own, so it gets empty ranges.
    GoBuilder wrapper(own, DiSourceRange(), module);
    // Declares the same parameter variables as the routine, which lets the forwarding call pass
    // them on to the companion.
    for (a_variable* p = functionScope->function.parameters; p; p = p->next)
        wrapper.AddParameter(symbols.Variable(p));
    GoBuilderStatements block = wrapper.FunctionBlock(DiSourceRange(), nullptr, own);
    // Null when the symbol has no type.
    PaType* result = own->Type() ? own->Type()->ResultType() : nullptr;
    GoBuilderValue callee = wrapper.FunctionAddress(target, target->Type()->PointerTo());
    GoBuilderValue call = wrapper.ForwardingCall(result, std::move(callee), block.scope);
    // The call is appended as a return statement, so the companion's result becomes the wrapper's
    // own.
    GoBuilder::AppendInBlock(block, wrapper.ReturnValue(std::move(call), DiSourceRange()));
    // Read before the move, as in GenerateFunction.
    DiBlock* debugBlock = block.block;
    GoScope* scope = block.scope;
    wrapper.Finish(std::move(block), debugBlock, scope);
    module.AddFunction(wrapper, 0, references, 0);
}

// ---------------------------------------------------------------------------
// Blocks

namespace {

// The block of a scope, the init part of a for statement or a switch
// clause; `more` lays further statements into it before its symbols are
// added.
Il2cvmStatements MakeBlock(a_statement* first, a_statement* list, a_scope* scope, bool open,
                           const DiSourceRange& range, Il2cvmContext& context,
                           const std::function<void(Il2cvmStatements&)>* more) {
    GoBuilder& b = context.Builder();
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    Il2cvmStatements block;
    GoBuilderStatements none;
    // The outermost block has no enclosing one, so an empty record stands in for it. This is a
    // reference, so the record has to live until the block has been made.
    const GoBuilderStatements& enclosing = context.block ? *context.block : none;
    if (scope && scope->kind == sck_function) {
        block = b.FunctionBlock(range, scope, context.symbol);
        // The function's own block starts the count at 1, and each other block made here adds one:
        // a body with two inner blocks ends at 3.
        context.blockCount = 1;
        for (a_variable* p = scope->function.parameters; p; p = p->next) {
            PaSymbol* parameter = symbols.Variable(p);
            // The object parameter is listed among the block's symbols rather than its parameters.
            if (p->vendor_flags_b & vvfb_object_parameter)
                GoBuilder::AddBlockSymbol(block.Get(), parameter);
            else
                GoBuilder::AddBlockParameter(block.Get(), parameter);
        }
    } else {
        // An inner block needs a scope or a source range to stand for. A switch clause, passed
        // with open false, gets a plain block, and so does a switch body that is not a block, as
        // it has neither.
        if (open && (scope || !range.IsEmpty()))
            block = b.InnerBlock(range, scope, enclosing);
        else
            block = b.PlainBlock(scope, enclosing);
        ++context.blockCount;
    }
    // Set after the block exists, because until then the context must still name the enclosing
    // block. From here on, nested conversions see this block as theirs.
    BlockScope inside(context, &block.Get());
    // The marks come ahead of any statement, so each block variable is marked at the start of the
    // block that declares it.
    for (a_variable* v = scope ? scope->block_variables : nullptr; v; v = v->next) {
        PaVariableSymbolQor* variable = symbols.Variable(v);
        AppendTo(block, b.MarkVariable(
                            b.VariableAddress(variable, variable->Type()->PointerToUnqualified())));
    }
    // This is a single statement whose successors are not followed, unlike the list after it.
    if (first)
        AppendTo(block, Il2cvm::GenerateSubStatement(first, context));
    for (a_statement* s = list; s; s = s->next)
        AppendTo(block, Il2cvm::GenerateSubStatement(s, context));
    // Runs while this block is still current, so blocks made by the callback are nested in it.
    if (more)
        (*more)(block);
    if (scope) {
        // Passes the original routine, so static locals of a shared inline routine are recognized.
        // Literals found here wait in the context until the function has been added.
        Il2cvm::CollectDataObjects(scope, context.module, context.literals, context.routine);
        GoBuilderStatements& sequence = block.Get();
        for (a_variable* v = scope->variables; v; v = v->next)
            GoBuilder::AddBlockSymbol(sequence, symbols.Variable(v));
        for (a_variable* v = scope->block_variables; v; v = v->next)
            GoBuilder::AddBlockSymbol(sequence, symbols.Variable(v));
        for (a_constant* c = scope->constants; c; c = c->next)
            GoBuilder::AddBlockSymbol(sequence, symbols.Constant(c));
        // The externals the block declares, in declaration order, each once.
        std::unordered_set<PaSymbol*> seen;
        // The lists hold the newest entry first, so walking them backwards restores the order of
        // declaration: c, b, a becomes a, b, c. The set is shared by both calls, so a symbol
        // declared twice is added at its earliest place.
        auto declare = [&](std::vector<PaSymbol*>& newestFirst) {
            for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
                if (seen.insert(*it).second)
                    GoBuilder::AddBlockDeclaration(sequence, *it);
        };
        std::vector<PaSymbol*> declared;
        for (a_list_pair* e = scope->extern_variables; e; e = e->next)
            declared.push_back(symbols.Variable(static_cast<a_variable*>(e->entry)));
        declare(declared);
        declared.clear();
        for (a_list_pair* e = scope->extern_routines; e; e = e->next)
            declared.push_back(symbols.Routine(e->routine));
        declare(declared);
        for (a_type* t = scope->types; t; t = t->next) {
            // A named typedef is listed as a symbol; other types, unnamed typerefs among them, are
            // listed as types.
            if (t->kind == tk_typeref && t->source_corresp.name)
                GoBuilder::AddBlockSymbol(sequence, symbols.Typedef(t));
            else
                GoBuilder::AddBlockType(sequence, PaTypeOf(t));
        }
        for (a_label* l = scope->labels; l; l = l->next) {
            // Labels without a source name are left out of the block's symbols, though jumps to
            // them still work through LabelOf.
            if (l->source_corresp.name)
                GoBuilder::AddBlockSymbol(sequence, symbols.Label(l));
        }
    }
    return block;
}

} // namespace

Il2cvmStatements Il2cvm::GenerateBlock(a_statement* first, a_statement* list, a_scope* scope,
                                       bool open, const DiSourceRange& range,
                                       Il2cvmContext& context) {
    return MakeBlock(first, list, scope, open, range, context, nullptr);
}

// ---------------------------------------------------------------------------
// Statements

Il2cvmStatements Il2cvm::GenerateSubStatement(a_statement* statement, Il2cvmContext& context) {
    // A missing statement, such as an absent loop body, becomes an empty sequence, so callers need
    // not test for it.
    if (!statement)
        return Il2cvmStatements();
    return GenerateStatement(statement, StatementRange(statement), context);
}

Il2cvmStatements Il2cvm::GenerateStatement(a_statement* statement, const DiSourceRange& range,
                                           Il2cvmContext& context) {
    if (!statement)
        return Il2cvmStatements();
    // Nested statements come back through this call, so each level of nesting gets the chance to
    // change stacks.
    return Il2cvmDeeper([&] { return GenerateStatementHere(statement, range, context); });
}

Il2cvmStatements Il2cvm::GenerateStatementHere(a_statement* statement, const DiSourceRange& range,
                                               Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    auto& v = statement->variant;
    switch (statement->kind) {
    case stmk_expression: {
        Il2cvmValue value = GenerateExpr(statement->expr, context);
        // An expression that leaves no value tree produces no statement at all.
        if (!value.Value())
            return Il2cvmStatements();
        return b.ExpressionStatement(value.Take(), range);
    }
    case stmk_if: {
        // The parts are converted before the condition, which is not the order of execution: that
        // is set by the builder, which receives the condition and both parts together.
        Il2cvmStatements thenPart = GenerateSubStatement(v.if_stmt.then_statement, context);
        // Optional, so that "no else" stays distinct from an else that converts to nothing.
        std::optional<Il2cvmStatements> elsePart;
        if (v.if_stmt.else_statement)
            elsePart = GenerateSubStatement(v.if_stmt.else_statement, context);
        Il2cvmValue condition = GenerateExpr(statement->expr, context);
        std::optional<GoBuilderStatements> otherwise;
        if (elsePart)
            otherwise = elsePart->Take();
        return b.If(condition.Take(), range, thenPart.Take(), std::move(otherwise));
    }
    case stmk_while: {
        Il2cvmStatements body = GenerateSubStatement(v.loop.body, context);
        Il2cvmValue condition = GenerateExpr(statement->expr, context);
        return b.While(condition.Take(), range, body.Take());
    }
    case stmk_goto:
        return b.Goto(LabelView(LabelOf(v.label_ref.label, context)), range);
    case stmk_label: {
        GoLabelCvm* label = LabelOf(v.label_ref.label, context);
        // From here on the sequence owns the label. Without the flag the context's destructor
        // would delete it a second time.
        context.labels[v.label_ref.label].placed = true;
        // Recorded for computed gotos, whose cases are built from the labels actually placed.
        context.placedLabels.push_back(v.label_ref.label);
        return GoBuilder::LabelSequence(label);
    }
    case stmk_return: {
        if (!statement->expr)
            return b.Return(range);
        Il2cvmValue value = GenerateExpr(statement->expr, context);
        return b.ReturnValue(value.Take(), range);
    }
    case stmk_block:
        // A block without extra information has no scope, hence no names of its own.
        return GenerateBlock(nullptr, v.block.statements,
                             v.block.extra_info ? v.block.extra_info->assoc_scope : nullptr, true,
                             range, context);
    case stmk_do_while: {
        Il2cvmStatements body = GenerateSubStatement(v.loop.body, context);
        Il2cvmValue condition = GenerateExpr(statement->expr, context);
        return b.DoWhile(body.Take(), condition.Take(), range);
    }
    case stmk_for:
        return GenerateFor(statement, range, context);
    case stmk_switch:
        return GenerateSwitch(statement, range, context);
    case stmk_init:
        return GenerateInit(v.init, range, context);
    case stmk_asm:
        return GenerateAsm(statement, range, context);
    case stmk_computed_goto:
        return GenerateComputedGoto(statement, range, context);
    default:
        // The statement is dropped after the report and the conversion goes on with the next one.
        Il2cvmReport("GenerateStatement", "Statement kind NYI");
        return Il2cvmStatements();
    }
}

namespace {

// The loop of a for statement, its init part first.
Il2cvmStatements ForLoop(a_statement* statement, const DiSourceRange& range,
                         Il2cvmContext& context) {
    a_for_loop_supplement* extra = statement->variant.for_loop.extra_info;
    a_statement* init = extra ? extra->init_statement : nullptr;
    DiSourceRange initRange, conditionRange, updateRange;
    // Without a position for the statement all three ranges stay empty.
    if (statement->position.seq != 0) {
        initRange = init ? RangeOf(statement->position, init->end_position) : range;
        if (extra) {
            // The four positions form two pairs: the first two bound the condition, the last two
            // the update.
            conditionRange = RangeOf(extra->positions[0], extra->positions[1]);
            updateRange = RangeOf(extra->positions[2], extra->positions[3]);
        }
    }
    Il2cvmStatements before;
    Il2cvmValue initValue;
    // One lone expression, as in "for (i = 0; ...)", becomes part of the loop. Anything else, such
    // as a declaration or a chain of statements, is laid out as a block in front of it.
    if (init && init->kind == stmk_expression && !init->next)
        initValue = Il2cvm::GenerateExpr(init->expr, context);
    else if (init)
        before = Il2cvm::GenerateBlock(nullptr, init, nullptr, false, DiSourceRange(), context);
    Il2cvmValue condition = Il2cvm::GenerateExpr(statement->expr, context);
    Il2cvmValue update = Il2cvm::GenerateExpr(extra ? extra->increment : nullptr, context);
    a_statement* bodyStatement = statement->variant.for_loop.body;
    Il2cvmStatements body = Il2cvm::GenerateSubStatement(bodyStatement, context);
    // Turns a value without a tree into "absent", so an omitted part, as in "for (;;)", reaches
    // the builder as missing rather than as an empty value.
    auto take = [](Il2cvmValue& value) {
        return value.Value() ? std::optional<GoBuilderValue>(value.Take()) : std::nullopt;
    };
    // Set by whether the source has a body, not by what it converts to: a body that yields no code
    // is still passed as an empty sequence.
    std::optional<GoBuilderStatements> bodySequence;
    if (bodyStatement)
        bodySequence = body.Take();
    Il2cvmStatements loop =
        context.Builder().For(take(initValue), initRange, take(condition), conditionRange,
                              std::move(bodySequence), take(update), updateRange);
    if (!before.First())
        return loop;
    GoBuilderStatements sequence = before.Take();
    // The init block stays ahead of the loop, so it runs once before the first test.
    GoBuilder::Append(sequence, loop.Take());
    return sequence;
}

} // namespace

Il2cvmStatements Il2cvm::GenerateFor(a_statement* statement, const DiSourceRange& range,
                                     Il2cvmContext& context) {
    a_for_loop_supplement* extra = statement->variant.for_loop.extra_info;
    // Without a scope of its own the loop needs no block around it.
    if (!extra || !extra->assoc_scope)
        return ForLoop(statement, range, context);
    // Names declared in the init part are the loop's own: the whole loop is
    // a block of their scope.
    std::function<void(Il2cvmStatements&)> loop = [&](Il2cvmStatements& block) {
        AppendTo(block, ForLoop(statement, range, context));
    };
    // The callback holds references to locals here, which is sound because MakeBlock runs it
    // before returning. The scope's symbols are added after the loop is in place.
    return MakeBlock(nullptr, nullptr, extra->assoc_scope, true, range, context, &loop);
}

Il2cvmStatements Il2cvm::GenerateSwitch(a_statement* statement, const DiSourceRange& range,
                                        Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    // Kept in this variable until it is placed behind the body; the jumps made meanwhile only look
    // at it.
    Il2cvmStatements endLabel = b.Label();
    GoLabelCvm* end = LabelRoot(endLabel);
    // The clauses, with the label each starts with; the clause without a case
    // value starts with the default label.
    std::vector<std::pair<a_switch_clause*, GoLabelCvm*>> clauses;
    GoLabelCvm* defaultLabel = nullptr;
    // The clauses are laid out inside the body's block, whose names they
    // see: the statements before the first label, then each clause between
    // its label and a jump to the end.
    std::function<void(Il2cvmStatements&)> layClauses = [&](Il2cvmStatements& block) {
        // Keeps control that runs through the body's leading statements from falling into the
        // first clause.
        AppendTo(block, b.Goto(LabelView(end), DiSourceRange()));
        for (a_switch_clause* clause = statement->variant.switch_stmt.cases; clause;
             clause = clause->next) {
            // An empty list of case values marks the default clause.
            bool isDefault = clause_case_values(clause) == nullptr;
            // A further clause without case values reuses the default label and does not place it
            // again, since a label can stand in one spot only.
            GoLabelCvm* start = defaultLabel;
            if (!isDefault || !defaultLabel) {
                Il2cvmStatements label = b.Label();
                start = LabelRoot(label);
                if (isDefault)
                    defaultLabel = start;
                AppendTo(block, std::move(label));
            }
            clauses.emplace_back(clause, start);
            AppendTo(block, GenerateBlock(nullptr, clause_statements(clause), nullptr, false,
                                          DiSourceRange(), context));
            // Each clause ends in this jump, so control reaching its end leaves the switch instead
            // of entering the clause laid out after it.
            AppendTo(block, b.Goto(LabelView(end), DiSourceRange()));
        }
    };
    a_statement* body = statement->variant.switch_stmt.body;
    Il2cvmStatements sequence;
    // A body that is one lone block lends its scope and range to the block made here. Any other
    // body is converted as a single leading statement without a scope.
    if (body && body->kind == stmk_block && !body->next)
        sequence = MakeBlock(
            nullptr, body->variant.block.statements,
            body->variant.block.extra_info ? body->variant.block.extra_info->assoc_scope : nullptr,
            true, StatementRange(body), context, &layClauses);
    else
        sequence = MakeBlock(body, nullptr, nullptr, true, DiSourceRange(), context, &layClauses);
    // Placed behind the body's block rather than in it, so the jumps to the end leave that block.
    GoBuilder::Append(sequence.Get(), endLabel.Take());
    Il2cvmValue selector = GenerateExpr(statement->expr, context);
    PaType* selectorType = statement->expr ? PaTypeOf(statement->expr->type) : nullptr;
    GoBuilderStatements defaultView = LabelView(defaultLabel);
    // A null default tells the builder that there is none; the view is then empty and is not
    // passed.
    Il2cvmStatements result =
        b.Switch(selector.Take(), range, sequence.Take(), defaultLabel ? &defaultView : nullptr);
    // The case values are built in the type of the selector; without a type for it no cases are
    // added.
    const SsAbstractType* scalar = selectorType ? selectorType->SsType() : nullptr;
    for (auto& [clause, label] : clauses) {
        if (!scalar)
            break;
        // A clause can carry several values: for "case 1: case 2:" two cases are added, both
        // leading to the same label. The default clause has none, so its loop ends at once.
        for (a_constant* value = clause_case_values(clause); value; value = value->next) {
            SsValue target = SsValue::FromText(scalar, integer_constant_text(value));
            GoBuilder::AddCase(result.Get(), target, LabelView(label));
        }
    }
    return result;
}

Il2cvmStatements Il2cvm::GenerateAsm(a_statement* statement, const DiSourceRange& range,
                                     Il2cvmContext& context) {
    an_asm_entry* entry = statement->variant.asm_entry;
    // An asm statement carries its text alone: the optimizer already treats
    // it as changing anything, which covers any clobbers, but the operands
    // of GNU extended asm (expressions bound to registers) have nowhere to go.
    if (entry && entry->operands) {
        // The error is reported at the statement and no asm is produced, rather than one that
        // ignores its operands.
        ReportBeMessage(MsConsole::Error, 1, range, "asm statement operands are not supported");
        return Il2cvmStatements();
    }
    // The module takes ownership of the record and returns a plain pointer, because the statement
    // refers to it after this conversion has ended.
    PaInlineAsmStatementInfoConcrete* info = context.module.KeepAsmInfo(
        std::make_unique<PaInlineAsmStatementInfoConcrete>(entry, nullptr, context.literals));
    return context.Builder().AsmStatement(info, range);
}

Il2cvmStatements Il2cvm::GenerateComputedGoto(a_statement* statement, const DiSourceRange& range,
                                              Il2cvmContext& context) {
    GoBuilder& b = context.Builder();
    Il2cvmValue target = GenerateExpr(statement->expr, context);
    // The target is converted to the type of the label numbers, so the jump becomes a switch over
    // those numbers.
    Il2cvmValue selector = b.ConvertValue(target.Take(), Il2cvmLabelNumberType());
    // The cases come when the routine's labels are all known; a number that
    // is none of them (not a label of this routine) goes on after the goto.
    Il2cvmStatements result = b.Switch(selector.Take(), range, GoBuilderStatements(), nullptr);
    GoRootCvm* root = result.First();
    // The builder may put a sync root ahead of the switch; it is stepped over to reach the switch
    // itself.
    if (root && root->AsSync())
        root = root->Next();
    GoSwitchCvm* table = root ? root->AsSwitch() : nullptr;
    if (!table) {
        Il2cvmReport("GenerateComputedGoto", "No switch for the goto");
        return Il2cvmStatements();
    }
    // Remembers the switch without owning it: the tree belongs to the returned sequence, so the
    // pointer may be used only until that sequence is given to Finish.
    context.computedGotos.push_back(table);
    return result;
}

// Completes the switches left without cases by GenerateComputedGoto.
void Il2cvm::AddComputedGotoCases(Il2cvmContext& context) {
    if (context.computedGotos.empty())
        return;
    const SsAbstractType* scalar = Il2cvmLabelNumberType()->SsType();
    for (GoSwitchCvm* table : context.computedGotos) {
        for (a_label* label : context.placedLabels) {
            // Only labels whose address is taken can be a target. With labels numbered 1, 2 and 3,
            // of which 1 and 3 have their address taken, each switch gets the cases 1 and 3.
            // Walking the placed labels also keeps out those that the context deletes at its end.
            if (label->flags & lf_address_taken)
                table->AddCase(SsValue::FromInt(scalar, int32_t(Il2cvmLabelNumber(label))),
                               LabelOf(label, context));
        }
    }
}
