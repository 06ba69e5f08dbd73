// The CVM builder's statements and blocks: control flow as labels and jumps
// (a kind-7 jump goes to its label when its condition is false, a kind-8 jump
// when it is true), each statement behind the sync root of its debug
// statement, and the debug blocks with their optimizer scopes.

#include "parser/GoBuilder.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoScope.h"
#include "parser/DiBlock.h"
#include "parser/GoBuilderModule.h"
#include "parser/PaInlineAsmStatementInfo.h"
#include "parser/qor_specific/PaQorViews.h"

#include <utility>

namespace {

// A sequence serves as a label only if its very first root is one, as in the result of Label(). An
// empty sequence, or one that starts with another root, gives null.
GoLabelCvm* LabelOf(const GoBuilderStatements& label) {
    return label.firstRoot ? label.firstRoot->AsLabel() : nullptr;
}

} // namespace

GoBuilderStatements GoBuilder::ExpressionStatement(GoBuilderValue value, const DiSourceRange& range,
                                                   int32_t kind) {
    GoRootCvm* root = GoCvm::NewExprStatement(value.value);
    return StatementFromRoot(root, range, kind, value);
}

GoBuilderStatements GoBuilder::AsmStatement(PaInlineAsmStatementInfoConcrete* info,
                                            const DiSourceRange& range) {
    // A null info yields an asm root with empty text. Otherwise the root refers to info, which
    // therefore has to outlive it; KeepAsmInfo provides for that.
    GoRootCvm* root = GoCvm::NewAsm(info ? info->Text().c_str() : "", info);
    return StatementFromRoot(root, range, DiStatement::kAssembly);
}

GoBuilderStatements GoBuilder::If(GoBuilderValue condition, const DiSourceRange& range,
                                  GoBuilderStatements thenPart,
                                  std::optional<GoBuilderStatements> elsePart) {
    // Both labels are created before they are placed, because the jumps need their targets first.
    // The layout is: jump to otherwise if false, then part, goto end, otherwise, else part, end.
    GoLabelCvm* otherwise = GoCvm::NewLabel();
    GoLabelCvm* end = GoCvm::NewLabel();
    GoRootCvm* jump = GoCvm::NewCondJump(GoCvm::kJumpIfFalse, otherwise, condition.value);
    GoBuilderStatements sequence = StatementFromRoot(jump, range, DiStatement::kIf, condition);
    Append(sequence, std::move(thenPart));
    // Keeps the then part from running on into the else part. It is emitted without an else part
    // too, where otherwise and end simply follow each other.
    AppendRoot(sequence, GoCvm::NewGoto(end));
    AppendRoot(sequence, otherwise);
    if (elsePart)
        Append(sequence, std::move(*elsePart));
    AppendRoot(sequence, end);
    return sequence;
}

GoBuilderStatements GoBuilder::While(GoBuilderValue condition, const DiSourceRange& range,
                                     GoBuilderStatements body) {
    GoLabelCvm* top = GoCvm::NewLabel();
    GoLabelCvm* exit = GoCvm::NewLabel();
    GoRootCvm* jump = GoCvm::NewCondJump(GoCvm::kJumpIfFalse, exit, condition.value);
    // The top label stands ahead of the condition's sync root, so each round passes that sync root
    // again and not just the first one. A condition that is false at once skips the body entirely.
    GoBuilderStatements sequence = LabelSequence(top);
    Append(sequence, StatementFromRoot(jump, range, DiStatement::kWhile, condition));
    Append(sequence, std::move(body));
    AppendRoot(sequence, GoCvm::NewGoto(top));
    AppendRoot(sequence, exit);
    return sequence;
}

GoBuilderStatements GoBuilder::DoWhile(GoBuilderStatements body, GoBuilderValue condition,
                                       const DiSourceRange& range) {
    GoLabelCvm* top = GoCvm::NewLabel();
    GoBuilderStatements sequence = LabelSequence(top);
    Append(sequence, std::move(body));
    // The test follows the body, so the body runs at least once. A false condition falls through,
    // which is why no exit label is needed.
    GoRootCvm* jump = GoCvm::NewCondJump(GoCvm::kJumpIfTrue, top, condition.value);
    Append(sequence, StatementFromRoot(jump, range, DiStatement::kDoWhile, condition));
    return sequence;
}

