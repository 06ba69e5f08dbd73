#pragma once
// The assembler's CFI output: every CFI directive error is reported through
// it as As070 at the range of the directive being read; it keeps the row
// callback a data-block directive leaves for its line, and hands finished
// blocks to the output segment part they lie in.

#include "cfi/ACfiBlocks.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ApCfiOutputBuilder : public ACfiOutput {
public:
    using ACfiErrorStream::Error;
    void Error(const char* text) override;
    // The range of the directive being read; later errors are reported
    // there. Forgets a pending row callback.
    void SetPosition(const DiSourceRange& range) {
        range_ = range;
        pending_ = {nullptr, nullptr};
    }
    void SetRowCallback(RowCallback callback, void* context) override {
        pending_ = {callback, context};
    }
    // The pending callback, cleared; none once any CFI error was reported.
    std::pair<RowCallback, void*> TakeRowCallback();
    void AttachCfi(const OgCallFrameInfo& info, uint32_t first, OgSegmentPart* part) override;
    void AttachPickerCfi(const OgCallFrameInfo& info, uint32_t first, OgSegmentPart* part) override;
    void AttachConditionalCfi(const OgCallFrameInfo& info, uint32_t first, OgSegmentPart* part,
                              const std::vector<std::string>& labels) override;
    void UseCurrentPosition() override;
    bool FindLocalLabel(const std::string& name, int32_t& segment, uint32_t& offset) override;
    // The object-format type of the segment of that name in this run.
    bool FindSegmentType(const std::string& name, uint16_t& type) const;
    uint32_t ErrorCount() const { return errors_; }
    // The range of the line whose object code is being produced.
    void SetLineRange(const DiSourceRange& range) { lineRange_ = range; }

    // Sees every block handed over (tests): its kind ("plain", "picker" or
    // "conditional"), the information, the first offset and the labels.
    using Observer = std::function<void(const char* kind, const OgCallFrameInfo& info,
                                        uint32_t first, const std::vector<std::string>& labels)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    static ApCfiOutputBuilder& Instance();

private:
    uint32_t errors_ = 0;
    DiSourceRange range_;
    DiSourceRange lineRange_;
    std::pair<RowCallback, void*> pending_{nullptr, nullptr};
    Observer observer_;
};
