// Command-line runner of the MAXQ test simulator. Not part of the compiler.
//
//   maxqsim [--core=MAXQ20|MAXQ68] [--accumulators=8|16|32] [--cmp-sets-c]
//           [--steps=N] [--set=REG=VALUE]... --words FILE
//   maxqsim [--core=MAXQ20|MAXQ68] [--accumulators=8|16|32] [--cmp-sets-c]
//           [--steps=N] [--print-steps] [--count] [--check-cfi] [--check-locations]
//           [--library OBJECT]... OBJECT...
//
// With --words: loads instruction words at address 0, sets registers, runs
// until the words end and prints the registers.
//
// With objects: links the Pelix object files, runs main (and, when main
// returns or exit is called, the C++ library's __run_needed_destructions
// when it is linked) and exits with 0
// when the program's status (main's result or exit's argument) is 0, 1 for
// another status or abort, 2 when the objects cannot be linked, 3 for a
// fault (step limit, stack overflow, a refused instruction or register, a
// preserved accumulator changed by a call). putchar writes to the standard
// output. --print-steps writes the number of instructions the run took to
// the standard error as "steps N" (a prefix word counts as one). --count
// writes that line and then the deepest stack use of the run as "stack N
// words" (the most 16-bit words of the stack area in use at any time: the
// data stack of DP[1] on MAXQ20; on MAXQ68 the one stack of SP, which also
// holds the return addresses), on MAXQ20 followed by ", call stack M" (the
// most hardware stack entries in use at once, main's return counted; left
// out once the program wrote SP). --check-cfi checks the call frame
// information of the objects while the program runs (see SimCfiCheck.h):
// each mismatch is written to the standard error as "maxqsim: cfi: " and
// the function, the offset in it and the rule; exit 4 when there is any and
// the program itself ran well. With both options, "cfi rows N, conditional
// M" tells how many rows were checked, and how many of conditional blocks.
// --check-locations checks, at every statement row, that the registers the
// debug scopes name for a variable hold its value (see SimLocationCheck.h):
// mismatches are written as "maxqsim: location: ", exit 4 as for --check-cfi;
// with --print-steps "location samples N" tells how many were read.
// A public symbol of an object given with --library gives way to one of the
// same name in an object given without it (a program's own operator delete
// replaces the runtime library's).
//
// FILE holds 16-bit words in hexadecimal, separated by white space; ';'
// starts a comment. "-" reads the standard input. A value is decimal,
// hexadecimal with 0x in front or h behind; REG is a register as the
// assembler names it (A[3], DP[0], LC[1], PSF) or one of the flags C, E, OV.
#include "sim/SimCfiCheck.h"
#include "sim/SimLocationCheck.h"
#include "sim/SimCpu.h"
#include "sim/SimLoader.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kUsage[] =
    "usage: maxqsim [--core=MAXQ20|MAXQ68] [--accumulators=8|16|32] [--cmp-sets-c]\n"
    "               [--steps=N] [--set=REG=VALUE]... --words FILE\n"
    "       maxqsim [--core=MAXQ20|MAXQ68] [--accumulators=8|16|32] [--cmp-sets-c]\n"
    "               [--steps=N] [--print-steps] [--count] [--check-cfi] [--check-locations]\n"
    "               [--library OBJECT]... OBJECT...\n";

int Usage(const std::string& problem) {
    std::cerr << "maxqsim: " << problem << "\n" << kUsage;
    return 2;
}

// Decimal, 0x-prefixed hexadecimal or h-suffixed hexadecimal.
bool ParseNumber(std::string text, unsigned long long limit, unsigned long long& value) {
    int base = 10;
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.pop_back();
        base = 16;
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text = text.substr(2);
        base = 16;
    }
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : 99;
        if (digit >= base)
            return false;
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    return true;
}

