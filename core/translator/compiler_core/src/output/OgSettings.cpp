/*
 * Implements the setters of the settings object that do more than store one value, and the default
 * memory usage units. Each setter writes straight into public fields, often with a companion flag
 * that tells a given value from a default. Checked setters report a bad number through GeCheck;
 * two of them test the range again before they touch the container.
 */
#include "output/OgSettings.h"

#include "output/OgSegmentPart.h"
#include "util/GeCheck.h"

// The count passes through unchanged because the default unit is the byte: 12 stays 12 and goes
// with "bytes". An override that scales it needs matching unit names.
uint32_t OgSetupAccessor::MemoryUsageCustomizer::ConvertCount(int32_t, uint32_t count) const {
    return count;
}

std::string OgSetupAccessor::MemoryUsageCustomizer::UnitSingular(int32_t) const {
    return "byte";
}

std::string OgSetupAccessor::MemoryUsageCustomizer::UnitPlural(int32_t) const {
    return "bytes";
}

std::string OgSetupAccessor::MemoryUsageCustomizer::MemoryName(int32_t segmentType) const {
    return OgSegmentConstants::AsmName(segmentType);
}

// The words are stored by position, so their order must match the OgDirective enumeration: "RSEG"
// is fifth and OgDirective::RSEG is 4.
OgSettingsConcrete::OgSettingsConcrete()
    : directiveWords{"NAME",     "MODULE", "END",     "ENDMOD",   "RSEG",    "ASEGN",
                     "COMMON",   "ORG",    "RTMODEL", "EXTERN",   "PUBLIC",  "PUBWEAK",
                     "MULTWEAK", "SYMBOL", "BLOCK",   "FUNCTION", "FUNCALL", "ARGFRAME",
                     "LOCFRAME", "EQU",    "CFI",     "ERROR"} {}

// Turning ELF output on also turns ELF label names on, but turning it off leaves them as they are.
// A SetElfLabelNames(false) must therefore come after this call to last.
void OgSettingsConcrete::SetElfOutput(bool flag) {
    elfOutput = flag;
    if (flag)
        elfLabelNames = 1;
}

void OgSettingsConcrete::SetProcessorOption(uint32_t value) {
    processorOption = value;
    processorOptionSet = 1;
}

void OgSettingsConcrete::SetTargetAttributeFlags(uint8_t a, uint8_t b, uint8_t c) {
    targetAttributeFlags[0] = a;
    targetAttributeFlags[1] = b;
    targetAttributeFlags[2] = c;
    targetAttributeFlagsSet = 1;
}

void OgSettingsConcrete::AddOptionLine(const std::string& name, const std::string& value) {
    optionNames.push_back(name);
    optionValues.push_back(value);
}

void OgSettingsConcrete::SetAttributeFlag(int set, uint16_t attribute) {
    GeCheck(attribute < 256, "OgSettings - memory attribute %u out of range", attribute);
    // Keeps bitset::set, which throws for a position of 256 or more, from being reached should
    // GeCheck return.
    if (attribute < 256)
        attributeFlagSets[set].set(attribute);
}

void OgSettingsConcrete::SetAttributeNameTable(uint16_t attribute, int table) {
    GeCheck(table >= 0 && table < 4, "OgSettings - attribute name table %d out of range", table);
    // Tables accumulate as bits, so one attribute can be in several: tables 0 and 2 give 1 | 4 =
    // 5.
    attributeNameTables[attribute] |= static_cast<uint8_t>(1u << (table & 3));
}

void OgSettingsConcrete::SetBit(std::vector<bool>& bits, uint16_t number) {
    // Grows only when needed: number 9 on an empty vector gives ten bits, the first nine false. A
    // smaller number later keeps the length.
    if (bits.size() < size_t(number) + 1)
        bits.resize(size_t(number) + 1, false);
    bits[number] = true;
}

void OgSettingsConcrete::SetSymbolPrefix(uint8_t a, uint16_t value, uint8_t b) {
    symbolPrefixA = a;
    symbolPrefixValue = value;
    symbolPrefixB = b;
    symbolPrefixSet = 1;
}

// Levels are cumulative through the fallthroughs: level 2 sets the flags for 2 and 1. Nothing is
// cleared, so level 0 after level 3 leaves all three set.
void OgSettingsConcrete::SetPelixLevel(int level) {
    switch (level) {
    case 3:
        pelixLevel3 = 1;
        [[fallthrough]];
    case 2:
        pelixLevel2 = 1;
        [[fallthrough]];
    case 1:
        pelixLevel1 = 1;
        [[fallthrough]];
    case 0:
        break;
    default:
        GeCheck(false, "Unexpected PELIX version");
    }
}

void OgSettingsConcrete::SetDirectiveWord(int index, const std::string& text) {
    GeCheck(index >= 0 && index < OgDirective::Count, "OgSettings - directive word %d", index);
    if (index >= 0 && index < OgDirective::Count)
        directiveWords[static_cast<size_t>(index)] = text;
}

void OgSettingsConcrete::SetModeDirectiveText(int mode, const std::string& text) {
    modeDirectiveTexts[mode] = text;
}

const std::string& OgSettingsConcrete::ModeDirectiveText(int mode) const {
    auto it = modeDirectiveTexts.find(mode);
    if (it == modeDirectiveTexts.end()) {
        GeCheck(false, "OgSettings - no directive text for assembler mode %d", mode);
        // Static, so that the returned reference outlives the call.
        static const std::string none;
        return none;
    }
    return it->second;
}

void OgSettingsConcrete::SetLittleEndian(bool flag) {
    littleEndian = flag;
    littleEndianSet = 1;
}
