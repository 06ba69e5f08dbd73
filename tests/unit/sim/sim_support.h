#pragma once

// Programs for the simulator tests, assembled by the built-in assembler, so
// that its encoder and the simulator's decoder check each other.

#include "PelixReader.h"
#include "assembler/asm_support.h"
#include "output/OgAsmSource.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"
#include "sim/SimCpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline const char* CoreText(SimCore core) {
    return core == SimCore::Maxq68 ? "MAXQ68" : "MAXQ20";
}

// The words of a program: one instruction or label ("name:") per line,
// instructions indented here. The assembler runs for the core with 32
// accumulators and must not report anything.
inline std::vector<uint16_t> Assemble(SimCore core, const std::string& program) {
    static std::string configured;
    std::string option = std::string("--core=") + CoreText(core);
    if (configured != option) {
        std::vector<const char*> args = {"simtest", option.c_str(), "--accumulators=32", "sim.c"};
        EXPECT_TRUE(RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                             CreateMaxqTargetSetup, nullptr, 0));
        configured = option;
    }
    static AsmMessages messages;
    messages.seen.clear();
    MsConsole::Instance().SetMessageHandler(&messages);
    MsConsoleConcrete::TheConsole().SetErrorLimit(0);
    static AsmLines lines;
    AcUseLineSequence(&lines, NoLineText);
    static AbBackend backend;
    static std::unique_ptr<OgAssemblerFactory> factory(as_factory_new(&backend));
    std::unique_ptr<OgAssemblerInterface> assembler(
        factory->CreateAssembler(nullptr, true, false, false));

    std::istringstream in(program);
    std::string line, text;
    while (std::getline(in, line))
        text += (!line.empty() && line.back() == ':' ? "" : " ") + line + "\n";
    OgAsmSource source(text);
    try {
        assembler->Assemble(-1, 0, source, nullptr, DiSourcePosition(1, 0, &lines));
    } catch (const MsConsoleException&) {
        ADD_FAILURE() << "the assembler stopped on:\n" << program;
    }
    for (const std::string& message : messages.seen)
        ADD_FAILURE() << message << " in:\n" << program;
    // The assembler writes object code; the simulator runs its memory image.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!pelix::AbsoluteBytes(source.Bytes(), true, bytes, error))
        ADD_FAILURE() << "no absolute code (" << error << ") for:\n" << program;
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return words;
}

inline SimConfig ConfigFor(SimCore core) {
    SimConfig config;
    config.core = core;
    config.accumulators = 32;
    return config;
}

// Loads the program at address 0 and runs it from there until it reaches
// the word after its last one. Registers keep what earlier programs left.
inline SimStop RunProgram(SimCpu& cpu, const std::string& program, uint64_t steps = 10000) {
    std::vector<uint16_t> words = Assemble(cpu.Config().core, program);
    const uint16_t end = static_cast<uint16_t>(words.size());
    cpu.LoadCode(0, words);
    cpu.Write(SimReg::IP, 0);
    cpu.SetTrap(end, [](SimCpu&) { return SimTrapAction::Halt; });
    SimStop stop = cpu.Run(steps);
    cpu.ClearTrap(end);
    return stop;
}

// "Halted" or the fault's text, for messages of failed checks.
inline std::string StopText(const SimStop& stop) {
    switch (stop.kind) {
    case SimStopKind::Halted:
        return "halted";
    case SimStopKind::Stepped:
        return "stepped";
    case SimStopKind::StepLimit:
        return "step limit";
    case SimStopKind::Fault:
        break;
    }
    std::ostringstream text;
    text << "fault at " << std::hex << stop.address << " (word " << stop.word << "): " << stop.text;
    return text.str();
}

using RegValues = std::vector<std::pair<SimReg, uint16_t>>;

// Register values that a row of a table expects.
inline void ExpectRegisters(SimCpu& cpu, const RegValues& expected, const std::string& what) {
    for (const auto& [reg, value] : expected)
        EXPECT_EQ(cpu.Read(reg), value) << SimRegisterName(reg) << " after:\n" << what;
}

inline constexpr SimCore kBothCores[] = {SimCore::Maxq20, SimCore::Maxq68};
