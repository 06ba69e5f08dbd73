#pragma once

// The CVM builder: one object per function, through which the conversion of
// the IL makes the function's CVM trees with their debug statements, call
// points, blocks and scopes. Expression operations take and return value
// records, statement operations return statement sequences (rings of roots).
//
// Debug call points made while an expression is built ride in its value
// record until a statement is made from it; that statement becomes their
// statement. Appending a sequence gives the call points still pending in it to
// the last statement of the combined sequence.
//
// Records and sequences do not own the nodes they point to: a value belongs to
// the tree it is put in, roots to the ring they are put in. The function's
// ring (entry root, body, exit root) belongs to the builder until the module
// collector takes it (GoBuilderModule::AddFunction).

#include "parser/DiSourcePosition.h"
#include "parser/DiStatement.h"
#include "parser/DiStatementList.h"

#include <cstdint>
#include <optional>
#include <vector>

class DiBlock;
class DiFuncBeginStatement;
class DiFunctionBlock;
class GoBuilderModule;
class GoEnterCvm;
class GoExprCvm;
class GoLabelCvm;
class GoRootCvm;
class GoScope;
class GoSimpleMaker;
class GoSyncCvm;
class PaDataSymbol;
class PaFunctionSymbol;
class PaInlineAsmStatementInfoConcrete;
class PaSymbol;
class PaType;
class SsValue;
struct a_scope;

// The value record of an expression.
struct GoBuilderValue {
    GoBuilderValue() = default;
    explicit GoBuilderValue(GoExprCvm* v) : value(v) {}
    GoBuilderValue(GoBuilderValue&&) = default;
    GoBuilderValue& operator=(GoBuilderValue&&) = default;
    GoBuilderValue(const GoBuilderValue&) = delete;
    GoBuilderValue& operator=(const GoBuilderValue&) = delete;

    // Null in every record the expression operations make.
    GoRootCvm* firstRoot = nullptr;
    // Call points not yet given a statement, in the order made.
    std::vector<DiCallPoint*> callPoints;
    GoExprCvm* value = nullptr;
};

// A statement sequence: a closed ring of roots (null when empty), the call
// points still pending, the debug statements made for it, and the debug block
// and scope when the sequence forms a block.
struct GoBuilderStatements {
    GoBuilderStatements() = default;
    GoBuilderStatements(GoBuilderStatements&&) = default;
    GoBuilderStatements& operator=(GoBuilderStatements&&) = default;
    GoBuilderStatements(const GoBuilderStatements&) = delete;
    GoBuilderStatements& operator=(const GoBuilderStatements&) = delete;

    GoRootCvm* firstRoot = nullptr;
    std::vector<DiCallPoint*> callPoints;
    DiStatementList statements;
    // The statements of the sequence that no debug block has had yet.
    DiStatementList unplaced;
    DiBlock* block = nullptr;
    GoScope* scope = nullptr;
};

// The arguments of a call, filled from the end of the array so that the first
// argument added ends in the outermost cell of the argument list. Values not
// used by a call are deleted with the object.
struct GoBuilderArguments {
    explicit GoBuilderArguments(size_t capacity) : values(capacity, nullptr), fill(capacity) {}
    ~GoBuilderArguments();
    GoBuilderArguments(const GoBuilderArguments&) = delete;
    GoBuilderArguments& operator=(const GoBuilderArguments&) = delete;

    // Gathers the call points of the arguments.
    GoBuilderValue record;
    std::vector<GoExprCvm*> values;
    size_t fill;
};

// Reports an operator code that has no node as an internal error.
void GoBuilderFatal(const char* text);

class GoBuilder {
public:
    GoBuilder(PaFunctionSymbol* function, const DiSourceRange& range, GoBuilderModule& module);
    // Frees the function's trees unless the module collector took them.
    ~GoBuilder();
    GoBuilder(const GoBuilder&) = delete;
    GoBuilder& operator=(const GoBuilder&) = delete;