GoBuilderStatements
GoBuilder::For(std::optional<GoBuilderValue> init, const DiSourceRange& initRange,
               std::optional<GoBuilderValue> condition, const DiSourceRange& conditionRange,
               std::optional<GoBuilderStatements> body, std::optional<GoBuilderValue> update,
               const DiSourceRange& updateRange) {
    // The full layout is: init, top, jump to exit if the condition is false, body, update, goto
    // top, exit. Init stands before top and so runs once; a part that is absent leaves no roots
    // behind.
    GoLabelCvm* top = GoCvm::NewLabel();
    GoLabelCvm* exit = GoCvm::NewLabel();
    bool bare = !init && !condition && !body && !update;
    GoBuilderStatements sequence;
    if (init)
        sequence = ExpressionStatement(std::move(*init), initRange, DiStatement::kForInit);
    AppendRoot(sequence, top);
    // Without a condition no jump to exit is made here, and the loop repeats unconditionally.
    if (condition) {
        GoRootCvm* jump = GoCvm::NewCondJump(GoCvm::kJumpIfFalse, exit, condition->value);
        Append(sequence,
               StatementFromRoot(jump, conditionRange, DiStatement::kForCond, *condition));
    }
    if (body)
        Append(sequence, std::move(*body));
    // One backward jump is made and then placed by exactly one of the three branches below. It
    // gets a debug statement of its own only when init, condition, body and update are all absent;
    // a loop with just a body takes the last branch.
    GoRootCvm* back = GoCvm::NewGoto(top);
    if (update) {
        Append(sequence,
               ExpressionStatement(std::move(*update), updateRange, DiStatement::kForUpdate));
        AppendRoot(sequence, back);
    } else if (bare) {
        // An empty header still gets a statement for the debugger to stop at.
        DiSourceRange header(initRange.Start(), updateRange.End());
        Append(sequence, StatementFromRoot(back, header, DiStatement::kForUpdate));
    } else {
        AppendRoot(sequence, back);
    }
    AppendRoot(sequence, exit);
    return sequence;
}

GoBuilderStatements GoBuilder::Goto(const GoBuilderStatements& label, const DiSourceRange& range) {
    // The label argument has to start with its label root. It is only read here, so the caller
    // still has to append it at the place it marks.
    return StatementFromRoot(GoCvm::NewGoto(LabelOf(label)), range, DiStatement::kGoto);
}

GoBuilderStatements GoBuilder::Label() {
    // The sequence begins with the label itself, with no sync root in front, which is what LabelOf
    // relies on.
    return LabelSequence(GoCvm::NewLabel());
}

GoBuilderStatements GoBuilder::Return(const DiSourceRange& range) {
    return StatementFromRoot(GoCvm::NewPlainRoot(), range, DiStatement::kReturn);
}

GoBuilderStatements GoBuilder::ReturnValue(GoBuilderValue value, const DiSourceRange& range) {
    GoRootCvm* root = GoCvm::NewReturnValue(value.value);
    GoBuilderStatements sequence = StatementFromRoot(root, range, DiStatement::kReturn, value);
    // The value is followed by the same plain root that Return makes. Only the value root carries
    // the debug statement, so one return in the source gives one statement.
    AppendRoot(sequence, GoCvm::NewPlainRoot());
    return sequence;
}

GoBuilderStatements GoBuilder::Switch(GoBuilderValue selector, const DiSourceRange& range,
                                      GoBuilderStatements body,
                                      const GoBuilderStatements* defaultLabel) {
    // Holds a label of our own when the caller has no default. It lives in this local so that
    // defaultLabel can point at it until the end of the method.
    std::optional<GoBuilderStatements> made;
    if (!defaultLabel) {
        made = Label();
        defaultLabel = &*made;
    }
    GoRootCvm* root = GoCvm::NewSwitch(LabelOf(*defaultLabel), selector.value);
    GoBuilderStatements sequence = StatementFromRoot(root, range, DiStatement::kSwitch, selector);
    Append(sequence, std::move(body));
    // The made label lands behind the body, so a selector that matches no case skips the body. A
    // label passed in by the caller is not appended here; it has to be placed by the caller,
    // normally within the body.
    if (made)
        Append(sequence, std::move(*made));
    return sequence;
}

void GoBuilder::AddCase(const GoBuilderStatements& switchSequence, const SsValue& value,
                        const GoBuilderStatements& label) {
    // The sequence must be one that starts with the switch, as Switch returns it: sync root,
    // switch root, body. The step over the sync root reaches the switch; a sequence without a sync
    // root is tested at its first root directly.
    GoRootCvm* root = switchSequence.firstRoot;
    if (root && root->AsSync())
        root = root->Next();
    GoSwitchCvm* switchRoot = root ? root->AsSwitch() : nullptr;
    GoLabelCvm* target = LabelOf(label);
    // If there is no switch at the front or the label sequence has no label, the problem is
    // reported and no case is added.
    if (!switchRoot || !target) {
        GoCvm::Report("GoBuilder - AddCase", "Illegal CVM");
        return;
    }
    switchRoot->AddCase(value, target);
}

