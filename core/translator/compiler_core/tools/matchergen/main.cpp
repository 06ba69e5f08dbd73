// matchergen: turns a tree grammar (a vocabulary file and rule files) into the
// C++ source of a matcher descriptor. Run by the build; bad input stops it with
// "file:line: error: ..." and exit status 1, and no output file is written.
//
//   matchergen --output FILE --descriptor NAME --namespace NS VOCABULARY RULES...

#include "MgGrammar.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream os;
    os << in.rdbuf();
    text = os.str();
    return static_cast<bool>(in) || in.eof();
}

int Usage() {
    std::cerr << "usage: matchergen --output FILE --descriptor NAME --namespace NS VOCABULARY "
                 "RULES...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string output, descriptor, space;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--output") {
            if (!value(output))
                return Usage();
        } else if (arg == "--descriptor") {
            if (!value(descriptor))
                return Usage();
        } else if (arg == "--namespace") {
            if (!value(space))
                return Usage();
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            inputs.push_back(arg);
        }
    }
    if (output.empty() || descriptor.empty() || space.empty() || inputs.empty())
        return Usage();

    MgGrammar grammar;
    MgDiagnostics diagnostics;
    // The rules are read only over a sound vocabulary: its errors would
    // otherwise come back as unknown names on every rule line.
    bool vocabularyRead = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string text;
        if (!ReadFile(inputs[i], text)) {
            diagnostics.Error(inputs[i], 0, "cannot read the file");
            continue;
        }
        if (i == 0) {
            MgReadVocabulary(inputs[i], text, grammar, diagnostics);
            vocabularyRead = !diagnostics.Any();
        } else if (vocabularyRead) {
            MgReadRules(inputs[i], text, grammar, diagnostics);
        }
    }
    if (!diagnostics.Any())
        MgCheckGrammar(grammar, diagnostics);
    MgTables tables;
    if (!diagnostics.Any())
        MgBuildTables(grammar, tables, diagnostics);
    if (diagnostics.Any()) {
        std::cerr << diagnostics.Render();
        std::remove(output.c_str());
        return 1;
    }
    std::string text = MgEmit(grammar, tables, descriptor, space, inputs);
    std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::cerr << temporary << ": error: cannot write the file\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": error: cannot write the file\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