    // ---- Value records and statement sequences

    // A record of the value and the call points of the operands, in operand
    // order.
    static GoBuilderValue MakeValue(GoExprCvm* value, GoBuilderValue* a = nullptr,
                                    GoBuilderValue* b = nullptr, GoBuilderValue* c = nullptr);
    static GoBuilderValue MakeCallValue(GoExprCvm* call, DiCallPoint* callPoint);
    // Moves the other record's call points to the end of the record's.
    static void MergeCallPoints(GoBuilderValue& record, GoBuilderValue& other);
    // The record itself when its value already has the type; else a cast.
    GoBuilderValue ConvertValue(GoBuilderValue record, PaType* type, uint8_t flag = 0);
    // A pointer value that reaches a pointer type of the other address kind
    // (a byte address where a word address is wanted, or the reverse) gets
    // the implicit conversion; any other record is returned as it is.
    GoBuilderValue ConvertPointerKind(GoBuilderValue record, PaType* type);
    GoBuilderValue MakeIntConstant(int64_t number, PaType* type);

    // Appends the sync root's statement to the sequence's statements and the
    // sync root, then the root, to its ring (an entry root holds its sync).
    static void AddStatementRoot(GoBuilderStatements& sequence, GoRootCvm* root, GoSyncCvm* sync);
    // A new statement that takes every call point pending in the record.
    static DiStatement* MakeStatement(const DiSourceRange& range, int32_t kind,
                                      GoBuilderValue& record);
    // The root, preceded by the sync root of a new statement of the kind unless
    // the range is empty.
    static GoBuilderStatements StatementFromRoot(GoRootCvm* root, const DiSourceRange& range,
                                                 int32_t kind, GoBuilderValue& record);
    static GoBuilderStatements StatementFromRoot(GoRootCvm* root, const DiSourceRange& range,
                                                 int32_t kind);
    static void Append(GoBuilderStatements& sequence, GoBuilderStatements other);
    // Only the roots of the other sequence.
    static void AppendRoots(GoBuilderStatements& sequence, GoBuilderStatements other);
    static GoBuilderStatements LabelSequence(GoLabelCvm* label);

    // The operator code tables: node kinds (0 for none), the bit-field node
    // kinds and the class that selects how a binary operation is built.
    static int32_t UnaryKind(int32_t code);
    static int32_t BitUnaryKind(int32_t code);
    static int32_t BinaryKind(int32_t code);
    static int32_t BitBinaryKind(int32_t code);
    static int32_t BinaryClass(int32_t code);

    // ---- Expressions

    GoBuilderValue MakeConstantValue(const SsValue& value, PaType* type);
    GoBuilderValue VariableAddress(PaDataSymbol* variable, PaType* type);
    GoBuilderValue FunctionAddress(PaSymbol* function, PaType* type);
    GoBuilderValue VariableLoad(PaDataSymbol* variable, PaType* type, GoScope* scope);
    // The pointer plus a constant offset of the index type of pointers to the
    // structure type.
    GoBuilderValue PointerPlusOffset(PaType* type, int64_t offset, PaType* structure,
                                     GoBuilderValue pointer);
    // The same with the index type of the pointer type itself.
    GoBuilderValue PointerPlusOffset(PaType* pointerType, int64_t offset, GoBuilderValue pointer);
    GoBuilderValue MemberValueThroughPointer(PaType* member, int64_t offset, PaType* structure,
                                             GoBuilderValue pointer, GoScope* scope);
    GoBuilderValue MemberAddress(PaType* member, int64_t offset, PaType* structure,
                                 GoBuilderValue pointer);
    GoBuilderValue BitFieldRead(PaType* field, int64_t byteOffset, uint16_t bitOffset,
                                uint32_t unused, uint16_t bitWidth, PaType* containing,
                                GoBuilderValue object, GoScope* scope);
    // The same node, for a bit field that is a destination.
    GoBuilderValue BitFieldDestination(PaType* field, int64_t byteOffset, uint16_t bitOffset,
                                       uint32_t unused, uint16_t bitWidth, PaType* containing,
                                       GoBuilderValue object, GoScope* scope);
    // A bit field of the loaded storage unit.
    GoBuilderValue BitFieldOfValue(PaType* field, int64_t byteOffset, uint16_t bitOffset,
                                   uint32_t unused, uint16_t bitWidth, PaType* containing,
                                   GoBuilderValue object, GoScope* scope);

