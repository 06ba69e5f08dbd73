#pragma once

#include "output/OgAsmLabel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

class OgAssemblerInterface;
class OgModuleFunctionsConcrete;
class OgOutputFilter;
class OgSegmentPart;
class PaSymbol;

// A label of the module. Its number comes from a program-wide counter and
// orders the tables of functions.
class OgAsmLabelConcrete : public OgAsmLabel {
public:
    // The assembler interface quotes a name that is not a plain assembler
    // symbol; a raw name is kept as it is.
    OgAsmLabelConcrete(const std::string& name, bool external, bool rawName,
                       OgAssemblerInterface* assembler);

    const std::string& AsmName() override;
    const std::string& Name() const override { return name_; }
    uint8_t IsExternal() const override { return external_; }
    uint8_t IsUsed() const override { return used_; }
    const OgAsmLabelConcrete* AsConcrete() const override { return this; }

    // The assembler name without marking the label used.
    const std::string& PeekAsmName() const { return asmName_ ? *asmName_ : name_; }
    void MarkUsed() { used_ = 1; }
    uint32_t Number() const { return number_; }
    bool IsRawName() const { return rawName_ != 0; }

private:
    std::string name_;
    std::unique_ptr<std::string> asmName_;
    uint32_t number_;
    uint8_t external_;
    uint8_t rawName_;
    uint8_t used_ = 0;
};

// The definition entry of a label. Flags: bit 0 defined, bit 1 public, bit 2
// used by reference, bit 3 made as a unique local.
struct OgLabelDefinition {
    uint8_t flags = 0;
    OgSegmentPart* part = nullptr;
    uint32_t offset = 0;
    std::string text;
    PaSymbol* symbol = nullptr;
};

// An external label. Flags: bit 0 numbered and used, bit 1 function.
struct OgExternalEntry {
    int32_t number = -1;
    std::string text;
    PaSymbol* symbol = nullptr;
    uint8_t flags = 0;
};

// What the labels ask of a front-end symbol.
struct OgSymbolQueries {
    std::string name;
    bool hasLabelText = false;
    std::string labelText;
    bool linkageA = false;
    bool linkageB = false;
    bool hasFunction = false;
    bool functionKindA = false;
    bool functionKindB = false;
    bool naming = false;
    bool spellingDiffers = false;
    bool publicLinkage = false;
    bool definedInModule = false;
    // 1 segment begin, 2 segment end, 3 segment size; 0 for other symbols.
    int segmentKind = 0;
    std::string segmentName;
};

// The answers of the bridge's symbol classes.
OgSymbolQueries OgQuerySymbol(PaSymbol* symbol);

// The key of a symbol's label: an extra text and the symbol.
struct OgSymbolKey {
    std::string text;
    PaSymbol* symbol = nullptr;
};

// The labels of one module: those it defines, apart from those it only refers
// to, with their definitions and the numbers of the used externals.
class OgModuleLabels {
public:
    // uniqueLocalNames: labels of local symbols get unique names; labelText: a
    // symbol's explicit label text takes the place of its name.
    OgModuleLabels(bool uniqueLocalNames, bool labelText, OgAssemblerInterface* assembler);
    ~OgModuleLabels();
    OgModuleLabels(const OgModuleLabels&) = delete;
    OgModuleLabels& operator=(const OgModuleLabels&) = delete;

    OgAsmLabelConcrete* DefineNewLabel(const std::string& name, const OgLabelDefinition& entry);
    OgAsmLabelConcrete* GetOrDefineLabel(const std::string& name, const OgLabelDefinition& entry);
    OgAsmLabelConcrete* GetExternalLabel(const std::string& name, PaSymbol* symbol, bool function);
    OgAsmLabelConcrete* GetExternal(const std::string& name);
    OgAsmLabelConcrete* GetUsedExternalFunction(const std::string& name);
    std::string MakeUniqueName(const std::string& text, bool forceSuffix);
    OgAsmLabelConcrete* SymbolLabel(const OgSymbolKey& key, bool externalRequest,
                                    bool forceDefinition);
    // The label of a symbol as the output asks for it: external request from
    // the symbol's public linkage, forced definition when it is defined in the
    // module.
    OgAsmLabelConcrete* SymbolLabel(PaSymbol* symbol);
    OgAsmLabelConcrete* GetOrDefineLocal(const std::string& name);
    OgAsmLabelConcrete* GetOrDefinePublic(const std::string& name);
    OgAsmLabelConcrete* DefineUniqueLocal(const std::string& text, bool forceSuffix);
    // Places the label in the part at the offset (no part: an absolute value).
    void Define(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t offset);
    OgAsmLabelConcrete* UseLabel(const std::string& name);
    int32_t GetLabelNumber(const OgAsmLabelConcrete* label) const;
    PaSymbol* LabelOrigin(const OgAsmLabelConcrete* label) const;
    // The key a label's name is found under: its entry's extra text and
    // symbol. An external's entry holds the label's own name as its text,
    // which is no extra text.
    OgSymbolKey LabelKey(const OgAsmLabelConcrete* label) const;
    OgAsmLabelConcrete* LookupSymbolLabel(const OgSymbolKey& key) const;
    OgLabelDefinition FindLabel(const OgAsmLabelConcrete* label) const;
    void NumberUsedExternals();
    void RegisterExternalFunctions(OgModuleFunctionsConcrete& functions);
    void ForEachSegmentName(const std::function<void(const std::string&)>& visitor) const;
    void EmitLabelDeclarations(OgOutputFilter& filter) const;
    void EmitExternals(OgOutputFilter& filter) const;

    // Replaces the symbol queries, for tests.
    void SetSymbolQueries(std::function<OgSymbolQueries(PaSymbol*)> queries) {
        queries_ = std::move(queries);
    }

private:
    struct Defined {
        OgAsmLabelConcrete* label;
        OgLabelDefinition entry;
    };
    struct External {
        OgAsmLabelConcrete* label;
        OgExternalEntry entry;
    };
    using SymbolKeyId = std::pair<uint32_t, std::string>;
    static SymbolKeyId IdOf(const OgSymbolKey& key);
    OgAsmLabelConcrete* MakeLabel(const std::string& name, bool external, bool rawName);

    std::deque<std::unique_ptr<OgAsmLabelConcrete>> labels_;
    std::map<std::string, Defined> defined_;
    std::map<std::string, External> externals_;
    std::map<SymbolKeyId, OgAsmLabelConcrete*> symbolLabels_;
    std::map<std::string, std::pair<uint32_t, uint32_t>> uniqueCounters_;
    std::set<std::string> segmentNames_;
    int32_t nextExternal_ = 0;
    bool uniqueLocalNames_;
    bool labelText_;
    OgAssemblerInterface* assembler_;
    std::function<OgSymbolQueries(PaSymbol*)> queries_;
};
