#pragma once

// The conversion of the front end's lowered IL into CVM trees: the back-end
// entry, the module-level IL (data objects, string literals, typedefs,
// expanded macros), every routine with a body, its statements, expressions
// and constants. The module collector hands the result to the optimizer.
//
// While a conversion runs, the values and statement sequences it holds are
// owned by Il2cvmValue and Il2cvmStatements: an internal error throws through
// the conversion, and what was half built is freed on the way out.

#include "console/MsConsole.h"
#include "parser/GoBuilder.h"
#include "parser/qor/il_def.h"
#include "util/GeFreshStack.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class GoBuilderModule;
class GoLabelCvm;
class GoScope;
class GoSwitchCvm;
class PaFunctionSymbol;
class PaSymbol;
class PaType;

// A value record the conversion owns until it hands it to the builder.
class Il2cvmValue {
public:
    Il2cvmValue() = default;
    Il2cvmValue(GoBuilderValue record) : record_(std::move(record)) {}
    Il2cvmValue(Il2cvmValue&& other) noexcept : record_(other.Take()) {}
    Il2cvmValue& operator=(Il2cvmValue&& other) noexcept;
    Il2cvmValue(const Il2cvmValue&) = delete;
    Il2cvmValue& operator=(const Il2cvmValue&) = delete;
    ~Il2cvmValue() { Free(); }

    // The record; the object is empty afterwards.
    GoBuilderValue Take();
    GoExprCvm* Value() const { return record_.value; }
    PaType* Type() const;

private:
    void Free();
    GoBuilderValue record_;
};

// A statement sequence the conversion owns until it hands it to the builder.
class Il2cvmStatements {
public:
    Il2cvmStatements() = default;
    Il2cvmStatements(GoBuilderStatements sequence) : sequence_(std::move(sequence)) {}
    Il2cvmStatements(Il2cvmStatements&& other) noexcept : sequence_(other.Take()) {}
    Il2cvmStatements& operator=(Il2cvmStatements&& other) noexcept;
    Il2cvmStatements(const Il2cvmStatements&) = delete;
    Il2cvmStatements& operator=(const Il2cvmStatements&) = delete;
    ~Il2cvmStatements() { Free(); }

    GoBuilderStatements Take();
    // The sequence for the builder's operations that only look at it.
    GoBuilderStatements& Get() { return sequence_; }
    GoRootCvm* First() const { return sequence_.firstRoot; }

private:
    void Free();
    GoBuilderStatements sequence_;
};

// Symbols by creation order.
struct Il2cvmSymbolLess {
    bool operator()(const PaSymbol* a, const PaSymbol* b) const;
};
// The string literals registered as data objects of the module.
using Il2cvmLiteralSet = std::set<PaSymbol*, Il2cvmSymbolLess>;

// The conversion of one routine.
struct Il2cvmContext {
    Il2cvmContext(a_routine* routine, PaFunctionSymbol* symbol, Il2cvmLiteralSet& literalSet,
                  GoBuilderModule& module);
    // Frees the builder labels that no label statement placed.
    ~Il2cvmContext();
    Il2cvmContext(const Il2cvmContext&) = delete;
    Il2cvmContext& operator=(const Il2cvmContext&) = delete;

    a_routine* routine;
    PaFunctionSymbol* symbol;
    std::unique_ptr<GoBuilder> builder;
    // The builder label of each IL label, made on first use; placed once its
    // label statement has been converted.
    struct LabelEntry {
        GoLabelCvm* label = nullptr;
        bool placed = false;
    };
    std::map<a_label*, LabelEntry> labels;
    // The labels in the order their statements come, and the switches that
    // the computed gotos became: each gets a case for every label here whose
    // address is taken once the whole routine is converted.
    std::vector<a_label*> placedLabels;
    std::vector<GoSwitchCvm*> computedGotos;
    int blockCount = 0;
    // The literals met while converting the routine.
    std::vector<PaSymbol*> literals;
    Il2cvmLiteralSet& literalSet;
    GoBuilderModule& module;
    // The block being converted: inner blocks hang below it, and memory
    // accesses and calls carry its scope.
    GoBuilderStatements* block = nullptr;

    GoBuilder& Builder() { return *builder; }
    GoScope* Scope() const { return block ? block->scope : nullptr; }
};

class Il2cvm {
public:
    // The back-end entry: converts the module and hands it to the optimizer.
    static void Run();

    // ---- Module level

    static void GenerateModule(a_scope* fileScope, Il2cvmLiteralSet& literalSet,
                               GoBuilderModule& module);
    // Registers the scope's variables with storage as data objects and
    // collects the literals of their constant initializers; routine is null
    // for the file scope.
    static void CollectDataObjects(a_scope* scope, GoBuilderModule& module,
                                   std::vector<PaSymbol*>& literals, a_routine* routine);
    // Appends the symbol of every string literal whose address the constant
    // takes.
    static void CollectLiterals(a_constant* constant, std::vector<PaSymbol*>& literals);
    // Registers each listed literal not in the set yet as a data object.
    static void RegisterLiterals(const std::vector<PaSymbol*>& literals,
                                 Il2cvmLiteralSet& literalSet, GoBuilderModule& module);
    // Splits a recorded "#define" or "#undef" line.
    static void ParseMacroLine(const std::string& text, bool isDefine, std::string& name,
                               std::string& parameters, std::string& body);