    GoBuilderValue UnaryOperation(int32_t code, PaType* result, GoBuilderValue operand,
                                  GoScope* scope);
    GoBuilderValue BinaryOperation(int32_t code, PaType* result, GoBuilderValue left,
                                   GoBuilderValue right, GoScope* scope);
    GoBuilderValue Conditional(PaType* result, GoBuilderValue condition, GoBuilderValue second,
                               GoBuilderValue third);
    // Multiplies (code 3) or divides (code 4) by the size of the pointer
    // type's element; a division by a power of two is a shift.
    GoBuilderValue ScaleByElement(GoBuilderValue record, int32_t code, PaType* integer,
                                  PaType* pointer);
    // The integer type of offsets added to the pointer type.
    static PaType* PointerOffsetType(PaType* pointer);
    GoBuilderValue PointerAsUnsigned(GoBuilderValue record);
    GoBuilderValue StatementExpression(PaType* type, GoBuilderStatements sequence);

    // ---- Calls

    static void AddArgument(GoBuilderArguments& arguments, GoBuilderValue record);
    GoBuilderValue DirectCall(const DiSourceRange& range, PaSymbol* routine, PaType* result,
                              GoBuilderValue callee, GoBuilderArguments& arguments, GoScope* scope);
    GoBuilderValue DirectCallWithoutCallPoint(PaType* result, GoBuilderValue callee,
                                              GoBuilderArguments& arguments, GoScope* scope);
    GoBuilderValue RoutinePointerCall(const DiSourceRange& range, PaSymbol* routine, PaType* result,
                                      GoBuilderValue callee, GoBuilderArguments& arguments,
                                      GoScope* scope);
    GoBuilderValue IndirectCall(const DiSourceRange& range, PaType* result, GoBuilderValue callee,
                                GoBuilderArguments& arguments, GoScope* scope);
    // The object pointer is the first argument; the vtable pointer field is
    // found at the byte offset and depth in its class.
    GoBuilderValue VirtualCall(const DiSourceRange& range, PaSymbol* routine, PaType* result,
                               int64_t tableOffset, int32_t depth, int32_t slot,
                               GoBuilderArguments& arguments, GoScope* scope);
    // A call that passes the function's own parameters on.
    GoBuilderValue ForwardingCall(PaType* result, GoBuilderValue callee, GoScope* scope);

    // ---- Statements

    GoBuilderStatements ExpressionStatement(GoBuilderValue value, const DiSourceRange& range,
                                            int32_t kind = DiStatement::kExpression);
    GoBuilderStatements AsmStatement(PaInlineAsmStatementInfoConcrete* info,
                                     const DiSourceRange& range);
    GoBuilderStatements If(GoBuilderValue condition, const DiSourceRange& range,
                           GoBuilderStatements thenPart,
                           std::optional<GoBuilderStatements> elsePart);
    GoBuilderStatements While(GoBuilderValue condition, const DiSourceRange& range,
                              GoBuilderStatements body);
    GoBuilderStatements DoWhile(GoBuilderStatements body, GoBuilderValue condition,
                                const DiSourceRange& range);
    GoBuilderStatements For(std::optional<GoBuilderValue> init, const DiSourceRange& initRange,
                            std::optional<GoBuilderValue> condition,
                            const DiSourceRange& conditionRange,
                            std::optional<GoBuilderStatements> body,
                            std::optional<GoBuilderValue> update, const DiSourceRange& updateRange);
    GoBuilderStatements Goto(const GoBuilderStatements& label, const DiSourceRange& range);
    GoBuilderStatements Label();
    GoBuilderStatements Return(const DiSourceRange& range);
    GoBuilderStatements ReturnValue(GoBuilderValue value, const DiSourceRange& range);
    // Without a default label, a new one follows the body.
    GoBuilderStatements Switch(GoBuilderValue selector, const DiSourceRange& range,
                               GoBuilderStatements body, const GoBuilderStatements* defaultLabel);
    static void AddCase(const GoBuilderStatements& switchSequence, const SsValue& value,
                        const GoBuilderStatements& label);
    GoBuilderStatements MarkVariable(GoBuilderValue address);

