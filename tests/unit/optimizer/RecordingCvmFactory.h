/*
 * Node calls turn their operands into text, store it in a Handle owned by the factory and return
 * that Handle's address cast to CgCvm or BeLocation. A later call casts such a pointer back to
 * read the text, so a tree's text grows from its leaves to its root. Building a node logs nothing;
 * the text reaches the log when the tree is passed to AddStatement, while forests, parameters,
 * debug statements and block ends add their own entries. Handles, sets, tables and forests live as
 * long as the factory, so no pointer it gave out may be used after it is gone.
 */
#pragma once

// A back-end tree factory that builds nothing: every node it is asked for is
// a handle whose text shows the operation and its operands, and every call
// that adds to the forest is written to a log, so that a test reads what the
// hand-over passed to the back end.

#include "backend/BeCvmFactory.h"
#include "backend/BeCvmForest.h"
#include "backend/BeSwitchTable.h"
#include "codegen/CgLocation.h"
#include "optimizer/SsValue.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <memory>
#include <string>
#include <vector>

namespace cvmtest {

class RecordingCvmFactory : public BeCvmFactory {
public:
    // Handed out as both CgCvm and BeLocation. The pointers may only go back to the Text
    // functions; using one as the type it claims to be would read a string as a different object.
    struct Handle {
        std::string text;
    };

    class Forest : public BeCvmForest {
    public:
        explicit Forest(PaSymbol* symbol) : symbol_(symbol) {}
        PaSymbol* FunctionSymbol() const override { return symbol_; }
        BeFunctionInfo* FunctionInfo() override { return nullptr; }
        bool Generate() override { return true; }
        void AddWorkSegmentLayout(BeWrkSegLayout*) override {}

    private:
        PaSymbol* symbol_;
    };

    // Members keep their insertion order and duplicates stay, so the printed set shows the
    // sequence of Insert calls. UnionWith and Remove have no effect on it.
    class Set : public BeLocationSet {
    public:
        std::vector<BeLocation*> members;
        bool Contains(const BeLocation* location) const override {
            for (BeLocation* member : members)
                if (member == location)
                    return true;
            return false;
        }
        void UnionWith(const BeLocationSet&) override {}
        void Insert(BeLocation* location) override { members.push_back(location); }
        void Remove(BeLocation*) override {}
    };

    // Serves as the table and as its insert interface. The text grows with each insertion and
    // SwitchCvm appends it to the switch node; a case value 5 to L1 followed by a default to L2
    // gives " 5:L1 default:L2".
    class Table : public BeSwitchTable, public BeSwitchTableInsert {
    public:
        std::string text;
        std::vector<SsValue> values;
        uint64_t CaseCount() const override { return values.size(); }
        CgCvm* CaseTarget(uint64_t) const override { return nullptr; }
        CgCvm* DefaultTarget() const override { return nullptr; }
        // An index at or past the case count throws std::out_of_range from at().
        void CaseValue(uint64_t index, SsValue& value) const override { value = values.at(index); }
        const SsValue& CaseValueRef(uint64_t index) const override { return values.at(index); }
        // Returns the number of cases after the insertion, so the first case yields 1, not 0.
        // Cases print in the order they are inserted, without sorting.
        uint64_t InsertCase(CgCvm* target, const SsValue& value) override {
            values.push_back(value);
            text += " " + std::to_string(value.ToWord(0)) + ":" + Text(target);
            return values.size();
        }
        void InsertDefault(CgCvm* target) override { text += " default:" + Text(target); }
    };

    std::vector<std::string> log;

    // A null operand prints as "-", so an absent operand still shows in its place. The function is
    // static because the nested Table calls it without a factory object.
    static std::string Text(CgCvm* node) {
        return node ? reinterpret_cast<Handle*>(node)->text : "-";
    }
    std::string Text(BeLocation* location) const {
        return location ? reinterpret_cast<Handle*>(location)->text : "-";
    }
    // A null set prints as "null" and an empty one as "{}", so a test can tell them apart. The
    // cast requires that the set came from NewLocationSet.
    std::string Text(BeLocationSet* set) const {
        if (!set)
            return "null";
        std::string text = "{";
        // The opening brace already makes the size 1, so the comma starts with the second member:
        // "{a,b}".
        for (BeLocation* member : static_cast<Set*>(set)->members)
            text += (text.size() > 1 ? "," : "") + Text(member);
        return text + "}";
    }

