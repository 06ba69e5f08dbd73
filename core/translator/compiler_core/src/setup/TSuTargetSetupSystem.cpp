/*
 * Connects the MAXQ target to the parser, optimizer, back end and output settings, around the
 * parsing of the command line. Setup first makes the settings that depend on no option, then runs
 * the next link of the chain, and builds the target configuration from the options once that link
 * returns. The configuration then feeds the steps that follow. A settings object may be null,
 * which means that its component is skipped. Objects that the settings refer to by pointer or
 * reference are held in function statics, so that they outlive the calls that pass them on.
 */
#include "setup/TSuTargetSetupSystem.h"

#include "assembler/AbBackend.h"
#include "backend/BeSettings.h"
#include "backend/TBeBackend.h"
#include "console/MsConsole.h"
#include "optimizer/GoSetupAccessor.h"
#include "optimizer/TGoTargetControl.h"
#include "output/OgSetupAccessor.h"
#include "parser/PaSetupAll.h"
#include "target/maxq/TaCommandLine.h"
#include "target/maxq/TaDiagnostics.h"
#include "target/maxq/TaTargetConfig.h"

#include <memory>

namespace {

constexpr uint8_t kTargetNumber = 66;

} // namespace

SuTargetSetupSystem* CreateMaxqTargetSetup() { return new TSuTargetSetupSystem; }

// Types 25 and 26 are held in type 1 and any other number gives 3, with no range check: 27 gives
// 3, and so does 0.
int FixedPointStorageType(int basicType) { return basicType == 25 || basicType == 26 ? 1 : 3; }

// Both arguments go to the parser alone; the level given to the output is fixed at 3 whatever the
// dialect.
void BroadcastDialectAndFormat(SuTargetSetup& setup, int dialect, int dialectKind) {
    if (PaSetupAll* parser = setup.ParserSettings())
        parser->InitCDialectAllowed(dialect, dialectKind);
    if (OgSetupAccessor* output = setup.OutputSettings())
        output->SetPelixLevel(3);
}

// The byte order must agree in all four components; the back end takes it as the number 1 or 0
// instead of a bool.
void BroadcastLittleEndian(SuTargetSetup& setup, bool little) {
    if (PaSetupAll* parser = setup.ParserSettings())
        parser->SetLittleEndian(little);
    if (GoSetupAccessor* optimizer = setup.OptimizerSettings())
        optimizer->SetLittleEndian(little);
    if (OgSetupAccessor* output = setup.OutputSettings())
        output->SetLittleEndian(little);
    if (BeSettings* backEnd = setup.BackEndSettings())
        backEnd->SetCommonSetting(little ? 1 : 0);
}

void SetObjectAndAssemblerSettings(OgSetupAccessor& output) {
    output.SetTargetNumber(kTargetNumber);
    // The extensions follow the target number: 66 gives "r66" for objects and "s66" for assembler
    // files.
    output.SetObjectExtension("r" + std::to_string(kTargetNumber));
    output.SetAssemblerExtension("s" + std::to_string(kTargetNumber));
    output.SetTargetAttributeFlags(1, 0, 0);
    output.SetDebugKind(0);
    // SetRuntimeModelAndAssembler later passes 1 to this same setter, after the options are known.
    output.SetProcessorOption(2);
    output.SetSpaceDirective("DS8");
}

// Setup calls this before the command line is parsed, so the banner appears even when parsing
// fails.
void PrintBanner(SuTargetSetup& setup) {
    const std::string product = "Vyr MAXQ C Compiler V" + TaVersionText();
    const std::string copyright = "Copyright (C) 2026 The yemmaxq developers";
    MsConsole& console = MsConsole::Instance();
    console.WriteText("\n   " + product + "\n");
    console.WriteText("   " + copyright + "\n");
    if (OgSetupAccessor* output = setup.OutputSettings()) {
        output->AddTitleLine(product);
        output->AddTitleLine(copyright);
    }
}

