/*
 * Gathers what a target and the compilation specify about the output and holds it in public
 * fields. Values arrive through the setters that override OgSetupAccessor, and the fields can then
 * be read directly, without getters. Simple setters are defined inline, while those with checks or
 * side effects are in the source file. List settings grow with each call, map settings keep the
 * last value for a key, and several values carry a separate byte that records whether they were
 * set.
 */
#pragma once

#include "output/OgSetupAccessor.h"

#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One "-l" request. Kinds: 0 assembler file, 1 basic assembler file, 2 C
// listing, 3 C listing with pure assembly code, 4 C listing with
// non-sequential assembly code.
struct OgListFileRequest {
    // With the next default, a fresh request is a C listing with assembly code.
    int32_t kind = 2;
    // Kinds 0 and 1: with C source; kind 2: with assembly code.
    uint8_t withCode = 1;
    uint8_t includeDiagnostics = 1;
    uint8_t includeHeaderLines = 0;
    std::string fileName;

    // Compares every member, so two requests for the same file name still differ if their kind or
    // options differ.
    bool operator==(const OgListFileRequest&) const = default;
};

// Indexes of the directive words of the assembler source.
namespace OgDirective {
// Unscoped, so that the names convert to the int index SetDirectiveWord takes. A new word goes
// before Count, with its default text at the same position in the constructor's list; Count is
// then still the number of words and the upper bound of the index check.
enum : int {
    NAME = 0,
    MODULE,
    END,
    ENDMOD,
    RSEG,
    ASEGN,
    COMMON,
    ORG,
    RTMODEL,
    EXTERN,
    PUBLIC,
    PUBWEAK,
    MULTWEAK,
    SYMBOL,
    BLOCK,
    FUNCTION,
    FUNCALL,
    ARGFRAME,
    LOCFRAME,
    EQU,
    CFI,
    ERROR,
    Count
};
}

// Everything the outputs need to know about the compilation. The output
// driver keeps its own copy.
class OgSettingsConcrete : public virtual OgSetupAccessor {
public:
    OgSettingsConcrete();
    // Memberwise copy: strings and containers are duplicated, but the copy shares the assembler
    // factory and memory usage customizer pointers. Setters called on the original afterwards do
    // not reach the copy.
    OgSettingsConcrete(const OgSettingsConcrete&) = default;
    OgSettingsConcrete& operator=(const OgSettingsConcrete&) = default;

    void SetElfOutput(bool flag) override;
    void SetElfLabelNames(bool flag) override { elfLabelNames = flag; }
    void SetSpaceDirective(const std::string& text) override { spaceDirective = text; }
    void SetObjectExtension(const std::string& text) override { objectExtension = text; }
    void SetAssemblerExtension(const std::string& text) override { assemblerExtension = text; }
    void SetVersionText(const std::string& text) override { versionText = text; }
    void SetModuleComment(const std::string& text) override { moduleComment = text; }
    void SetProcessorOption(uint32_t value) override;
    void SetVariant(uint32_t value) override { variant = value; }
    // A repeated name replaces the earlier value, and the map keeps the attributes sorted by name,
    // not in the order they were set.
    void SetRuntimeModelAttribute(const std::string& name, const std::string& value) override {
        runtimeModel[name] = value;
    }
    void ClearRuntimeModelAttributes() override { runtimeModel.clear(); }
    void SetTargetAttributeFlags(uint8_t a, uint8_t b, uint8_t c) override;
    void SetDebugKind(int32_t value) override { debugKind = value; }
    void SetTargetNumber(uint8_t number) override { targetNumber = number; }
    void SetRevisionHigh(uint8_t value) override { revision[0] = value; }
    void SetRevisionLow(uint8_t value) override { revision[1] = value; }
    void AddTitleLine(const std::string& text) override { titleLines.push_back(text); }
    void AddOptionLine(const std::string& name, const std::string& value) override;
    void SetFooter(const std::string& text) override { footer = text; }
    // The four setters differ only in the set they write; the constant indexes 0 to 3 are what
    // keeps SetAttributeFlag inside its array of four.
    void SetAttributeFlag0(uint16_t attribute) override { SetAttributeFlag(0, attribute); }
    void SetAttributeFlag1(uint16_t attribute) override { SetAttributeFlag(1, attribute); }
    void SetAttributeFlag2(uint16_t attribute) override { SetAttributeFlag(2, attribute); }
    void SetAttributeFlag3(uint16_t attribute) override { SetAttributeFlag(3, attribute); }
    void SetAttributeNameTable(uint16_t attribute, int table) override;
    void SetTypeBitA(uint16_t number) override { SetBit(typeBitsA, number); }
    void SetTypeBitB(uint16_t number) override { SetBit(typeBitsB, number); }
    void SetMemorySegmentType(uint16_t attribute, int32_t segmentType) override {
        memoryAttributeSegmentTypes[attribute] = segmentType;
    }
    void SetSymbolPrefix(uint8_t a, uint16_t value, uint8_t b) override;
    void SetPelixLevel(int level) override;
    void SetDirectiveWord(int index, const std::string& text) override;
    void SetModeDirectiveText(int mode, const std::string& text) override;
    // One way: no setter turns the table on again.
    void DisableStackUsageTable() override { stackUsageTable = 0; }
    // Appends without looking for the name, so duplicates stay, in call order.
    void AddPublicEqu(const std::string& name, int32_t value) override {
        publicEqus.emplace_back(name, value);
    }
    // Only the pointer is kept and this class does not delete it, so the factory must outlive each
    // settings object, copies included, through which it is used. The same holds for the
    // customizer below.
    void SetAssemblerFactory(OgAssemblerFactory* factory) override { assemblerFactory = factory; }
    void SetMemoryUsageCustomizer(MemoryUsageCustomizer* customizer) override {
        memoryUsageCustomizer = customizer;
    }
    // Also records that the byte order was given, since false alone looks the same as the default.
    void SetLittleEndian(bool flag) override;