    BeCvmForest* CreateForest(PaSymbol* function, DiStatement*,
                              const BeForestSettings& settings) override {
        forests_.push_back(std::make_unique<Forest>(function));
        log.push_back(std::string("forest ") + (function ? function->Name() : "-") + " level " +
                      std::to_string(settings.optimizationLevel) + " mode " +
                      std::to_string(settings.intSettingA) + " main " +
                      std::to_string(settings.flagSettingC) + " split " +
                      std::to_string(settings.flagSettingD));
        return forests_.back().get();
    }
    CgCvm* AsmCvm(PaInlineAsmStatementInfo*) override { return Make("asm"); }
    // Only word 0 is shown, as a signed 32-bit number: 0xFFFFFFFF prints as -1, and higher words
    // of a wider value leave no trace in the text.
    CgCvm* ConstCvm(PaType*, const SsValue& value) override {
        return Make(std::to_string(static_cast<int32_t>(value.ToWord(0))));
    }
    CgCvm* VariableCvm(int32_t kind, PaType*, BeLocation* location) override {
        return Make("&" + std::to_string(kind) + ":" + Text(location));
    }
    CgCvm* FunctionCvm(PaType*, PaSymbol* function) override {
        return Make(std::string("fn:") + function->Name());
    }
    // The counter belongs to the factory and not to a forest, so the first label is L1 and a
    // second forest goes on counting.
    CgCvm* LabelCvm() override { return Make("L" + std::to_string(++labels_)); }
    CgCvm* JumpCvm(int32_t kind, CgCvm* target, CgCvm* condition) override {
        return Make("jump" + std::to_string(kind) + "(" + Text(target) + "," + Text(condition) +
                    ")");
    }
    // Without arguments and sets, kind 0 and a function f give "call0(fn:f,-)".
    CgCvm* FCallCvm(PaType*, CgCvm* callee, CgCvm* arguments, const BeCallParts& parts,
                    int32_t kind) override {
        return Make("call" + std::to_string(kind) + "(" + Text(callee) + "," + Text(arguments) +
                    ")" + Sets(parts));
    }
    // The callee is left out of the text, so a test sees only the arguments and the sets.
    CgCvm* VCallCvm(PaType*, CgCvm*, CgCvm* arguments, const BeCallParts& parts, uintptr_t,
                    uintptr_t, uintptr_t) override {
        return Make("vcall(" + Text(arguments) + ")" + Sets(parts));
    }
    CgCvm* IntrinsicCvm(PaType*, void*, CgCvm* first, CgCvm*, const BeCallParts& parts) override {
        return Make("icall(" + Text(first) + ")" + Sets(parts));
    }
    CgCvm* CastCvm(PaType*, PaType*, CgCvm* value) override {
        return Make("cast(" + Text(value) + ")");
    }
    // Kind 3, offset 4, width 2, a set holding x, the address "&0:x" and no value give
    // "bit3[4,2]{x}(&0:x,-)".
    CgCvm* BitCvm(int32_t kind, bool, PaType*, PaType*, uint32_t offset, uint32_t width,
                  BeLocationSet* access, CgCvm* address, CgCvm* value) override {
        return Make("bit" + std::to_string(kind) + "[" + std::to_string(offset) + "," +
                    std::to_string(width) + "]" + Text(access) + "(" + Text(address) + "," +
                    Text(value) + ")");
    }
    CgCvm* IncDecCvm(int32_t kind, bool, PaType*, PaType*, BeLocationSet* access, int32_t amount,
                     CgCvm* address) override {
        return Make("incdec" + std::to_string(kind) + "[" + std::to_string(amount) + "]" +
                    Text(access) + "(" + Text(address) + ")");
    }
    // The table must come from SwitchTable for the cast to hold. Its text is copied here, so a
    // case inserted after this call does not appear in the node.
    CgCvm* SwitchCvm(PaType*, BeSwitchTable* table, CgCvm* value) override {
        return Make("switch(" + Text(value) + ")" + static_cast<Table*>(table)->text);
    }
    BeSwitchTable* SwitchTable(uint64_t) override {
        tables_.push_back(std::make_unique<Table>());
        return tables_.back().get();
    }
    CgCvm* IndCvm(int32_t kind, bool, PaType*, PaType*, BeLocationSet* access, CgCvm* first,
                  CgCvm* second, uint32_t) override {
        return Make("ind" + std::to_string(kind) + Text(access) + "(" + Text(first) + "," +
                    Text(second) + ")");
    }
    CgCvm* AssignCvm(int32_t kind, bool, PaType*, PaType*, BeLocationSet* access,
                     CgCvm* destination, CgCvm* value) override {
        return Make("assign" + std::to_string(kind) + Text(access) + "(" + Text(destination) +
                    "," + Text(value) + ")");
    }
    CgCvm* QMarkCvm(PaType*, CgCvm* first, CgCvm* second, void*) override {
        return Make("qmark(" + Text(first) + "," + Text(second) + ")");
    }
    CgCvm* OperatorCvm(int32_t kind, PaType*, CgCvm* first, CgCvm* second) override {
        return Make("op" + std::to_string(kind) + "(" + Text(first) + "," + Text(second) + ")");
    }
    // Locations follow in the order the set yields them; a statement without uses logs just
    // "sync".
    void AddDebugStatement(DiStatement*, const BeImmutableLocationSet& uses) override {
        std::string text = "sync";
        for (BeLocation* location : uses)
            text += " " + Text(location);
        log.push_back(text);
    }
    void AddStatement(CgCvm* tree) override { log.push_back("tree " + Text(tree)); }
    void EndBlock(uint32_t weight) override { log.push_back("end " + std::to_string(weight)); }
    // Logs nothing: the location shows up only in the text of nodes and sets that use it. A symbol
    // x in a register reads "x/r", a location without a symbol "tmp".
    BeLocation* NewVariableLocation(PaType*, bool inRegister, PaSymbol* symbol, uint32_t,
                                    bool) override {
        return MakeLocation(std::string(symbol ? symbol->Name() : "tmp") +
                            (inRegister ? "/r" : ""));
    }
    // The log entry is written even for an unwanted parameter, which then gets a null location.
    // The "p:" prefix keeps a parameter's location apart from a variable location of the same
    // name.
    BeLocation* ParameterLocation(PaType*, PaSymbol* symbol, bool inRegister, bool wanted,
                                  uint32_t index, bool) override {
        log.push_back(std::string("parameter ") + (symbol ? symbol->Name() : "-") + " " +
                      std::to_string(index) + (wanted ? "" : " unwanted") +
                      (inRegister ? " register" : ""));
        return wanted ? MakeLocation(std::string("p:") + (symbol ? symbol->Name() : "-"))
                      : nullptr;
    }
    void FlushParameterConversions() override { log.push_back("parameters end"); }
    BeLocation* TemporaryLocation(PaType*, bool, uint64_t size, bool) override {
        return MakeLocation("temp" + std::to_string(size));
    }
    BeLocation* Constant(PaType*, bool, const CgConstantObject*, bool) override {
        return MakeLocation("constant");
    }
    BeLocationSet* NewLocationSet() override {
        sets_.push_back(std::make_unique<Set>());
        return sets_.back().get();
    }
    void StartModule() override {}
    void EndModule() override {}