void SetRuntimeModelAndAssembler(const TaTargetConfig& config, OgSetupAccessor& output) {
    output.SetVersionText(TaVersionText());
    output.SetRevisionLow(0);
    output.SetRevisionHigh(0);
    output.SetProcessorOption(1);
    // The built-in assembler with its MAXQ back end; both live until exit.
    static AbBackend assemblerBackEnd;
    // The factory is made on the first call and reused later; the output settings get a raw
    // pointer, and ownership stays here.
    static std::unique_ptr<OgAssemblerFactory> assemblerFactory;
    if (!assemblerFactory)
        assemblerFactory.reset(as_factory_new(&assemblerBackEnd));
    output.SetAssemblerFactory(assemblerFactory.get());
    output.SetModuleComment(std::string("?CLmaxq") + "_N");
    // Sends a pair both to the runtime model and to the option lines, so that the two cannot
    // differ.
    auto attribute = [&output](const std::string& key, const std::string& value) {
        output.SetRuntimeModelAttribute(key, value);
        output.AddOptionLine(key, value);
    };
    attribute("__rt_version", config.IsMaxq68() ? "3" : "2");
    // A count of 8 gives "8"; 16 and 32 both give "16+", and 32 is told apart by the extra
    // attribute below.
    attribute("__accumulators", config.GetAccumulatorCount() == 8 ? "8" : "16+");
    if (config.GetAccumulatorCount() == 32)
        attribute("__uses_32_accs", "yes");
    attribute("__const_in_code", config.IsConstInCode() ? "1" : "0");
    attribute("__data_model", config.IsSmallDataModel() ? "s" : "l");
    attribute("__code_model", config.IsSmallCodeModel() ? "s" : "l");
    attribute("__cpu_core", config.IsMaxq68() ? "MAXQ68" : "MAXQ20");
    output.SetVariant(0);
}

void SetOptimizerTarget(const TaTargetConfig& config, GoSetupAccessor& optimizer) {
    optimizer.SetChipSize(2);
    optimizer.SetTargetControl(new TGoTargetControl(config));
    optimizer.SetKindSupport(42, {1, 2, 3, 4}, {2});
    optimizer.SetKindSupport(41, {1, 2, 3, 4}, {2});
    optimizer.DisableSwitch(11);
    // Word accesses need even addresses: members of packed structures are
    // read and written by bytes.
    optimizer.EnableSwitch(12);
}

void TSuTargetSetupSystem::Setup(SuTargetSetup& setup, SuContinuation& next) {
    RegisterTaDiagnostics();
    BroadcastDialectAndFormat(setup, 0, 2);
    BroadcastLittleEndian(setup, true);
    if (OgSetupAccessor* output = setup.OutputSettings())
        SetObjectAndAssemblerSettings(*output);
    // This object must exist before next.Run() and survive it, because the configuration is read
    // from it afterwards.
    auto commandLine = std::make_unique<TaCommandLine>(setup);
    PrintBanner(setup);
    // If parsing throws, control leaves here and no setting that depends on the options is made.
    next.Run();
    // One configuration per run; it lives until the process ends.
    static std::unique_ptr<TaTargetConfig> configHolder;
    configHolder = std::make_unique<TaTargetConfig>(*commandLine);
    TaTargetConfig* config = configHolder.get();
    if (PaSetupAll* parser = setup.ParserSettings())
        DescribeTargetToFrontEnd(*config, *parser);
    if (OgSetupAccessor* output = setup.OutputSettings())
        SetRuntimeModelAndAssembler(*config, *output);
    if (BeSettings* backEnd = setup.BackEndSettings())
        backEnd->SetBackend(CreateMaxqBackEnd(*config));
    if (GoSetupAccessor* optimizer = setup.OptimizerSettings())
        SetOptimizerTarget(*config, *optimizer);
}
