// Makes a Pelix object module from assembler text for the simulator's tests
// (see SimObjectMaker.h for the text); several text files make one module,
// in their order. Not part of the compiler.
//
//   simobj [--core=maxq20|maxq68] [--accumulators=8|16|32] [other target options] -o OBJECT TEXT...
#include "sim/SimObjectMaker.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> options;
    std::string object;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            object = argv[++i];
        else if (arg.rfind("--", 0) == 0)
            options.push_back(arg);
        else
            inputs.push_back(arg);
    }
    if (object.empty() || inputs.empty()) {
        std::cerr << "usage: simobj [target options] -o OBJECT TEXT...\n";
        return 2;
    }
    std::stringstream text;
    for (const std::string& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::cerr << "simobj: cannot read " << input << "\n";
            return 2;
        }
        text << file.rdbuf() << "\n";
    }
    const std::string input = inputs.size() == 1 ? inputs[0] : object;
    std::string problem;
    if (!SimObjectSetup(options, problem)) {
        std::cerr << "simobj: " << problem << "\n";
        return 2;
    }
    if (!SimMakeObject(text.str(), object, problem)) {
        std::cerr << "simobj: " << input << ": " << problem;
        if (!problem.empty() && problem.back() != '\n')
            std::cerr << "\n";
        return 1;
    }
    return 0;
}
