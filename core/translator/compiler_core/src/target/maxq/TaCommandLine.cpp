/*
 * Builds the MAXQ option block, hooks it into the setup's parser and turns the chosen core and
 * accumulator options into plain numbers. The constructor fills the word lists first, then makes
 * the options part of the root parser. The getters read the block at the time of the call, so
 * before parsing they give the declared defaults.
 */
#include "target/maxq/TaCommandLine.h"

#include "cmdline/ClLine.h"
#include "setup/SuSetup.h"
#include "util/GeCheck.h"

#include <memory>

namespace {

// The option block outlives the setup: the command-line parser keeps pointers
// into it. One block per run.
std::unique_ptr<TaCommandLineOptions>& OptionBlock() {
    static std::unique_ptr<TaCommandLineOptions> block;
    return block;
}

} // namespace

TaCommandLine::TaCommandLine(SuSetup& setup) {
    // Assigning here destroys the block of any earlier TaCommandLine, whose options_ would then
    // dangle, so construct only one per run.
    OptionBlock() = std::make_unique<TaCommandLineOptions>();
    options_ = OptionBlock().get();
    TaCommandLineOptions& o = *options_;
    // Lookup compares words exactly, so each accepted spelling of a core needs its own entry;
    // several entries may share one value.
    o.core.AddValue("MAXQ20", TaCore::MAXQ20, "")
        .AddValue("MAXQ68", TaCore::MAXQ68, "")
        .AddValue("MaxQ20", TaCore::MAXQ20, "")
        .AddValue("MaxQ68", TaCore::MAXQ68, "")
        .AddValue("maxq20", TaCore::MAXQ20, "")
        .AddValue("maxq68", TaCore::MAXQ68, "");
    o.accumulators.AddValue("8", TaAccumulators::Acc8, "")
        .AddValue("16", TaAccumulators::Acc16, "")
        .AddValue("32", TaAccumulators::Acc32, "");
    o.stackDepth.AddValue("4", TaStackDepth::Depth4, "")
        .AddValue("8", TaStackDepth::Depth8, "")
        .AddValue("16", TaStackDepth::Depth16, "")
        .AddValue("32", TaStackDepth::Depth32, "")
        .AddValue("64", TaStackDepth::Depth64, "")
        .AddValue("128", TaStackDepth::Depth128, "")
        .AddValue("256", TaStackDepth::Depth256, "");
    o.dataModel.AddValue("s", TaDataModel::Small, "Small model")
        .AddValue("l", TaDataModel::Large, "Large model");
    o.codeModel.AddValue("s", TaCodeModel::Small, "Small model")
        .AddValue("l", TaCodeModel::Large, "Large model");
    o.noEbk.SetDebugOnly();
    o.group.AddArg(&o.core, false);
    o.group.AddArg(&o.accumulators, false);
    o.group.AddArg(&o.stackDepth, false);
    o.group.AddArg(&o.dataModel, false);
    o.group.AddArg(&o.codeModel, false);
    o.group.AddArg(&o.fastcall, false);
    o.group.AddArg(&o.noFastcall, false);
    o.group.AddArg(&o.placeConstInCode, false);
    o.group.AddArg(&o.noEbk, false);
    o.group.AddArg(&o.cmpSetsC, false);
    o.group.AddArg(&o.noCrossCall, false);
    // The old root becomes a child of the group before the group replaces it. With the two calls
    // swapped, RootParser() would hand back the group itself.
    o.group.Add(setup.RootParser());
    setup.SetRootParser(&o.group);
    setup.CommandLine().AddEnvironmentOptions("JUTmaxq");
}

int TaCommandLine::GetCore() const {
    switch (options_->core.Value()) {
    case TaCore::MAXQ20: return 20;
    case TaCore::MAXQ68: return 68;
    }
    // Reached only when the value matches none of the enumerators above, since each case returns.
    GeCheck(false, "Bad CPU Core");
    return 0;
}

int TaCommandLine::GetAccumulatorCount() const {
    // The enumerators are ordinals, so they need translating: the default Acc16 has the value 1
    // and gives 16.
    switch (options_->accumulators.Value()) {
    case TaAccumulators::Acc8: return 8;
    case TaAccumulators::Acc16: return 16;
    case TaAccumulators::Acc32: return 32;
    }
    GeCheck(false, "Bad accumulator count");
    return 0;
}
