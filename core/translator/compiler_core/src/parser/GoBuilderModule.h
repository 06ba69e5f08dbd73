#pragma once

// The module collector: between the conversion of the IL and the optimizer's
// input. It announces the module start, keeps every finished data object and
// function, and at the module end hands them over sorted by the source
// position of their symbols (data objects first, then functions), then ends
// the module. It owns the module's debug collector and the debug blocks of its
// functions, and passes symbol and macro records to the debug collector while
// the console has counted no errors.

#include "output/OgOutput.h"
#include "parser/DiBlock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GoBuilder;
class GoEnterCvm;
class GoInput;
class PaInlineAsmStatementInfoConcrete;
class PaSymbol;
struct BeSegmentSnapshot;

// Frees a finished function that never reached the optimizer: its roots, its
// scopes and its per-function object.
void GoBuilderDeleteFunction(GoEnterCvm* entry);

class GoBuilderModule {
public:
    // Calls the input's StartModule with the record, whose first word becomes
    // the debug collector.
    GoBuilderModule(GoInput& input, std::unique_ptr<DiDebugStuffConcrete> debugStuff,
                    OgModuleRecord record);
    // Frees the records left by a conversion that stopped, with their trees.
    ~GoBuilderModule();
    GoBuilderModule(const GoBuilderModule&) = delete;
    GoBuilderModule& operator=(const GoBuilderModule&) = delete;

    void AddSymbol(PaSymbol* symbol);
    void AddMacroDefinition(const std::string& name, const std::string& parameters,
                            const std::string& body, const DiSourceRange& range);
    void AddMacroUndef(const std::string& name, const DiSourceRange& range);

    void AddDataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                       const std::vector<PaSymbol*>& references);
    // Takes the builder's finished function.
    void AddFunction(GoBuilder& builder, uint32_t placement,
                     const std::vector<PaSymbol*>& references, uint8_t companion);
    // The module end: without errors the data objects, then the functions, in
    // source order; in every case EndModule.
    void HandOver();

    DiDebugStuffConcrete& DebugStuff() const { return *debugStuff_; }
    const OgModuleRecord& Record() const { return record_; }
    // Keeps a debug block for as long as the module's debug model lives.
    template <class Block> Block* KeepBlock(Block* block) {
        blocks_.emplace_back(block);
        return block;
    }
    // Keeps the record of an asm root for as long as the module's trees may
    // use it.
    PaInlineAsmStatementInfoConcrete* KeepAsmInfo(
        std::unique_ptr<PaInlineAsmStatementInfoConcrete> info);

private:
    struct DataObjectRecord {
        PaSymbol* symbol;
        const BeSegmentSnapshot* snapshot;
        std::vector<PaSymbol*> references;
    };
    struct FunctionRecord {
        PaSymbol* symbol;
        GoEnterCvm* entry;
        std::vector<PaSymbol*> parameters;
        uint32_t placement;
        std::vector<PaSymbol*> references;
        uint8_t forwarding;
        uint8_t companion;
    };

    static bool NoErrors();

    std::unique_ptr<DiDebugStuffConcrete> debugStuff_;
    GoInput& input_;
    OgModuleRecord record_;
    std::vector<DataObjectRecord> dataObjects_;
    std::vector<FunctionRecord> functions_;
    std::vector<std::unique_ptr<DiBlock>> blocks_;
    std::vector<std::unique_ptr<PaInlineAsmStatementInfoConcrete>> asmInfos_;
};
