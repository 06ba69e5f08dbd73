#pragma once
// The receiver of the module being written, as the assembler's items use it
// when they write what is not code: runtime-model attributes, and the
// functions, calls and frame sizes that FUNCTION, FUNCALL, ARGFRAME and
// LOCFRAME describe. The output driver implements it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class OgFrameKind;
class OgSegmentPart;

class OgModuleReceiver {
public:
    // A frame object with the size it is given.
    using Frames = std::vector<std::pair<OgFrameKind*, uint32_t>>;

    // Where a function name stands in the module.
    enum class Place { Unknown, Defined, External };

    virtual ~OgModuleReceiver() = default;
    virtual bool HasRuntimeModelAttribute(const std::string& key) = 0;
    virtual std::string GetRuntimeModelAttribute(const std::string& key) = 0;
    virtual void SetRuntimeModelAttribute(const std::string& key, const std::string& value) = 0;

    // The place of the name; for a defined one its segment part and offset.
    virtual Place FindFunction(const std::string& name, OgSegmentPart*& part,
                               uint32_t& offset) = 0;
    // Declares the function with its attribute word.
    virtual void DeclareFunction(const std::string& name, uint32_t attributes) = 0;
    // The stack frame (or static frame) object of the segment of that name,
    // which collects frame sizes; null when there is no such segment.
    virtual OgFrameKind* CreateFrame(bool isStatic, const std::string& segment) = 0;

    // What the segment part receives: whether it holds a function already,
    // a function entry at an offset, a call entry (a null callee for a call
    // through a pointer) at the part's item of that index.
    virtual bool HoldsFunction(OgSegmentPart* part) = 0;
    virtual void FunctionEntry(OgSegmentPart* part, const std::string& name,
                               const Frames& arguments, const Frames& locals,
                               uint32_t offset) = 0;
    virtual void CallEntry(OgSegmentPart* part, uint32_t itemIndex, const std::string& caller,
                           const Frames& locals, const std::string* callee,
                           const Frames& arguments) = 0;
};
