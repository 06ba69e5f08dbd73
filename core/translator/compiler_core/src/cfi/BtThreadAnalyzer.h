#pragma once
// The thread analyzer: follows a chain of code (a thread) from a start
// position, applying the transfer lists of the arcs it takes to the rules of
// the calling convention's entry row, and writes the rows at the addresses
// where the rules change. A depth-first exploration first records the row at
// every join point, so that the linear walk picks up the right row where a
// jump lands.

#include "cfi/BtCallingConvention.h"
#include "cfi/BtRowExporter.h"
#include "cfi/BtTransferList.h"
#include "cfi/BtValue.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

class EbkNode;
class EbkFrameDescriptor;

// A place of a thread: an object node of a graph in a frame (scope). The end
// position has no node.
struct BtPosition {
    const EbkNode* node = nullptr;
    const EbkFrameDescriptor* scope = nullptr;
    uint8_t flag = 0;

    bool IsEnd() const { return node == nullptr; }
    // Nodes equal and, for a node, scopes equal; the flag does not count.
    bool operator==(const BtPosition& other) const {
        return node == other.node && (!node || scope == other.scope);
    }
    bool operator!=(const BtPosition& other) const { return !(*this == other); }
};

// Orders positions by node and scope creation serials.
struct BtPositionLess {
    bool operator()(const BtPosition& a, const BtPosition& b) const;
};

// What a thread sees of the code: the linear order of positions with their
// sizes, join points, and the arcs of the flow with their transfer lists.
class BtPositions {
public:
    virtual ~BtPositions() = default;
    // The next position in code order (the end after the last), with the
    // byte size of `position` including what the step skipped.
    virtual BtPosition Next(const BtPosition& position, uint32_t* size) const = 0;
    uint32_t Size(const BtPosition& position) const {
        uint32_t size = 0;
        Next(position, &size);
        return size;
    }
    virtual bool IsJoinPoint(const BtPosition& position) const = 0;
    virtual uint32_t SuccessorCount(const BtPosition& position) const = 0;
    virtual BtPosition Successor(const BtPosition& position, uint32_t i) const = 0;
    virtual BtTransferList ArcTransfers(const BtPosition& position, uint32_t i) const = 0;
};

class BtThreadAnalyzer {
public:
    // The rules of one point of a thread: which location holds which of the
    // caller's values, and the state of every CFA.
    class Row {
    public:
        // The location holds the caller's value `content` plus `offset`; no
        // content: a value the analyzer cannot follow.
        struct Cell {
            const BtValue* content = nullptr;
            int32_t offset = 0;
            bool operator==(const Cell& o) const {
                return content == o.content && offset == o.offset;
            }
        };
        enum CfaFlags : uint8_t {
            kValid = 0x01,
            kThroughResource = 0x02,
            kPositive = 0x04,
            kExpression = 0x08,
            kUsed = 0x10,
        };
        struct Cfa {
            int32_t offset = 0;
            uint8_t flags = kValid | kPositive | kUsed;
            // Empty: the CFA's own resource.
            CfiNameRef base;
            bool operator==(const Cfa& o) const {
                return offset == o.offset && flags == o.flags && base.Equals(o.base);
            }
        };
        using Cells = std::map<const BtValue*, Cell, BtValue::PointerLess>;
        using Cfas = std::map<CfiNameRef, Cfa, BtTransferList::CfaLess>;

        Row(BtValueTable& values, const BtFrameDescription& description)
            : values_(&values), description_(&description) {}

        static Row FromConvention(const BtCallingConvention& convention, BtValueTable& values);

        void ApplyTransfers(const BtTransferList& list);
        // The rules that change when the list is applied; this row stays.
        void Step(const BtTransferList& list, BtRowBuilder& builder) const;
        // The rules of this row that differ from the previous one.
        void ExportChanges(const Row& previous, BtRowBuilder& builder) const;

        bool IsValid() const;
        // The rule offset; 0 for a CFA without state.
        int32_t GetCfaOffset(CfiNameRef cfa) const;
        bool IsCfaUsed(CfiNameRef cfa) const;
        const Cells& GetCells() const { return cells_; }
        const Cfas& GetCfas() const { return cfas_; }
        bool operator==(const Row& other) const;
        bool operator!=(const Row& other) const { return !(*this == other); }

    private:
        class Converter;
        Cfa& State(CfiNameRef cfa);
        int32_t DataAlignment(CfiNameRef cfa) const;
        static CfiNameRef RuleBase(CfiNameRef cfa, const Cfa& state);
        static int32_t RuleOffset(const Cfa& state) {
            return (state.flags & kPositive) ? state.offset : -state.offset;
        }
        void EmitMoved(const BtValue* content, int32_t k, const BtValue* destination,
                       BtRowBuilder& builder) const;
        void EmitCfaPlusOffsetChanges(std::map<CfiNameRef, bool, BtTransferList::CfaLess>& met,
                                      BtRowBuilder& builder) const;
        OgLocationExprRef MkExpression(const BtValue* cell) const;

        BtValueTable* values_;
        const BtFrameDescription* description_;
        Cells cells_;
        Cfas cfas_;
    };

    // Builds the entry row and explores every path from the start.
    BtThreadAnalyzer(const BtPositions& positions, const BtPosition& start,
                     const BtCallingConvention& convention, BtValueTable& values);
    // A picker analyzer: its convention is a private copy of the given one,
    // adjusted so that each stack CFA the thread leaves displaced at its end
    // starts displaced the other way.
    static std::unique_ptr<BtThreadAnalyzer> MakePicker(const BtPositions& positions,
                                                        const BtPosition& start,
                                                        const BtCallingConvention& convention,
                                                        BtValueTable& values);

    // Writes the rows from start up to stop; the last row into `out`.
    void Walk(const BtPosition& start, const BtPosition& stop, BtTableBuilder& builder,
              Row* out = nullptr) const;

    const BtCallingConvention& Convention() const { return *convention_; }
    const BtPosition& Start() const { return start_; }
    const Row& EntryRow() const { return entry_; }
    // The row recorded at a join point; none when no path reached it.
    const Row* JoinRow(const BtPosition& position) const;

private:
    void Explore();
    // The successor index of `from` whose target is `to`.
    bool FindArc(const BtPosition& from, const BtPosition& to, uint32_t& index) const;

    const BtPositions& positions_;
    BtPosition start_;
    const BtCallingConvention* convention_;
    std::unique_ptr<BtCallingConvention> ownConvention_;
    BtValueTable& values_;
    Row entry_;
    // The distinct rows the exploration met, and at each join point the
    // number of its row: a routine of many labels has few distinct rows.
    std::deque<Row> rows_;
    std::map<BtPosition, uint32_t, BtPositionLess> joins_;
};
