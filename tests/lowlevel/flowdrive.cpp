// Test driver for the MAXQ low-level optimizer: reads one function as
// assembler text, runs the optimizer on its instruction graph and prints the
// function again as assembler text. Not part of the compiler.
//
//   flowdrive [--core=maxq68] [--level=3|6|9] [--passes=N] FILE
//
// FILE holds labels ("L1:") and instructions, one a line; ';' starts a
// comment. The instructions that work on the active accumulator, and Z, NZ
// and S tests, take the accumulator that the last "MOVE AP, #n" above them
// selects. A CALL of a runtime-library routine's name is a library call.
// The function returns A[1]:A[0]; it may simply end. Without
// --passes the whole optimizer runs (level 9 by default); with it, that many
// flow passes of the second kind. The output assembles as it stands.
#include "assembler/AbBackend.h"
#include "backend/BeSegments.h"
#include "backend/BeStack.h"
#include "console/MsConsole.h"
#include "console/MsConsoleConcrete.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkLabel.h"
#include "lowlevel/graph/EbkNode.h"
#include "output/OgAsmLabel.h"
#include "output/OgOutputConcrete.h"
#include "output/OgSettings.h"
#include "assembler/AsInterface.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"
#include "target/maxq/TEbkHandlers.h"
#include "target/maxq/TaInstr.h"
#include "target/maxq/TaLibRoutineTable.h"
#include "target/maxq/TaLowLevelOptimizer.h"
#include "target/maxq/TaOperands.h"
#include "target/maxq/TaRegisters.h"
#include "target/maxq/TaTargetConfig.h"
#include "../unit/maxq/named_label.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Function : public PaFunctionSymbol {
public:
    const char* Name() override { return "f"; }
};

class Printer : public MsMessageHandler {
public:
    void Handle(const MsMessage& m) override {
        if (m.Kind() != MsMessageKind::InternalError && m.Kind() != MsMessageKind::Fatal &&
            m.Kind() != MsMessageKind::Error)
            return;
        std::ostringstream text;
        uint16_t column = 0;
        m.Render(column, 0, false, text);
        std::cerr << "error: " << text.str() << "\n";
        ++errors;
    }
    int errors = 0;
};

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r");
    size_t e = text.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// Lives past the graph, which refers to the labels until it goes.
std::map<std::string, std::unique_ptr<NamedLabel>> gLabels;

class Reader {
public:
    explicit Reader(EbkGraph& graph) : graph_(graph) {}

    // False with a message on the standard error for a line it cannot read.
    bool Line(const std::string& raw, int number) {
        std::string text = Trim(raw.substr(0, raw.find(';')));
        if (text.empty())
            return true;
        if (text.back() == ':') {
            graph_.NewLabelNode(&LabelNamed(text.substr(0, text.size() - 1))->label);
            return true;
        }
        size_t space = text.find_first_of(" \t");
        std::string mnemonic = Upper(text.substr(0, space));
        std::vector<std::string> operands;
        if (space != std::string::npos) {
            std::stringstream rest(text.substr(space));
            std::string part;
            while (std::getline(rest, part, ','))
                operands.push_back(Trim(part));
        }
        if ((mnemonic[0] == 'S' || mnemonic[0] == 'L') &&
            (mnemonic.substr(1) == "JUMP" || mnemonic.substr(1) == "DJNZ" ||
             mnemonic.substr(1) == "CALL"))
            mnemonic = mnemonic.substr(1);
        int32_t number_ = -1;
        for (int32_t n = 0; n < TaInstrNumber::Count; ++n)
            if (mnemonic == TaInstrInfoTable::Lookup(n).mnemonic)
                number_ = n;
        if (number_ < 0 || operands.size() > 2)
            return Fail(number, "cannot read: " + text);
        std::vector<TaOp*> ops;
        const TaInstrInfo& info = TaInstrInfoTable::Lookup(number_);
        if (info.implicitAccumulator)
            ops.push_back(GetTaOpReg(ap_, 16));
        bool conditional = number_ == TaInstrNumber::JUMP && operands.size() == 2;
        int32_t routine = number_ == TaInstrNumber::CALL && operands.size() == 1
                              ? LibraryRoutine(operands[0])
                              : -1;
        for (size_t i = 0; i < operands.size(); ++i) {
            TaOp* op = routine >= 0            ? NewTaOpLibrary(routine)
                       : conditional && i == 0 ? Condition(operands[i])
                                               : Operand(operands[i]);
            if (!op)
                return Fail(number, "cannot read operand: " + operands[i]);
            ops.push_back(op);
        }
        if (ops.size() > 2)
            return Fail(number, "too many operands: " + text);
        auto* instruction = new TaInstr(number_, ops.empty() ? nullptr : ops[0],
                                        ops.size() > 1 ? ops[1] : nullptr);
        if (number_ == TaInstrNumber::JUMP)
            instruction->SetFlags(conditional ? TaInstr::kConditional : TaInstr::kUnconditional);
        if (number_ == TaInstrNumber::DJNZ)
            instruction->SetFlags(TaInstr::kConditional);
        if (number_ == TaInstrNumber::RET)
            instruction->SetFlags(TaInstr::kReturn);
        if (routine >= 0)
            instruction->SetFlags(TaInstr::kCall | TaInstr::kLibraryCall);
        if (number_ == TaInstrNumber::MOVE && ops.size() == 2 && ops[0]->AsReg() &&
            ops[0]->AsReg()->Number() == TaReg::AP) {
            const TaOpImmediate* n = ops[1]->AsImmediate();
            ap_ = n && n->IsConstant() ? static_cast<int32_t>(n->ConstantValue()) : 0;
        }
        graph_.SendInstruction(instruction);
        return true;
    }

private:
    bool Fail(int number, const std::string& what) {
        std::cerr << number << ": " << what << "\n";
        return false;
    }

