#pragma once

// A small C unit through the whole setup and the front end, its file-scope
// variables handed to the back end's data generator, and the segment parts'
// lines read back. Each unit runs in a child process: the setup, the front
// end and the output keep their state in process-wide objects.

#include "backend/BeSegments.h"
#include "backend/BeVariables.h"
#include "backend/TBeBackend.h"
#include "backend/BeSetup.h"
#include "console/MsSubSystem.h"
#include "driver/CompileDriver.h"
#include "optimizer/GoSetup.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutputConcrete.h"
#include "output/OgSegmentPart.h"
#include "output/OgSubSystem.h"
#include "parser/PaCompileStep.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/il_def.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "setup/TSuTargetSetupSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace unit_pipeline {

inline std::string& Report() {
    static std::string text;
    return text;
}

// The parts of the module, each as "PART name" (with "@address" for an
// absolute part) followed by its items as "text|size".
inline void DescribeParts(OgOutputConcrete& output, std::ostream& os) {
    OgOutputConcrete::CompletedModule done = output.CompleteModule();
    for (OgSegmentPartConcrete* part : done.parts) {
        os << "PART " << part->Name();
        if (part->IsAbsolute())
            os << "@" << part->Address();
        if (part->RootFlag())
            os << " ROOT";
        os << "\n";
        std::vector<std::string> texts = part->ItemTexts();
        std::vector<uint32_t> offsets = part->ItemOffsets();
        for (size_t i = 0; i < texts.size(); ++i)
            os << texts[i] << "|" << (offsets[i + 1] - offsets[i]) << "\n";
    }
}

// The back end's part of the run: every defined file-scope variable, in
// declaration order, with the segment pragmas of its declaration.
inline void GenerateData() {
    std::ostringstream os;
    TBeBackend* backend = TBeBackend::Instance;
    trans_unit_record* unit = primary_trans_unit;
    if (!backend || !unit || !unit->file_scope) {
        Report() = "no back end or no unit\n";
        return;
    }
    backend->StartModule(OgModuleRecord());
    for (a_variable* v = unit->file_scope->variables; v; v = v->next) {
        PaVariableSymbolQor* symbol = PaAllSymbolsQor::Instance().Variable(v);
        backend->DataObject(symbol, static_cast<const BeSegmentSnapshot*>(v->segment), {});
    }
    auto* output = dynamic_cast<OgOutputConcrete*>(backend->OutputGenerator());
    if (!output) {
        Report() = "no output\n";
        return;
    }
    DescribeParts(*output, os);
    // Where each variable's label and its initializer's label were defined.
    auto describe = [&](const std::string& name, OgAsmLabelConcrete* label) {
        OgLabelDefinition where = output->Labels().FindLabel(label);
        if ((where.flags & 1) && where.part)
            os << "LABEL " << name << " " << where.part->Name() << "+" << where.offset << "\n";
    };
    for (a_variable* v = unit->file_scope->variables; v; v = v->next) {
        PaVariableSymbolQor* symbol = PaAllSymbolsQor::Instance().Variable(v);
        std::string name = symbol->Name();
        describe(name, output->SymbolLabel(symbol));
        std::string initializer = "<Initializer for " + name + ">";
        describe(initializer, output->ModuleLabel(initializer));
    }
    Report() = os.str();
}

// Runs the unit with the options and the back-end hook (by default the data
// generation above); the hook's report, or the reason it could not be made.
inline std::string RunUnit(const std::string& source, std::vector<std::string> options = {},
                           void (*hook)() = GenerateData) {
    std::string dir = (std::filesystem::path(::testing::TempDir()) /
                       ("bepipe" + std::to_string(getpid())))
                          .string();
    std::filesystem::create_directories(dir);
    std::string file = dir + "/unit.c";
    std::ofstream(file) << source << "\n";
    std::string result = dir + "/parts.txt";
    std::remove(result.c_str());
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        std::vector<std::string> words = {"yemmaxq", "--silent", "-e"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back(file);
        words.push_back("-o");
        words.push_back(dir + "/unit.r66");
        std::vector<char*> args;
        for (std::string& w : words)
            args.push_back(w.data());
        static const SuSubSystemFactory factories[] = {
            MsSubSystemFactory, PaSubSystemFactory, GoSetupFactory, BeSetupFactory,
            OgSubSystemFactory,
        };
        std::string text;
        if (!RunSetup(int(args.size()), args.data(), CreateMaxqTargetSetup, factories, 5)) {
            text = "setup failed\n";
        } else {
            BackEndHook = hook;
            try {
                CompileStep();
                text = Report();
            } catch (...) {
                text = "stopped: " + Report();
            }
        }
        std::ofstream(result) << text;
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(result);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove_all(dir);
    if (!WIFEXITED(status))
        return "child ended abnormally\n";
    return text.str();
}

// The units of the tests, run before any test starts the console (a child
// inherits the console as its parent left it, and a started console takes
// no more message families).
struct Unit {
    std::string source;
    std::vector<std::string> options;
    void (*hook)();
};

class Units : public ::testing::Environment {
public:
    static std::vector<Unit>& All() {
        static std::vector<Unit> units;
        return units;
    }
    static std::vector<std::string>& Results() {
        static std::vector<std::string> results;
        return results;
    }
    void SetUp() override {
        for (const Unit& unit : All())
            Results().push_back(RunUnit(unit.source, unit.options, unit.hook));
    }
};

// Registers a unit (at static initialization); its parts' description once
// the environment has run.
inline size_t Register(const std::string& source, std::vector<std::string> options = {},
                       void (*hook)() = GenerateData) {
    Units::All().push_back({source, std::move(options), hook});
    return Units::All().size() - 1;
}

inline std::string Result(size_t index) {
    return index < Units::Results().size() ? Units::Results()[index] : "not run\n";
}

inline ::testing::Environment* const units = ::testing::AddGlobalTestEnvironment(new Units);

} // namespace unit_pipeline
