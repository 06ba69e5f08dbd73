// Makes a Pelix object module from assembler text for the simulator's tests
// (see SimObjectMaker.h for the text). Not part of the compiler.
//
//   simobj [--core=maxq20|maxq68] [--accumulators=8|16|32] [other target options] -o OBJECT TEXT
#include "sim/SimObjectMaker.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> options;
    std::string object, input;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc)
            object = argv[++i];
        else if (arg.rfind("--", 0) == 0)
            options.push_back(arg);
        else if (input.empty())
            input = arg;
        else
            object.clear(), input.clear(), i = argc;
    }
    if (object.empty() || input.empty()) {
        std::cerr << "usage: simobj [target options] -o OBJECT TEXT\n";
        return 2;
    }
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::cerr << "simobj: cannot read " << input << "\n";
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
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