    // ---- Blocks and the function

    GoBuilderStatements FunctionBlock(const DiSourceRange& range, a_scope* scope,
                                      PaFunctionSymbol* function);
    GoBuilderStatements InnerBlock(const DiSourceRange& range, a_scope* scope,
                                   const GoBuilderStatements& enclosing);
    GoBuilderStatements PlainBlock(a_scope* scope, const GoBuilderStatements& enclosing);
    static void AddBlockSymbol(GoBuilderStatements& block, PaSymbol* symbol);
    static void AddBlockType(GoBuilderStatements& block, PaType* type);
    // A declaration of an external in the block: known to the debug block
    // only, the code's scopes do not hold it.
    static void AddBlockDeclaration(GoBuilderStatements& block, PaSymbol* symbol);
    static void AddBlockParameter(GoBuilderStatements& block, PaSymbol* symbol);
    // Appends the other sequence and adds its statements to the block.
    static void AppendInBlock(GoBuilderStatements& block, GoBuilderStatements other);

    void AddParameter(PaSymbol* parameter) { parameters_.push_back(parameter); }
    // Ends the function: the body, then the exit root; answers the whole ring.
    GoBuilderStatements Finish(GoBuilderStatements body, DiBlock* block, GoScope* scope);

    PaFunctionSymbol* Function() const { return function_; }
    GoSimpleMaker& Maker() const { return *maker_; }
    GoBuilderModule& Module() const { return module_; }
    GoEnterCvm* Enter() const { return enter_; }
    const std::vector<PaSymbol*>& Parameters() const { return parameters_; }
    DiFunctionBlock* FunctionDebugBlock() const { return block_; }
    DiFuncBeginStatement* FuncBegin() const { return begin_; }
    uint8_t Forwarding() const { return forwarding_; }

private:
    friend class GoBuilderModule;

    // Appends a detached root (or ring) to the sequence.
    static void AppendRoot(GoBuilderStatements& sequence, GoRootCvm* root);
    GoBuilderValue Call(const DiSourceRange* range, int32_t kind, const void* callee,
                        PaType* result, GoBuilderValue calleeValue, GoBuilderArguments& arguments,
                        GoScope* scope);
    // The bit-field node `bit` rebuilt with the kind over its address.
    GoExprCvm* RebuildBit(GoExprCvm* bit, int32_t kind, PaType* type, GoExprCvm* value,
                          GoScope* scope);
    GoBuilderValue IndexConstant(int64_t offset, PaType* pointer);

    GoBuilderStatements sequence_;
    PaFunctionSymbol* function_;
    GoSimpleMaker* maker_;
    std::vector<PaSymbol*> parameters_;
    GoBuilderModule& module_;
    DiFunctionBlock* block_ = nullptr;
    DiFuncBeginStatement* begin_ = nullptr;
    uint8_t forwarding_ = 0;

    GoEnterCvm* enter_ = nullptr;
    // The root scope made by FunctionBlock, until Finish gives it to the entry.
    GoScope* functionScope_ = nullptr;
    bool handedOver_ = false;
};