bool ReadWords(std::istream& in, std::vector<uint16_t>& words, std::string& problem) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line.substr(0, line.find(';')));
        std::string field;
        while (fields >> field) {
            unsigned long long value = 0;
            if (!ParseNumber(field + "h", 0xFFFF, value)) {
                problem =
                    "line " + std::to_string(number) + ": \"" + field + "\" is not a 16-bit word";
                return false;
            }
            words.push_back(static_cast<uint16_t>(value));
        }
    }
    if (words.size() >= SimCpu::kCodeWords) { // the word after the last must exist
        problem = "more than 65535 words";
        return false;
    }
    return true;
}

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void PrintRegisters(SimCpu& cpu) {
    const bool maxq68 = cpu.Config().core == SimCore::Maxq68;
    auto show = [&](SimReg reg, int digits) {
        return SimRegisterName(reg) + "=" + Hex(cpu.Read(reg), digits);
    };
    for (int n = 0; n < cpu.Config().accumulators; ++n)
        std::cout << show(SimAccumulator(n), 4) << (n % 8 == 7 ? "\n" : " ");
    const bool apValid = cpu.Read(SimReg::AP) < cpu.Config().accumulators;
    auto flag = [&](const char* name, SimFlag f) {
        return std::string(" ") + name + "=" +
               (apValid || (f != SimFlag::Z && f != SimFlag::S) ? std::to_string(cpu.Flag(f))
                                                                : std::string("?"));
    };
    std::cout << show(SimReg::AP, 2) << " " << show(SimReg::APC, 2) << " " << show(SimReg::PSF, 2)
              << flag("C", SimFlag::C) << flag("E", SimFlag::E) << flag("OV", SimFlag::OV)
              << flag("Z", SimFlag::Z) << flag("S", SimFlag::S) << "\n";
    std::cout << show(SimReg::IP, 4) << " " << show(SimReg::SP, maxq68 ? 4 : 2) << " "
              << show(SimReg::IV, 4) << " " << show(SimReg::LC0, 4) << " " << show(SimReg::LC1, 4)
              << " " << show(SimReg::GR, 4) << "\n";
    std::cout << show(SimReg::DPC, 2) << " " << show(SimReg::DP0, 4) << " " << show(SimReg::DP1, 4)
              << " " << show(SimReg::BP, 4) << " " << show(SimReg::OFFS, 2);
    if (maxq68)
        std::cout << " " << show(SimReg::CP, 4);
    std::cout << "\n";
    std::cout << show(SimReg::IC, 2) << " " << show(SimReg::IMR, 2) << " " << show(SimReg::SC, 2)
              << " " << show(SimReg::IIR, 2) << " " << show(SimReg::CKCN, 2) << " "
              << show(SimReg::WDCN, 2) << "\n";
}

} // namespace