    // The text of an assembler mode; fails an internal check for a mode the
    // target gave no text for.
    const std::string& ModeDirectiveText(int mode) const;

    uint8_t programModule = 1;
    std::vector<OgListFileRequest> compilerListFiles;
    uint8_t objectOutput = 1;
    uint8_t elfOutput = 0;
    uint8_t elfLabelNames = 0;
    std::string objectFileName;
    std::string moduleName;
    std::string defaultModuleName;
    // Set cumulatively by SetPelixLevel: a higher level implies the lower flags, so a test for "at
    // least level 2" needs only pelixLevel2.
    uint8_t pelixLevel1 = 0;
    uint8_t pelixLevel2 = 0;
    uint8_t pelixLevel3 = 0;
    OgAssemblerFactory* assemblerFactory = nullptr;
    uint8_t assemblerMode = 0;
    uint8_t debugInfo = 0;
    uint8_t debugRequested = 0;
    uint8_t includeTypes = 1;
    std::string objectExtension;
    std::string assemblerExtension;
    std::string spaceDirective;
    std::string commentPrefix = "//";
    std::string versionText;
    std::string moduleComment = "- not set -";
    uint32_t processorOption = 0;
    // Tells an option of 0 that was set from one never set; processorOption is 0 in both cases.
    uint8_t processorOptionSet = 0;
    uint8_t littleEndian = 0;
    uint8_t littleEndianSet = 0;
    uint32_t variant = 0;
    uint8_t targetAttributeFlags[3] = {0, 0, 0};
    uint8_t targetAttributeFlagsSet = 0;
    int32_t debugKind = -1;
    uint8_t targetNumber = 255;
    // High part first, then low; each stays 255 until its own setter runs.
    uint8_t revision[2] = {255, 255};
    uint8_t stackUsageTable = 1;
    std::vector<std::string> titleLines;
    // Parallel to optionValues: entry i of both belongs to the same option line. Add through
    // AddOptionLine so the lengths stay equal.
    std::vector<std::string> optionNames;
    std::vector<std::string> optionValues;
    std::string footer;
    std::bitset<256> attributeFlagSets[4];
    // Attribute to a mask with bit n set for table n, n from 0 to 3. An attribute without an entry
    // is in no table.
    std::map<uint16_t, uint8_t> attributeNameTables;
    // Only as long as the highest number set requires, so compare a number with size() before
    // indexing; beyond the end means not set. The same goes for typeBitsB.
    std::vector<bool> typeBitsA;
    std::vector<bool> typeBitsB;
    std::map<std::string, std::string> runtimeModel;
    uint8_t symbolPrefixA = 0;
    uint16_t symbolPrefixValue = 0;
    uint8_t symbolPrefixB = 0;
    uint8_t symbolPrefixSet = 0;
    // Indexed by OgDirective and filled by the constructor, so it holds OgDirective::Count words
    // from the start; SetDirectiveWord replaces entries and never adds any.
    std::vector<std::string> directiveWords;
    // Mode number to text; only the modes the target gave a text for.
    std::map<int, std::string> modeDirectiveTexts;
    std::vector<std::pair<std::string, int32_t>> publicEqus;
    MemoryUsageCustomizer* memoryUsageCustomizer = nullptr;
    // Holds only attributes given a segment type. Look them up with find, as operator[] would
    // insert 0, which is UNTYPED.
    std::map<uint16_t, int32_t> memoryAttributeSegmentTypes;

private:
    void SetAttributeFlag(int set, uint16_t attribute);
    static void SetBit(std::vector<bool>& bits, uint16_t number);
};

// The settings object handed out during setup.
class OgSetupAccessorConcrete : public OgSettingsConcrete {};
