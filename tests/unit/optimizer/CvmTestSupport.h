/*
 * Lets a test build optimizer expressions by hand, with no source program: types come from the IL
 * fixture, symbols are doubles with settable answers, and nodes come from the GoCvm factories. The
 * fixture installs a recorder as the console's message handler and then makes the function that
 * the test works on. Variable() makes a symbol, keeps it alive in the fixture and enters it in the
 * function's variable table; Address, Load and Store build nodes on the result. Errors() turns
 * what the console reported into one string to compare, and empties the record for the next check.
 */
#pragma once

// Helpers for the CVM tests: front-end types from a fresh IL, symbol doubles,
// a function with its maker, and a recorder of the internal errors reported.

#include "console/MsConsole.h"
#include "console/MsMessage.h"
#include "frontend/il_scope_fixture.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmCheck.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoVar.h"
#include "parser/maxq_types_support.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQorViews.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace cvmtest {

// Keeps the text of every message the console sends, as "[category]: text".
class ErrorRecorder : public MsMessageHandler {
public:
    std::vector<std::string> texts;
    void Handle(const MsMessage& message) override {
        std::ostringstream os;
        uint16_t column = 0;
        message.Render(column, 0, false, os);
        std::string text = os.str();
        // Drops one trailing newline, so that expected texts need none; the empty check comes
        // first because back() on an empty string is undefined.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        texts.push_back(text);
    }
};

// A variable symbol whose answers the test sets.
class TestVariable : public PaVariableSymbol {
public:
    // The name is kept as a bare pointer, so it must outlive the symbol, as a string literal does.
    TestVariable(PaType* type, bool automatic, const char* name = "v")
        : type_(type), automatic_(automatic), name_(name) {}
    PaType* Type() override { return type_; }
    const char* Name() override { return name_; }
    bool IsAutomatic() override { return automatic_; }
    // Not automatic: static storage, of file scope unless made block-local.
    bool IsStaticStorage() override { return !automatic_; }
    bool IsLocal() override { return local_; }
    // With the defaults an automatic variable is neither local nor global and any other is global;
    // SetBlockLocal() moves a static one from global to local.
    bool IsGlobal() override { return !automatic_ && !local_; }
    bool IsExternal() override { return external_; }
    bool IsReadOnly() override { return readOnly_; }
    bool HasFlagA6() override { return flagA6_; }
    bool HasAbsoluteAddress() override { return absolute_; }
    uint64_t AbsoluteAddress() override { return address_; }
    bool MayLackStorage() override { return mayLackStorage_; }

    // Sets the answer and the address together, as the address means something only while
    // HasAbsoluteAddress() is true.
    void SetAbsolute(uint64_t address) {
        absolute_ = true;
        address_ = address;
    }
    void SetFlagA6() { flagA6_ = true; }
    // A static declared in a block.
    void SetBlockLocal() { local_ = true; }
    void SetExternal() { external_ = true; }
    void SetReadOnly() { readOnly_ = true; }
    void SetMayLackStorage() { mayLackStorage_ = true; }

private:
    PaType* type_;
    bool automatic_;
    const char* name_;
    bool flagA6_ = false;
    bool absolute_ = false;
    bool local_ = false;
    bool external_ = false;
    bool readOnly_ = false;
    bool mayLackStorage_ = false;
    uint64_t address_ = 0;
};

class TestFunction : public PaFunctionSymbol {
public:
    explicit TestFunction(const char* name = "f", bool intrinsic = false)
        : name_(name), intrinsic_(intrinsic) {}
    const char* Name() override { return name_; }
    // Tests that check where temporaries live read this number back through the method, so it can
    // change without touching them.
    int MemoryForTemps() override { return 11; }
    // Declared __intrinsic.
    bool HasAttribute0() override { return intrinsic_; }

private:
    const char* name_;
    bool intrinsic_;
};

class CvmTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        RegisterMaxqScalarTypes();
        MsConsole::Instance().SetMessageHandler(&recorder_);
        MsConsole::Instance().Start();
        // Cleared after the start, so that nothing recorded during set-up shows in the first call
        // of Errors().
        recorder_.texts.clear();
        function_ = std::make_unique<GoFunctionImpl>(&functionSymbol_);
    }

    void TearDown() override {
        // The function must go before the symbols and the IL its variables point to. Left to the
        // destructor, symbols_ would be freed first, as members are destroyed in reverse order of
        // declaration.
        function_.reset();
        IlScopeTest::TearDown();
    }

    // Runs the action, which may end in an internal error (the console then
    // ends the compilation); the messages it reported, joined by '|'.
    template <class Action> std::string Errors(Action action) {
        // Messages sent before the exception are already in the recorder, so catching it loses
        // none. Exceptions of other types pass through and fail the test.
        try {
            action();
        } catch (const MsConsoleException&) {
        }
        // Started again whether or not the action threw, so one test can provoke several errors in
        // turn.
        MsConsole::Instance().Start();
        return Errors();
    }

    // The internal errors reported so far, joined by '|'; clears them.
    std::string Errors() {
        // Two texts "a" and "b" give "a|b"; no message gives the empty string, which tests use to
        // assert that nothing was reported.
        std::string joined;
        for (const std::string& text : recorder_.texts)
            joined += (joined.empty() ? "" : "|") + text;
        recorder_.texts.clear();
        return joined;
    }

    static PaType* Type(an_integer_kind kind) {
        return pa_type_for_il_type(get_integer_type(kind));
    }
    static PaType* S8() { return Type(ik_signed_char); }
    static PaType* U8() { return Type(ik_unsigned_char); }
    // On this target int has 16 bits and long 32, so the sizes are 2 and 4 bytes.
    static PaType* S16() { return Type(ik_int); }
    static PaType* U16() { return Type(ik_unsigned_int); }
    static PaType* S32() { return Type(ik_long); }
    static PaType* U32() { return Type(ik_unsigned_long); }
    static PaType* Bool() { return pa_type_for_il_type(get_bool_type()); }
    static PaType* Float() { return pa_type_for_il_type(get_float_type(fk_float)); }
    static PaType* Void() { return PaType::VoidType(); }
    static PaType* PointerTo(PaType* type) { return type->PointerTo(); }
    static PaType* Array(PaType* element, uint64_t count) {
        a_type* array = alloc_type(tk_array);
        array->variant.array.element_type = element->IlType();
        array->variant.array.number_of_elements = count;
        array->size = element->Size() * count;
        array->alignment = type_alignment(element->IlType());
        // The size is filled in by hand above, 4 elements of 2 bytes giving 8, so the array can
        // count as complete.
        array->flags &= uint8_t(~tf_incomplete);
        return pa_type_for_il_type(array);
    }
    static PaType* Volatile(PaType* type) {
        return pa_type_for_il_type(f_make_qualified_type(type->IlType(), tq_volatile));
    }

    GoMaker& Maker() { return function_->Maker(); }
    GoVarTab& Vars() { return function_->VarTab(); }

    // A declared variable of the function.
    GoVar* Variable(PaType* type, bool automatic = true, const char* name = "v") {
        // Each call makes a new symbol, even for a repeated name. The fixture owns it and the
        // table gets only the pointer.
        symbols_.push_back(std::make_unique<TestVariable>(type, automatic, name));
        return Vars().FindOrCreate(symbols_.back().get(), 0);
    }
    TestVariable* SymbolOf(GoVar* variable) {
        // The cast is unchecked, so pass only variables that came from Variable().
        return static_cast<TestVariable*>(variable->Symbol()->AsVariableSymbol());
    }

    static GoConstCvm* Const(int64_t value, PaType* type) {
        auto bits = static_cast<uint64_t>(value);
        // Passed as low and high halves: 5 gives 5 and 0, -1 gives 0xFFFFFFFF twice.
        return GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                    type);
    }
    static GoVarAddrCvm* Address(GoVar* variable) {
        return GoCvm::NewVarAddr(variable, variable->Type()->PointerTo());
    }
    // A load of the variable, optionally at a constant byte offset.
    static GoIndExprConcreteCvm* Load(GoVar* variable, PaType* type = nullptr) {
        // A given type changes only what is loaded; the address stays a pointer to the variable's
        // own type.
        return GoCvm::NewLoad(type ? type : variable->Type(), Address(variable), nullptr, 0);
    }
    static GoIndExprConcreteCvm* Store(GoVar* variable, GoExprCvm* value) {
        // The value becomes part of the store's tree and is freed with it, so it can't be used in
        // a second tree.
        return GoCvm::NewStore(variable->Type(), Address(variable), value, nullptr, 0);
    }

    ErrorRecorder recorder_;
    TestFunction functionSymbol_;
    std::unique_ptr<GoFunctionImpl> function_;
    std::vector<std::unique_ptr<TestVariable>> symbols_;
};

} // namespace cvmtest