    // The log joined by '|'.
    std::string Log() const {
        std::string joined;
        for (const std::string& line : log)
            joined += (joined.empty() ? "" : "|") + line;
        return joined;
    }

private:
    // Empty when neither set is given. If only one is, the other prints as "null", so the position
    // still tells which is which: " sets {x}null".
    std::string Sets(const BeCallParts& parts) const {
        return parts.firstSet || parts.secondSet
                   ? " sets " + Text(parts.firstSet) + Text(parts.secondSet)
                   : std::string();
    }
    // Each handle has its own allocation, so its address stays valid when the vector grows.
    // Storing Handle objects directly in the vector would leave earlier node pointers dangling.
    CgCvm* Make(const std::string& text) {
        handles_.push_back(std::make_unique<Handle>(Handle{text}));
        return reinterpret_cast<CgCvm*>(handles_.back().get());
    }
    BeLocation* MakeLocation(const std::string& text) {
        handles_.push_back(std::make_unique<Handle>(Handle{text}));
        return reinterpret_cast<BeLocation*>(handles_.back().get());
    }

    std::vector<std::unique_ptr<Handle>> handles_;
    std::vector<std::unique_ptr<Forest>> forests_;
    std::vector<std::unique_ptr<Set>> sets_;
    std::vector<std::unique_ptr<Table>> tables_;
    int labels_ = 0;
};

} // namespace cvmtest
