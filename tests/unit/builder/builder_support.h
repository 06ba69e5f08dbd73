#pragma once

// The CVM builder over a C unit the real front end parsed: its file-scope
// variables and routines as symbols, the MAXQ scalar types registered, a
// module collector over an input that records what it is handed, and a
// builder for a function of the unit.

#include "backend/BeSegments.h"
#include "frontend/unit_fixture.h"
#include "optimizer/GoCvmCheck.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoInput.h"
#include "optimizer/GoVar.h"
#include "parser/GoBuilder.h"
#include "parser/GoBuilderModule.h"
#include "parser/maxq_description_support.h"
#include "parser/qor_specific/PaQorViews.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Records every call it gets, as "start", "data NAME", "function NAME", "end";
// owns the functions it was handed.
class RecordingInput : public GoInput {
public:
    ~RecordingInput() override {
        for (GoEnterCvm* entry : entries)
            GoBuilderDeleteFunction(entry);
    }
    void StartModule(const OgModuleRecord& module) override {
        calls.push_back("start");
        debugStuff = module.debugStuff;
    }
    void DataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                    const std::vector<PaSymbol*>& references) override {
        calls.push_back(std::string("data ") + symbol->Name());
        snapshots.push_back(snapshot);
        referenceCounts.push_back(references.size());
    }
    void Function(PaSymbol* symbol, GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                  uint32_t value, const std::vector<PaSymbol*>& references, uint8_t forwarding,
                  uint8_t companion) override {
        calls.push_back(std::string("function ") + symbol->Name());
        entries.push_back(entry);
        values.push_back(value);
        referenceCounts.push_back(references.size());
        parameterCounts.push_back(parameters.size());
        flags.push_back(forwarding * 10 + companion);
    }
    void EndModule() override { calls.push_back("end"); }
    bool IsLowOptimization(PaSymbol*) override { return false; }
    uint8_t GoalSwitch(PaSymbol*) override { return 0; }

    std::string Calls() const {
        std::string text;
        for (const std::string& call : calls)
            text += (text.empty() ? "" : ", ") + call;
        return text;
    }

    std::vector<std::string> calls;
    std::vector<GoEnterCvm*> entries;
    std::vector<uint32_t> values;
    std::vector<const BeSegmentSnapshot*> snapshots;
    std::vector<size_t> referenceCounts;
    std::vector<size_t> parameterCounts;
    std::vector<int> flags;
    DiDebugStuff* debugStuff = nullptr;
};

class BuilderTest : public WholeUnitTest {
public:
    BuilderTest() { remarks_ = false; }

protected:
    void TearDown() override {
        builder_.reset();
        module_.reset();
        input_.reset();
        WholeUnitTest::TearDown();
        settings_.reset();
        target_builtin_preinclude = nullptr;
        PaQor::ClearPreInclude();
        PaQor::SetTargetControl(nullptr);
        PaTypeToOther::Instance().Clear();
        PaClearTypeTables();
        PaClearKeywordTables();
    }

    // Parses the unit for the MAXQ target of the default configuration, as
    // the compile step does: the target variables are set before the front
    // end starts, the description is installed when the unit starts. A clean
    // parse gives no diagnostics.
    void Unit(const std::string& text, bool clean = true, Mode mode = C) {
        auto it = MaxqConfigurations::All().find("");
        ASSERT_NE(it, MaxqConfigurations::All().end());
        std::ofstream(source) << text << "\n";
        SetMode(mode);
        settings_ = std::make_unique<PaSetupAll>(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, false);
        MakeMaxqFrontEndDescription(*it->second, *settings_);
        settings_->Initialize();
        settings_->SetQorVariables(source.c_str(), {}, {}, {}, {}, 0, 0, 0, 0, PaPreprocSettings(),
                                   0, false, false, false, "", false, false, false, "");
        fe_one_time_init();
        // What an earlier unit of the process left in the IL and the symbol
        // table is gone.
        il_per_unit_reset();
        sym_tbl_init();
        symbol_tbl_reset();
        settings_->InstallTargetDescription();
        angle_include_dirs = quoted_include_dirs;
        messages.seen.clear();
        try {
            process_translation_unit(primary_source_file_name, TRUE);
        } catch (const MsConsoleException&) {
        }
        std::string texts;
        for (const SeenMessage& m : messages.seen)
            texts += m.tag + " " + m.text;
        if (clean) {
            ASSERT_EQ(texts, "");
        }
    }

    // A module collector over a recording input.
    GoBuilderModule& Module() {
        if (!module_) {
            input_ = std::make_unique<RecordingInput>();
            module_ = std::make_unique<GoBuilderModule>(
                *input_, std::make_unique<DiDebugStuffConcrete>(0), OgModuleRecord());
        }
        return *module_;
    }

    // A builder for the unit's routine of the name.
    GoBuilder& Builder(const char* routine = "f") {
        builder_ = std::make_unique<GoBuilder>(Function(routine), Range(1), Module());
        return *builder_;
    }

