#pragma once

// Shared pieces of the code generator's tests: a fresh IL with the MAXQ
// types and a recorder of console messages (PaIlTest), the toy grammar's
// tables, and MAXQ configurations made from a command line.

#include "codegen/CgMatcherTables.h"
#include "parser/pa_test_support.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"
#include "target/maxq/TaTargetConfig.h"

#include <string>
#include <vector>

extern const CgMatcherTables ToyMatcherTables;

// The toy grammar's numbers (toy.voc).
namespace Toy {
enum Terminal { STMT, CONST, ZERO, VAR, LOAD, ADD, STORE, NEG, LEAF, NOPE, REG8, REG16, kTerminals };
enum Nonterminal { goal, reg, imm, addr, mem, c1, c2, c3, cyca, cycb, swadd, kColumns = swadd };
// The toy trees use kinds of their own: the terminal number plus this.
constexpr int32_t kKindBase = 100;
} // namespace Toy

// A MAXQ configuration from command-line options, e.g. {"--core=MAXQ68"}.
inline TaTargetConfig MaxqConfig(std::vector<const char*> options) {
    std::vector<const char*> args = {"yemmaxq"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("a.c");
    const SuSubSystemFactory* none = nullptr;
    RunSetup(static_cast<int>(args.size()), const_cast<char**>(args.data()),
             CreateMaxqTargetSetup, none, 0);
    return *TaTargetConfig::Instance;
}

// The fixture of the tests that need the IL, the MAXQ types or the console.
class CgTest : public PaIlTest {};