    NamedLabel* LabelNamed(const std::string& name) {
        auto& label = gLabels[name];
        if (!label)
            label = std::make_unique<NamedLabel>(name);
        return label.get();
    }

    // The runtime-library routine a name calls; -1 for another name.
    static int32_t LibraryRoutine(const std::string& name) {
        TaLibRoutineTable& table = TaLibRoutineTable::Instance();
        for (int32_t id = 0; id < TaLibRoutineId::Count; ++id)
            if (table.IsRegistered(id) && Upper(table.Name(id)) == Upper(name))
                return id;
        return -1;
    }

    TaOp* Condition(const std::string& text) {
        static const std::map<std::string, int32_t> codes = {
            {"C", TaCond::C}, {"NC", TaCond::NC}, {"Z", TaCond::Z}, {"NZ", TaCond::NZ},
            {"E", TaCond::E}, {"NE", TaCond::NE}, {"S", TaCond::S}};
        auto it = codes.find(Upper(text));
        if (it == codes.end())
            return nullptr;
        int32_t flagClass = TaCondCodeFlagClass(it->second);
        bool accumulator = flagClass == 1 || flagClass == 4;
        return NewTaOpCond(it->second, accumulator ? GetTaOpReg(ap_, 16) : nullptr);
    }

    TaOp* Operand(const std::string& text) {
        if (text.empty())
            return nullptr;
        if (text[0] == '#') {
            char* end = nullptr;
            unsigned long value = std::strtoul(text.c_str() + 1, &end, 0);
            if (*end || value > 0xFFFF)
                return nullptr;
            return NewTaOpImmediate(static_cast<uint32_t>(value), 0, value > 255 ? 16 : 8);
        }
        std::string name = Upper(text);
        for (int32_t n = 0; n < TaReg::None; ++n) {
            if (name != Upper(TaRegisterName(n)))
                continue;
            int32_t width = TaRegisterIsGroupMember(n) || n == TaReg::BPOffs || n == TaReg::Acc
                                ? 16
                                : TaRegisterOperandWidth(n);
            return GetTaOpReg(n, width);
        }
        if (!std::isalpha(static_cast<unsigned char>(text[0])) && text[0] != '?' &&
            text[0] != '_')
            return nullptr;
        return NewTaOpLabel(&LabelNamed(text)->label);
    }

    EbkGraph& graph_;
    int32_t ap_ = 0;
};

void Print(const EbkGraph& graph) {
    for (EbkNode* n = graph.First(); n; n = n->Next()) {
        if (EbkLabelNode* label = n->AsLabelNode()) {
            if (label->Label() && label->Label()->nameObject)
                std::cout << label->Label()->nameObject->AsmName() << ":\n";
            continue;
        }
        EbkCodeNode* code = n->AsCodeNode();
        auto* instruction = code ? dynamic_cast<TaInstr*>(code->Instruction()) : nullptr;
        if (instruction)
            std::cout << instruction->Text(nullptr, 0) << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<const char*> setupArgs = {"flowdrive"};
    int32_t level = 9;
    int passes = -1;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--level=", 0) == 0)
            level = std::atoi(arg.c_str() + 8);
        else if (arg.rfind("--passes=", 0) == 0)
            passes = std::atoi(arg.c_str() + 9);
        else if (arg.rfind("--", 0) == 0)
            setupArgs.push_back(argv[i]);
        else
            file = argv[i];
    }
    if (!file) {
        std::cerr << "usage: flowdrive [--core=maxq68] [--level=3|6|9] [--passes=N] FILE\n";
        return 2;
    }
    setupArgs.push_back("flowdrive.c");
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        return 2;
    }
    Printer printer;
    MsConsole::Instance().SetMessageHandler(&printer);
    if (!RunSetup(static_cast<int>(setupArgs.size()), const_cast<char**>(setupArgs.data()),
                  CreateMaxqTargetSetup, nullptr, 0)) {
        std::cerr << "bad options\n";
        return 2;
    }
    MsConsoleConcrete::TheConsole().SetErrorLimit(0);
    // The built-in assembler measures the instructions.
    AbBackend backend;
    std::unique_ptr<OgAssemblerFactory> factory(as_factory_new(&backend));
    OgSettingsConcrete settings;
    settings.SetAssemblerFactory(factory.get());
    OgOutputConcrete output(settings);
    output.StartModule(OgModuleRecord());
    TaInstrInfoTable::SetOutputGenerator(&output);

    EbkHandler driver;
    driver.SetInstructionHandler(new TEbkInstructionHandler);
    driver.SetOptimizationHandler(new TEbkOptimizationHandler);
    driver.SetCrossCallHandler(new TEbkCrossCallHandler(nullptr));
    Function function;
    BeSegment segment{"CODE", 2, OgSegmentConstants::CODE, 2, 0};
    auto* info = new TEbkFunctionInfo;
    info->optimizationLevel = level;
    info->returnRegisterCode = TaRes::A32;
    EbkGraph* graph = driver.CreateGraph(&function, info, &segment, nullptr, nullptr, 0,
                                         new BeStackUsage(nullptr), 0, 0, 0, {});
    Reader reader(*graph);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        if (!reader.Line(line, number))
            return 2;
    graph->SetDone(false);
    TaLowLevelOptimizer optimizer(driver, *TaTargetConfig::Instance);
    if (passes < 0) {
        optimizer.Run(*graph);
    } else {
        for (int i = 0; i < passes; ++i)
            optimizer.RunFlowPass(*graph, 1);
    }
    Print(*graph);
    delete graph;
    TaInstrInfoTable::SetOutputGenerator(nullptr);
    return printer.errors ? 1 : 0;
}
