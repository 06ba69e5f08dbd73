#pragma once
// Stand-in: the segment handler records the segments that the directives open
// and numbers their parts; the placement of a text's own segments and their
// writers are not built yet (with the compiler's output, the built-in handler
// below takes segment names from the output driver).

#include "parser/DiSourcePosition.h"

#include <memory>
#include <string>
#include <vector>

class AcAsmListItem;
class AeExpression;
class OgLabelFinder;

class AcSegmentHandler {
public:
    struct Segment {
        std::string name; // empty for an unnamed absolute segment
        int type = 0;
        int placement = 0;
        bool root = true;
        int kind = 0; // 0 absolute, 1 relocatable, 2 common
        std::shared_ptr<AeExpression> start;     // may be null
        std::shared_ptr<AeExpression> alignment; // may be null
        bool holdsFunction = false;               // a FUNCTION line was read in the part
    };

    AcSegmentHandler();
    virtual ~AcSegmentHandler();

    // Each returns the new segment part's number.
    int OpenAbsolute(const AeExpression* start, const DiSourceRange& range);
    int OpenNamed(const std::string& name, const AeExpression* start, int type, int placement,
                  bool root, const AeExpression* alignment, int kind, const DiSourceRange& range);
    // Re-opens the current absolute part at a new start (ORG).
    void ReopenAbsolute(const AeExpression& start);

    int CurrentPart() const { return current_; }
    // 0 absolute, 1 and 2 relocatable; -1 for no part.
    int PartKind(int part) const;
    const Segment* PartSegment(int part) const;
    AeExpression* StartExpression(int part) const;
    void MarkWeak(int part);
    // Whether a FUNCTION line was read in the part; marks it so.
    bool HoldsFunction(int part) const;
    void MarkFunction(int part);
    // Whether the part requires weak definitions (nothing marks one yet).
    bool RequiresWeak(int) const { return false; }
    void ItemAdded(AcAsmListItem*) {}
    void SetReceiver(void* receiver) { receiver_ = receiver; }
    // Forgets the parts of the previous call.
    void Reset();

    // Module bookkeeping: the parts are the same in every module.
    virtual void CreateModule(int) {}
    virtual void SelectModule(int) {}
    // Lays out the module's segments; the measure of the layout.
    virtual int64_t Layout(bool, bool) { return 0; }
    virtual void EndRound() {}
    // The number of a segment given by name, -1 when there is none.
    virtual int32_t LookupName(const std::string& name);
    // The name of a part's segment.
    virtual std::string SegmentName(int part) const;
    // The index under which the object code names a segment.
    virtual int32_t TranslateIndex(int32_t segment) const { return segment; }
    // The expression that segment offsets are relative to, or none.
    virtual AeExpression* BaseExpression(int32_t) const { return nullptr; }

private:
    std::vector<Segment> parts_;
    int current_ = -1;
    void* receiver_ = nullptr;
};

// The segment handler of the compiler's assembler runs: segment names are
// those of the compiler's output.
class AcSegmentHandlerBuiltin : public AcSegmentHandler {
public:
    void SetLabelInterface(OgLabelFinder* labels) { labels_ = labels; }
    OgLabelFinder* LabelInterface() const { return labels_; }
    int32_t LookupName(const std::string& name) override;

private:
    OgLabelFinder* labels_ = nullptr;
};