GoBuilderStatements GoBuilder::MarkVariable(GoBuilderValue address) {
    // The address has a pointer type, and the mark takes the type it points to. A missing value or
    // type gives a null type instead of a dereference.
    PaType* pointer = address.value ? address.value->Type() : nullptr;
    PaType* type = pointer ? pointer->ReferencedType() : nullptr;
    GoExprCvm* mark = GoCvm::NewIndirect(GoCvm::kVarMark, type, address.value, nullptr, nullptr, 0);
    // Only the tree is replaced; whatever else the value carries goes along into the statement,
    // which gets an empty source range.
    address.value = mark;
    return ExpressionStatement(std::move(address), DiSourceRange());
}

// ---------------------------------------------------------------------------
// Blocks

GoBuilderStatements GoBuilder::FunctionBlock(const DiSourceRange& range, a_scope* scope,
                                             PaFunctionSymbol* function) {
    DiStatementBlockMap* map = &module_.DebugStuff().StatementBlockMap();
    GoBuilderStatements sequence;
    // The module owns the block from here on; the sequence holds a plain pointer. The statement
    // block map is the module's single one, shared by its function and inner blocks.
    sequence.block = module_.KeepBlock(
        new DiFunctionBlock(new DiBlockStatement(range), scope, function, map, 0));
    GoScope* root = new GoScopeImpl;
    // The first function block sets the function's scope; later calls leave it as it is.
    if (!functionScope_)
        functionScope_ = root;
    sequence.scope = root;
    return sequence;
}

GoBuilderStatements GoBuilder::InnerBlock(const DiSourceRange& range, a_scope* scope,
                                          const GoBuilderStatements& enclosing) {
    DiStatementBlockMap* map = &module_.DebugStuff().StatementBlockMap();
    GoBuilderStatements sequence;
    sequence.block = module_.KeepBlock(
        new DiInnerBlock(new DiBlockStatement(range), scope, map, enclosing.block));
    // The optimizer scopes nest like the blocks. Without an enclosing scope the new block has none
    // either, and the Add methods below then skip the binding.
    sequence.scope = enclosing.scope ? enclosing.scope->NewChild(scope) : nullptr;
    return sequence;
}

GoBuilderStatements GoBuilder::PlainBlock(a_scope*, const GoBuilderStatements& enclosing) {
    GoBuilderStatements sequence;
    // Makes no debug block of its own but shares the enclosing one, while the optimizer still gets
    // a new child scope. A symbol added here is therefore listed in the enclosing debug block but
    // bound in the inner scope.
    sequence.block = enclosing.block;
    sequence.scope = enclosing.scope ? enclosing.scope->NewChild(nullptr) : nullptr;
    return sequence;
}

void GoBuilder::AddBlockSymbol(GoBuilderStatements& block, PaSymbol* symbol) {
    // A symbol is recorded twice, for the debugger in the block and for the optimizer in the
    // scope. Either side may be absent without affecting the other. Types and declarations go to
    // the debug block only.
    if (block.block)
        block.block->AddSymbol(symbol);
    if (block.scope)
        block.scope->Bind(symbol);
}

void GoBuilder::AddBlockType(GoBuilderStatements& block, PaType* type) {
    if (block.block)
        block.block->AddType(type);
}

void GoBuilder::AddBlockDeclaration(GoBuilderStatements& block, PaSymbol* symbol) {
    if (block.block)
        block.block->AddDeclaration(symbol);
}

void GoBuilder::AddBlockParameter(GoBuilderStatements& block, PaSymbol* symbol) {
    // Only a function block lists parameters. For another kind of block the debug side is skipped,
    // yet the symbol is still bound in the scope.
    if (DiFunctionBlock* function = block.block ? block.block->AsFunctionBlock() : nullptr)
        function->AddParameter(symbol);
    if (block.scope)
        block.scope->Bind(symbol);
}

void GoBuilder::AppendInBlock(GoBuilderStatements& block, GoBuilderStatements other) {
    if (block.block) {
        // The statements have to be registered before other is moved into Append. Clearing
        // unplaced keeps entries that now have their block from travelling on with the sequence;
        // without a block they stay in it.
        block.block->AddStatements(other.statements, other.unplaced);
        other.unplaced.clear();
    }
    Append(block, std::move(other));
}