    static a_routine* Routine(const char* name) {
        for (a_routine* r = primary_trans_unit->file_scope->routines; r != nullptr; r = r->next) {
            if (r->source_corresp.name && std::strcmp(r->source_corresp.name, name) == 0)
                return r;
        }
        return nullptr;
    }
    static a_variable* Global(const char* name) {
        for (a_variable* v = primary_trans_unit->file_scope->variables; v != nullptr; v = v->next) {
            if (v->source_corresp.name && std::strcmp(v->source_corresp.name, name) == 0)
                return v;
        }
        return nullptr;
    }
    static PaFunctionSymbol* Function(const char* name) {
        a_routine* r = Routine(name);
        return r ? PaAllSymbolsQor::Instance().Routine(r) : nullptr;
    }
    static PaVariableSymbolQor* Variable(const char* name) {
        a_variable* v = Global(name);
        return v ? PaAllSymbolsQor::Instance().Variable(v) : nullptr;
    }
    // The type of the file-scope variable.
    static PaType* TypeOf(const char* name) {
        PaVariableSymbolQor* v = Variable(name);
        return v ? v->Type() : nullptr;
    }
    static PaType* Int(an_integer_kind kind = ik_int) { return PaTypeOf(get_integer_type(kind)); }

    // A one-line range on the line; line 0 gives the empty range.
    static DiSourceRange Range(uint32_t line) {
        if (line == 0)
            return DiSourceRange();
        return DiSourceRange(DiSourcePosition(line, 1, &Lines()),
                             DiSourcePosition(line, 9, &Lines()));
    }

    // The load of the file-scope variable.
    GoBuilderValue Load(const char* name) {
        PaVariableSymbolQor* v = Variable(name);
        return builder_->VariableLoad(v, v->Type(), nullptr);
    }
    GoBuilderValue Address(const char* name) {
        PaVariableSymbolQor* v = Variable(name);
        return builder_->VariableAddress(v, v->Type()->PointerTo());
    }

    // A value with a call point of its own: a call of g without arguments.
    GoBuilderValue CallOf(const char* routine, uint32_t line) {
        PaFunctionSymbol* g = Function(routine);
        GoBuilderArguments none(0);
        GoBuilderValue callee = builder_->FunctionAddress(g, g->Type()->PointerTo());
        return builder_->DirectCall(Range(line), g, Int(), std::move(callee), none, nullptr);
    }

    // The internal errors an action reported, texts joined by '|'.
    template <class Action> std::string InternalErrors(Action action) {
        messages.seen.clear();
        try {
            action();
        } catch (const MsConsoleException&) {
        }
        MsConsole::Instance().Start();
        std::string joined;
        for (const SeenMessage& m : messages.seen) {
            if (m.kind != MsMessageKind::InternalError)
                continue;
            std::string text = m.text;
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            joined += (joined.empty() ? "" : "|") + text;
        }
        return joined;
    }

    // Frees the roots of a sequence that no function took.
    static void Discard(GoBuilderStatements& sequence) {
        GoCvmList ring(sequence.firstRoot);
        ring.Clear();
        sequence.firstRoot = nullptr;
    }

    std::unique_ptr<PaSetupAll> settings_;
    std::unique_ptr<RecordingInput> input_;
    std::unique_ptr<GoBuilderModule> module_;
    std::unique_ptr<GoBuilder> builder_;

private:
    // Line numbers as positions: each number is its own line.
    class PlainLines : public DiSourceLineSequence {
    public:
        uint32_t Line(uint32_t n) const override { return n; }
        uint32_t MinColumn(uint32_t) const override { return 1; }
        bool IsEndOfSource(uint32_t) const override { return false; }
        bool IsStandardInput(uint32_t) const override { return false; }
        int IncludeLevel(uint32_t) const override { return 1; }
        DiFile* File(uint32_t) const override { return nullptr; }
        uint32_t NextFileChange(uint32_t) const override { return 0; }
        void ForEachFile(Builder&) const override {}
    };
    static const DiSourceLineSequence& Lines() {
        static PlainLines lines;
        return lines;
    }
};

// The kinds of a tree in prefix order, as "kind(kind,kind)"; "-" for an
// empty operand slot.
inline std::string Shape(const GoCvm* node) {
    if (!node)
        return "-";
    std::string text = std::to_string(node->Kind());
    const GoCvm* a = node->Op1();
    const GoCvm* b = node->Op2();
    if (a || b)
        text += "(" + Shape(a) + (b ? "," + Shape(b) : "") + ")";
    return text;
}

// The kinds of the roots of a ring, from the first.
inline std::string Ring(const GoRootCvm* first) {
    std::string text;
    for (const GoRootCvm* root = first; root; root = root->NextIn(first))
        text += (text.empty() ? "" : " ") + std::to_string(root->Kind());
    return text;
}
