#pragma once

// Links Pelix object modules for the simulator, as there is no linker: each
// segment's parts are placed one after the other (code and the initial
// values of the _ID segments in code memory, data in the data memory below a
// stack area at the top), labels and externals are resolved, the expression
// programs are carried out, and the initialised data is copied from its _ID
// segment. Then runs a program from main.
// Test infrastructure only.

#include "PelixReader.h"
#include "sim/SimCpu.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

struct SimLayout {
    // Data memory: RAM of bytes [ramStart, ramEnd); the stack takes the top
    // stackBytes of it. On MAXQ20 code memory is seen through data pointers at
    // byte address 8000h (byte mode) or word address 8000h (word mode), so RAM
    // ends below it.
    uint32_t ramStart = 0x0010; // address 0 stays free: no object is a null pointer
    uint32_t ramEnd = 0x8000;
    uint32_t stackBytes = 0x1000;
    uint8_t poison = 0xA5; // RAM that no segment fills
};

// A call frame data block of a linked module, at its code byte address.
struct SimFrameBlock {
    size_t module = 0; // index into SimImage::frames
    size_t data = 0;   // index into the module's data blocks
    uint32_t begin = 0;
    // A conditional block: the code byte addresses of its labels, innermost
    // first (a label the link cannot place gives none, matching no address).
    std::vector<std::optional<uint32_t>> conditions;
};

// The name of the simulator library's routine that runs, last first, the
// destructions of static objects recorded while the program ran.
inline constexpr const char kSimEndRoutine[] = "__run_needed_destructions";

struct SimImage {
    SimCore core = SimCore::Maxq20;
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> code; // runs of words at word addresses
    std::vector<uint8_t> ram;                                     // [0, layout.ramEnd)
    SimLayout layout;
    std::map<std::string, uint32_t> symbols; // public labels: code labels by byte address
    std::set<uint16_t> runtimeWords;         // word addresses of the '?' routines
    std::set<uint16_t> functionWords;        // word addresses of the public code labels
                                             // and of the static functions
    bool hasMain = false;
    uint16_t mainWord = 0;
    // The routines the DIFUNCT entries name, in link order: each runs, as
    // the start-up code's constructor calls do, before main.
    std::vector<uint16_t> initWords;
    // The library routine that runs the destructions recorded at run time,
    // when a module defines it: it runs once when main returns or exit is
    // called, and the program's status stays main's result or exit's
    // argument.
    bool hasEndRoutine = false;
    uint16_t endWord = 0;
    // Traps at word addresses after the code: the return from main, and the
    // library functions that the simulator provides.
    uint16_t haltWord = 0;
    std::map<uint16_t, std::string> traps; // "abort", "exit", "_exit", "putchar"
    std::map<std::string, std::string> runtimeModel; // of all modules together
    // With call frames asked for: each module's decoded records, and their
    // data blocks by code address.
    std::vector<pelix::CallFrames> frames;
    std::vector<SimFrameBlock> frameBlocks;
    // With variable locations asked for: the code byte ranges over which the
    // debug scopes place a variable in registers (resource names such as
    // "A[3]", low word first), and the statement rows by code byte address
    // with the source text of their statements.
    struct VariableRange {
        std::string function; // of the scope's outermost function
        uint32_t functionStart = 0; // where that scope starts
        std::string name;
        size_t variable = 0; // one number per scope symbol of the image
        uint32_t begin = 0, end = 0;
        std::vector<std::string> registers;
    };
    std::vector<VariableRange> variableRanges;
    std::map<uint32_t, std::string> rowTexts; // rows at one address: their texts joined
};

// Links the object files for the core; false with the reason. With
// callFrames the call frame records are decoded too. A public symbol of a
// file marked in library gives way to one of the same name in a file that is
// not, as a program's own operator new or delete replaces the library's.
bool SimLink(const std::vector<std::string>& files, SimCore core, const SimLayout& layout,
             SimImage& image, std::string& error, bool callFrames = false,
             bool locations = false, const std::vector<bool>& library = {});

struct SimOutcome {
    enum Kind { Exited, Aborted, Fault } kind = Exited;
    int status = 0;   // main's A[0] or exit's argument (signed 16 bits)
    std::string text; // of a fault or abort
    uint16_t address = 0;
    uint64_t steps = 0;
    // The most bytes of the stack area in use at any time of the run: the
    // top of RAM less the lowest stack pointer seen after an instruction
    // (DP[1] on MAXQ20, which holds the data stack; SP on MAXQ68, where
    // return addresses share the stack with the data).
    uint32_t deepestStackBytes = 0;
};

// Loads the code and RAM of the image into the processor and resets it.
void SimInstallImage(const SimImage& image, SimCpu& cpu);

// Loads the image into the processor and runs the DIFUNCT routines and then
// main, each from the same start: APC 0, DP[1] in word
// mode at the top of the stack (SP there on MAXQ68), main returning into the
// halt trap; then the end routine (SimImage::endWord) as if exit called it.
// Faults: the step limit, a stack beyond its area, anything the
// processor refuses (such as an accumulator that is not present), and a
// call of a function (a public code label or a static function; not a '?'
// runtime routine nor shared code) after which a preserved accumulator
// changed: A[4]-A[7] with 8 accumulators, A[8] and up with more.
// putchar writes to out.
// Watches a run instruction by instruction.
class SimStepObserver {
public:
    virtual ~SimStepObserver() = default;
    // Before the instruction at IP runs.
    virtual void Before(SimCpu& cpu) = 0;
    // After it ran: the step and the address it ran at.
    virtual void After(SimCpu& cpu, const SimStop& stop, uint16_t ip) = 0;
    // A library trap returned to the word.
    virtual void TrapReturned(SimCpu&, uint16_t) {}
    // exit handed the run over to the end routine: the calls that led to
    // exit never return, and the routine starts from the halt word.
    virtual void Restarted(SimCpu&) {}
};
SimOutcome SimRunImage(const SimImage& image, SimCpu& cpu, uint64_t steps, std::ostream& out,
                       SimStepObserver* observer = nullptr);