int main(int argc, char** argv) {
    SimConfig config;
    unsigned long long steps = 1000000;
    std::vector<std::pair<std::string, uint16_t>> settings;
    std::string wordsFile;
    bool haveWords = false;
    bool stepsGiven = false;
    bool printSteps = false;
    bool printStack = false;
    bool checkCfi = false;
    bool checkLocations = false;
    std::vector<std::string> objects;
    std::vector<bool> library;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        unsigned long long value = 0;
        if (arg == "--core=MAXQ20") {
            config.core = SimCore::Maxq20;
        } else if (arg == "--core=MAXQ68") {
            config.core = SimCore::Maxq68;
        } else if (arg.rfind("--accumulators=", 0) == 0) {
            std::string count = arg.substr(15);
            if (count != "8" && count != "16" && count != "32")
                return Usage("accumulators must be 8, 16 or 32");
            config.accumulators = std::stoi(count);
        } else if (arg == "--cmp-sets-c") {
            config.cmpSetsC = true;
        } else if (arg.rfind("--steps=", 0) == 0) {
            if (!ParseNumber(arg.substr(8), ~0ull >> 1, value) || value == 0)
                return Usage("bad step count \"" + arg.substr(8) + "\"");
            steps = value;
            stepsGiven = true;
        } else if (arg == "--print-steps") {
            printSteps = true;
        } else if (arg == "--count") {
            printSteps = printStack = true;
        } else if (arg == "--check-cfi") {
            checkCfi = true;
        } else if (arg == "--check-locations") {
            checkLocations = true;
        } else if (arg.rfind("--set=", 0) == 0) {
            std::string assignment = arg.substr(6);
            size_t equals = assignment.find('=');
            if (equals == std::string::npos ||
                !ParseNumber(assignment.substr(equals + 1), 0xFFFF, value))
                return Usage("bad setting \"" + assignment + "\"");
            settings.emplace_back(assignment.substr(0, equals), static_cast<uint16_t>(value));
        } else if (arg == "--words" && i + 1 < argc) {
            wordsFile = argv[++i];
            haveWords = true;
        } else if (arg == "--library" && i + 1 < argc) {
            objects.push_back(argv[++i]);
            library.push_back(true);
        } else if (arg.rfind("-", 0) != 0) {
            objects.push_back(arg);
            library.push_back(false);
        } else {
            return Usage("unknown argument \"" + arg + "\"");
        }
    }
    if (!objects.empty()) {
        if (haveWords || !settings.empty())
            return Usage("objects take neither --words nor --set");
        SimImage image;
        std::string problem;
        if (!SimLink(objects, config.core, SimLayout(), image, problem, checkCfi, checkLocations,
                     library)) {
            std::cerr << "maxqsim: " << problem << "\n";
            return 2;
        }
        if (!image.hasMain) {
            std::cerr << "maxqsim: no module defines main\n";
            return 2;
        }
        // The objects must be made for the simulated processor.
        const std::map<std::string, std::string> wanted = {
            {"__cpu_core", config.core == SimCore::Maxq68 ? "MAXQ68" : "MAXQ20"},
            {"__accumulators", config.accumulators == 8 ? "8" : "16+"}};
        for (const auto& [key, value] : wanted) {
            auto it = image.runtimeModel.find(key);
            if (it != image.runtimeModel.end() && it->second != value) {
                std::cerr << "maxqsim: the objects have " << key << " " << it->second
                          << ", the simulator " << value << "\n";
                return 2;
            }
        }
        config.codeWindow = true;
        SimCpu cpu(config);
        SimCfiChecker checker(image);
        SimLocationChecker locations(image);
        // Both checkers watch the run when both are asked for.
        struct Both : SimStepObserver {
            std::vector<SimStepObserver*> all;
            void Before(SimCpu& c) override {
                for (SimStepObserver* o : all)
                    o->Before(c);
            }
            void After(SimCpu& c, const SimStop& s, uint16_t ip) override {
                for (SimStepObserver* o : all)
                    o->After(c, s, ip);
            }
            void TrapReturned(SimCpu& c, uint16_t word) override {
                for (SimStepObserver* o : all)
                    o->TrapReturned(c, word);
            }
            void Restarted(SimCpu& c) override {
                for (SimStepObserver* o : all)
                    o->Restarted(c);
            }
        } observers;
        if (checkCfi)
            observers.all.push_back(&checker);
        if (checkLocations)
            observers.all.push_back(&locations);
        SimOutcome outcome = SimRunImage(image, cpu, stepsGiven ? steps : 100000000, std::cout,
                                         observers.all.empty() ? nullptr : &observers);
        std::cout.flush();
        for (const std::string& mismatch : checker.Mismatches())
            std::cerr << "maxqsim: cfi: " << mismatch << "\n";
        for (const std::string& mismatch : locations.Mismatches())
            std::cerr << "maxqsim: location: " << mismatch << "\n";
        if (printSteps)
            std::cerr << "steps " << cpu.Steps() << "\n";
        if (printStack) {
            std::cerr << "stack " << (outcome.deepestStackBytes + 1) / 2 << " words";
            if (config.core == SimCore::Maxq20 && cpu.HardwareStackCounted())
                std::cerr << ", call stack " << cpu.HardwareStackDeepest();
            std::cerr << "\n";
        }
        if (printSteps && checkCfi)
            std::cerr << "cfi rows " << checker.CheckedSteps() << ", conditional "
                      << checker.CheckedConditional() << "\n";
        if (printSteps && checkLocations)
            std::cerr << "location samples " << locations.Checked() << "\n";
        switch (outcome.kind) {
        case SimOutcome::Fault:
            std::cerr << "maxqsim: fault at " << Hex(outcome.address, 4) << ": " << outcome.text
                      << "\n";
            return 3;
        case SimOutcome::Aborted:
            std::cerr << "maxqsim: " << outcome.text << "\n";
            return 1;
        case SimOutcome::Exited:
            break;
        }
        if (outcome.status != 0) {
            std::cerr << "maxqsim: status " << outcome.status << "\n";
            return 1;
        }
        return checker.Mismatches().empty() && locations.Mismatches().empty() ? 0 : 4;
    }
    if (!haveWords)
        return Usage("no --words file");

    std::vector<uint16_t> words;
    std::string problem;
    if (wordsFile == "-") {
        if (!ReadWords(std::cin, words, problem))
            return Usage(problem);
    } else {
        std::ifstream file(wordsFile);
        if (!file)
            return Usage("cannot read " + wordsFile);
        if (!ReadWords(file, words, problem))
            return Usage(wordsFile + ": " + problem);
    }
    if (words.empty())
        return Usage("no words to run");

    SimCpu cpu(config);
    cpu.LoadCode(0, words);
    for (const auto& [name, value] : settings) {
        std::string flag;
        for (char c : name)
            flag += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        try {
            if (flag == "C" || flag == "E" || flag == "OV") {
                if (value > 1)
                    return Usage("flag " + name + " takes 0 or 1");
                cpu.SetFlag(flag == "C"   ? SimFlag::C
                            : flag == "E" ? SimFlag::E
                                          : SimFlag::OV,
                            value != 0);
            } else if (auto reg = SimRegisterByName(name)) {
                cpu.Write(*reg, value);
            } else {
                return Usage("unknown register \"" + name + "\"");
            }
        } catch (const SimFault& fault) {
            return Usage(name + ": " + fault.what());
        }
    }
    // The word after the last one ends the run.
    const uint16_t end = static_cast<uint16_t>(words.size());
    cpu.SetTrap(end, [](SimCpu&) { return SimTrapAction::Halt; });

    SimStop stop = cpu.Run(steps);
    int code = 0;
    switch (stop.kind) {
    case SimStopKind::Halted:
        std::cout << "end at " << Hex(stop.address, 4) << " after " << cpu.Steps() << " steps\n";
        break;
    case SimStopKind::StepLimit:
        std::cout << stop.text << " at " << Hex(stop.address, 4) << "\n";
        code = 1;
        break;
    case SimStopKind::Fault:
    case SimStopKind::Stepped:
        std::cout << "fault at " << Hex(stop.address, 4) << " (word " << Hex(stop.word, 4)
                  << "): " << stop.text << "\n";
        code = 1;
        break;
    }
    PrintRegisters(cpu);
    return code;
}
