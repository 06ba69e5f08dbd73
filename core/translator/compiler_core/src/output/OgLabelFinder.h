#pragma once
// Stand-in: the output driver's name lookup as the built-in assembler uses it;
// the output driver that implements it is not built yet.

#include <cstdint>
#include <string>

class OgAsmLabel;

class OgLabelFinder {
public:
    virtual ~OgLabelFinder() = default;
    // False when the name has no label, or its label is not defined yet. An
    // external label gives its number and offset 0; a defined one the number
    // of its segment part and its offset there. functionInfo is -1 for a label
    // that is no function of the module.
    virtual bool FindLabelInfo(const std::string& name, bool& external, int32_t& number,
                               int64_t& offset, int32_t& functionInfo) = 0;
    // The label of the name, marked used, or null.
    virtual OgAsmLabel* UseLabelByName(const std::string& name) = 0;
    // True when a segment part of that name exists; number receives its number.
    virtual bool FindSegment(const std::string& name, int32_t* number) = 0;
    virtual void DeclareSegment(const std::string& name) = 0;
};
