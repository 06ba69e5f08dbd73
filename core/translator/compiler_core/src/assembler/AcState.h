#pragma once
// Stand-in: the assembler state with the fields the scanner, grammar, items and
// directives read; the input manager, auto-solve lists, listing and start-up of
// the full state are not built yet.

#include <cstdint>

class AcInputSymbol;
class AcItemList;
class AcSymbolTable;
class AcSegmentHandler;
class AcInput;
class AoPelix;
class AcModuleHandler;

// The assembler's settings.
class AsSettingsConcrete {
public:
    AsSettingsConcrete() = default;
    virtual ~AsSettingsConcrete() = default;

    // 16- and 32-bit fields are written low part first.
    uint32_t littleEndian = 0;
    // The option word (SettingsSetWord).
    uint32_t optionWord = 0;
    // Directives and macro calls may stand in the first column.
    bool directivesInFirstColumn = false;
    // Instruction mnemonics may stand in the first column.
    bool mnemonicsInFirstColumn = false;
    char macroQuoteOpen = '<';
    char macroQuoteClose = '>';
    bool caseSensitive = true;
    int32_t defaultRadix = 10;
};

class AcState {
public:
    AcState(const AsSettingsConcrete& settings, AcSegmentHandler* segmentHandler,
            AoPelix* objectOutput);
    ~AcState();
    AcState(const AcState&) = delete;
    AcState& operator=(const AcState&) = delete;

    AcInputSymbol* inputSymbol;
    AcItemList* items;
    AcSymbolTable* symbolTable = nullptr;
    AcSegmentHandler* segmentHandler;
    AcInput* input;
    AoPelix* objectOutput;
    AcModuleHandler* moduleHandler;
    AsSettingsConcrete settings;
    // 2 while a text is parsed, 3 while items are encoded, 5 after the parse.
    int phase = 1;
    // 1 sizing, 2 assembling, 0 between calls.
    int pass = 0;
    bool standalone = false;
    bool listingWanted = false;
};

// Sets the option word of the settings; nothing else.
void SettingsSetWord(AsSettingsConcrete& settings, uint32_t value);

// The process-wide state; null before the first CreateAssembler.
AcState* AcGetState();
// Makes a fresh state that AcGetState returns from then on.
void AcCreateState(const AsSettingsConcrete& settings, AcSegmentHandler* segmentHandler,
                   AoPelix* objectOutput);