    // ---- Routines and statements

    static void GenerateFunction(a_scope* functionScope, Il2cvmLiteralSet& literalSet,
                                 GoBuilderModule& module);
    static Il2cvmStatements GenerateStatement(a_statement* statement, const DiSourceRange& range,
                                              Il2cvmContext& context);
    // The statement at the range of its own positions.
    static Il2cvmStatements GenerateSubStatement(a_statement* statement, Il2cvmContext& context);
    // A block: the first statement, then the list; scope null for the init
    // part of a for statement and for switch clauses.
    static Il2cvmStatements GenerateBlock(a_statement* first, a_statement* list, a_scope* scope,
                                          bool open, const DiSourceRange& range,
                                          Il2cvmContext& context);
    static GoLabelCvm* LabelOf(a_label* label, Il2cvmContext& context);
    // The routine whose body a routine is generated under: for an override
    // with a covariant return, its "cvr function " companion, made once;
    // otherwise the routine itself.
    static a_routine* CompanionRoutine(a_routine* routine);
    // The range of a statement's positions; empty without a position.
    static DiSourceRange StatementRange(a_statement* statement);

    // ---- Expressions

    static Il2cvmValue GenerateExpr(an_expr_node* expr, Il2cvmContext& context);
    static Il2cvmValue GenerateOperation(an_expr_node* expr, Il2cvmContext& context);
    static int32_t UnaryOperatorCode(int kind);
    static int32_t BinaryOperatorCode(int kind);
    // Reports a destructor call of a fixed-point class; answers false, the
    // call is then an ordinary one.
    static bool CheckDestructorOperator(an_expr_node* call);

    // ---- Constants and initializations

    static Il2cvmValue GenerateConstant(a_constant* constant, Il2cvmContext& context);
    static Il2cvmStatements GenerateInit(a_dynamic_init* init, const DiSourceRange& range,
                                         Il2cvmContext& context);

private:
    static Il2cvmStatements GenerateStatementHere(a_statement* statement,
                                                  const DiSourceRange& range,
                                                  Il2cvmContext& context);
    static Il2cvmValue GenerateExprHere(an_expr_node* expr, Il2cvmContext& context);
    static Il2cvmStatements GenerateSwitch(a_statement* statement, const DiSourceRange& range,
                                           Il2cvmContext& context);
    static Il2cvmStatements GenerateFor(a_statement* statement, const DiSourceRange& range,
                                        Il2cvmContext& context);
    static Il2cvmStatements GenerateAsm(a_statement* statement, const DiSourceRange& range,
                                        Il2cvmContext& context);
    static Il2cvmStatements GenerateComputedGoto(a_statement* statement,
                                                 const DiSourceRange& range,
                                                 Il2cvmContext& context);
    // Gives the switches of the routine's computed gotos their cases.
    static void AddComputedGotoCases(Il2cvmContext& context);
    static Il2cvmValue GenerateMemberSelection(an_expr_node* expr, Il2cvmContext& context);
    static Il2cvmValue GenerateBitField(an_expr_node* expr, Il2cvmContext& context);
    static Il2cvmValue GenerateCall(an_expr_node* expr, Il2cvmContext& context);
    static Il2cvmValue GenerateVirtualCall(an_expr_node* expr, Il2cvmContext& context);
    static Il2cvmValue GenerateForwardingCall(an_expr_node* expr, Il2cvmContext& context);
    // The special members of fixed-point classes, which are values; nothing
    // for any other call.
    static std::optional<Il2cvmValue> GenerateFixedPointMember(an_expr_node* expr,
                                                               Il2cvmContext& context);
    static void GenerateCompanionWrapper(a_scope* functionScope, a_routine* companion,
                                         const std::vector<PaSymbol*>& references,
                                         GoBuilderModule& module);
    static std::optional<Il2cvmValue> GenerateBuiltinCall(an_expr_node* expr, size_t count,
                                                          Il2cvmContext& context);
};

// The internal error of an operation of the conversion: the category is
// "Il2cvm - " and the operation's name.
void Il2cvmReport(const char* operation, const char* text);

// The value of a label's address: a number of its own in the unit, never 0,
// given in the order the labels are first asked for. A computed goto is a
// switch over the numbers of its routine's labels whose address is taken.
uint32_t Il2cvmLabelNumber(a_label* label);
// The unsigned integer type as wide as a pointer to void, in which computed
// gotos compare label numbers.
PaType* Il2cvmLabelNumberType();

// Runs one level of the conversion's recursion; when the stack runs low it
// goes on on a fresh stack, so that the nesting of the source is bounded by
// memory only.
template <class Fn> auto Il2cvmDeeper(Fn fn) -> decltype(fn()) {
    // What one level and the calls below it may take before the next check.
    constexpr size_t kStackReserve = size_t(2) << 20;
    constexpr size_t kStackBytes = size_t(64) << 20;
    if (!GeStackRoomBelow(kStackReserve))
        return fn();
    std::optional<decltype(fn())> result;
    auto run = [&] { result.emplace(fn()); };
    if (!GeRunOnFreshStack(run, kStackBytes))
        throw MsConsole::BadAlloc();
    return std::move(*result);
}
