/*
 * Tracks where the caller's values are held along a thread of code positions and emits backtrace
 * rows for it. A row maps each location to the caller value it holds, the inverse of the rules
 * handed to a builder, and keeps an offset and flags for each CFA. Construction turns the calling
 * convention into the entry row and explores the paths from the start, recording one row for each
 * join point reached. A walk then follows the positions in layout order, takes the recorded row at
 * join points and applies arc transfers elsewhere. For each arc, the changes must be emitted
 * before the transfers are applied, because they are worked out from the old row.
 */
#include "cfi/BtThreadAnalyzer.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkNode.h"
#include "util/GeCheck.h"

#include <deque>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

bool BtPositionLess::operator()(const BtPosition& a, const BtPosition& b) const {
    // Serials are widened and shifted by one so that a position without a node gets 0 and sorts
    // first; the largest 32-bit serial cannot wrap. Scopes are compared only when both positions
    // share a real node.
    uint64_t na = a.node ? uint64_t(a.node->serial) + 1 : 0;
    uint64_t nb = b.node ? uint64_t(b.node->serial) + 1 : 0;
    if (na != nb)
        return na < nb;
    return a.node && EbkFrameDescriptorLess()(a.scope, b.scope);
}

namespace {

void Internal(const std::string& text) {
    MsConsole::Instance().ReportInternalError("BtThreadAnalyzer", text);
}

// Accepts a location or a location plus offset, the two forms for which GetCell is used here.
// Null, void, CFA-based and expression values are not cell-like.
bool IsCellLike(const BtValue* v) {
    return v && (v->IsCell() || v->IsCellPlusOffset());
}

} // namespace

// --- Filling a row from a calling convention ----------------------------------------

class BtThreadAnalyzer::Row::Converter : public BtCallingConventionBuilder {
public:
    // Inverts the rules replayed into it: a rule saying that the caller's X is in cell C becomes
    // an entry under C whose content is X.
    explicit Converter(Row& row) : row_(row) {}

    void SetValid(bool valid) override {
        GeCheck(valid, "BtThreadAnalyzer:Row::Converter - SetValid false");
    }
    void SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override {
        Cfa& state = row_.State(cfa);
        if (row_.DataAlignment(cfa) > 0)
            state.flags |= kPositive;
        else
            state.flags &= uint8_t(~kPositive);
        // A CFA computed from its own base needs only a signed offset in its state. Base plus 16
        // is stored as 16 with positive alignment and as -16 otherwise.
        if (resource.Equals(RuleBase(cfa, state))) {
            state.offset = (state.flags & kPositive) ? offset : -offset;
        } else {
            // If the CFA is R plus 16, then R holds the CFA minus 16, and that is what the entry
            // for R records. The flag says that the CFA is now found through a resource and no
            // longer through its base.
            row_.cells_[row_.values_->MakeResourceCell(resource)] =
                Cell{row_.values_->MakeCfaPlusOffset(cfa, -offset), 0};
            state.flags |= kThroughResource;
        }
    }
    void SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef&) override {
        row_.State(cfa).flags |= kExpression;
    }
    void SetUndefined(CfiNameRef resource) override {
        // With no entry, later moves out of this resource carry no caller value and emit nothing.
        row_.cells_.erase(row_.values_->MakeResourceCell(resource));
    }
    void SetValue(CfiNameRef resource, const BtValue* value) override {
        if (value && value->IsCell()) {
            row_.cells_[value] = Cell{row_.values_->MakeResourceCell(resource), 0};
        } else if (value && value->IsCellPlusOffset()) {
            // If the caller's X equals C plus 8, then C holds X minus 8, hence the negated offset.
            row_.cells_[value->inner] =
                Cell{row_.values_->MakeCellPlusOffset(resource, -value->offset), 0};
        } else {
            // An entry with empty content marks a rule too complex to follow, such as an
            // expression. It differs from having no entry: a transfer that tries to move it is
            // reported.
            row_.cells_[row_.values_->MakeResourceCell(resource)] = Cell{};
        }
    }
    void SetConcat(CfiNameRef resource) override {
        row_.cells_[row_.values_->MakeResourceCell(resource)] = Cell{};
    }
    void SetUsed(CfiNameRef cfa) override { row_.State(cfa); }
    void SetNotused(CfiNameRef cfa) override { row_.State(cfa).flags &= uint8_t(~kUsed); }
    void SetCfaOffset(CfiNameRef cfa, int32_t offset) override { row_.State(cfa).offset = offset; }
    void SetCfaBase(CfiNameRef cfa, CfiNameRef resource) override {
        row_.State(cfa).base = resource;
    }

private:
    Row& row_;
};

// --- Rows -------------------------------------------------------------------------

BtThreadAnalyzer::Row BtThreadAnalyzer::Row::FromConvention(const BtCallingConvention& convention,
                                                            BtValueTable& values) {
    Row row(values, convention.GetDescription());
    Converter converter(row);
    convention.Replay(converter);
    return row;
}

BtThreadAnalyzer::Row::Cfa& BtThreadAnalyzer::Row::State(CfiNameRef cfa) {
    // The first mention of a CFA creates its state with default values; later mentions return the
    // same state unchanged.
    return cfas_.try_emplace(cfa).first->second;
}

int32_t BtThreadAnalyzer::Row::DataAlignment(CfiNameRef cfa) const {
    // An alignment given for this CFA takes precedence over the general one of the description.
    auto found = description_->cfaDataAlignments.find(cfa);
    return found != description_->cfaDataAlignments.end() ? found->second
                                                          : description_->dataAlignment;
}

CfiNameRef BtThreadAnalyzer::Row::RuleBase(CfiNameRef cfa, const Cfa& state) {
    return state.base.IsEmpty() ? cfa.GetCfaResource() : state.base;
}

bool BtThreadAnalyzer::Row::IsValid() const {
    // One CFA without the valid flag makes the whole row invalid; a row with no CFA state counts
    // as valid.
    for (const auto& [cfa, state] : cfas_)
        if (!(state.flags & kValid))
            return false;
    return true;
}

int32_t BtThreadAnalyzer::Row::GetCfaOffset(CfiNameRef cfa) const {
    auto found = cfas_.find(cfa);
    return found == cfas_.end() ? 0 : RuleOffset(found->second);
}

bool BtThreadAnalyzer::Row::IsCfaUsed(CfiNameRef cfa) const {
    auto found = cfas_.find(cfa);
    return found != cfas_.end() && (found->second.flags & kUsed);
}

bool BtThreadAnalyzer::Row::operator==(const Row& other) const {
    // Equal sizes are checked first because the loops below advance both iterators but test only
    // one for the end.
    if (cells_.size() != other.cells_.size() || cfas_.size() != other.cfas_.size())
        return false;
    // Keys are compared by pointer, so two rows can be equal only if their cells come from the
    // same value table.
    for (auto a = cells_.begin(), b = other.cells_.begin(); a != cells_.end(); ++a, ++b)
        if (a->first != b->first || !(a->second == b->second))
            return false;
    for (auto a = cfas_.begin(), b = other.cfas_.begin(); a != cfas_.end(); ++a, ++b)
        if (!a->first.CfaEquals(b->first) || !(a->second == b->second))
            return false;
    return true;
}

void BtThreadAnalyzer::Row::ApplyTransfers(const BtTransferList& list) {
    if (list.IsEmpty())
        return;
    // The transfers of a list act at the same time, so every source is read from the old cells and
    // the changes are only collected here. For a swap of R1 and R2, both old contents are gathered
    // before either entry is touched.
    std::vector<const BtValue*> erase;
    std::vector<std::tuple<const BtValue*, const BtValue*, int32_t>> pending;
    bool lostCfa = false;
    for (uint32_t i = 0; i < list.GetTransferCount(); ++i) {
        const auto& [source, destination] = list.GetTransfer(i);
        if (IsCellLike(source)) {
            const BtValue* cell = source->GetCell();
            int32_t k = source->IsCellPlusOffset() ? source->offset : 0;
            if (cell == destination) {
                for (const auto& [key, entry] : cells_)
                    if (IsCellLike(entry.content) && entry.content->GetCell() == destination) {
                        pending.emplace_back(key, entry.content, entry.offset + k);
                        erase.push_back(key);
                    }
            }
            auto found = cells_.find(cell);
            if (found != cells_.end()) {
                if (!found->second.content)
                    Internal("Transfer attempts to move cell with complex rule - concat or "
                             "expression");
                int32_t m = found->second.offset;
                // Offsets add up: a cell holding X plus 4, moved with an added 8, leaves X plus 12
                // in the destination.
                if (source->IsCellPlusOffset()) {
                    if (!IsCellLike(found->second.content))
                        Internal("Transfer attempts to add offset to illegal value");
                    m += k;
                }
                pending.emplace_back(destination, found->second.content, m);
                erase.push_back(cell);
            }
        } else if (source->IsVoid()) {
            // A void source means the destination no longer holds a known value. The CFA flags are
            // then recomputed even if that cell held no CFA.
            erase.push_back(destination);
            lostCfa = true;
        } else {
            // Other sources, such as a CFA plus offset, are themselves the new content of the
            // destination.
            pending.emplace_back(destination, source, 0);
            if (source->IsCfaPlusOffset())
                State(source->base).flags |= kThroughResource;
        }
    }
    // Erasing has to come before writing: in a swap the same cell is both a source to clear and a
    // destination to fill, and the other order would delete the new entry.
    for (const BtValue* key : erase)
        cells_.erase(key);
    for (const auto& [key, content, offset] : pending) {
        Cell& entry = cells_[key];
        // Overwriting a location that held a CFA may remove the last resource through which that
        // CFA was found.
        if (entry.content && entry.content->IsCfaPlusOffset())
            lostCfa = true;
        entry = Cell{content, offset};
    }
    for (auto& [cfa, state] : cfas_) {
        state.offset += list.GetOffset(cfa);
        bool flag = false;
        // The validity changes only for a CFA on which the list states a flag; the others keep
        // what they had.
        if (list.GetFlag(cfa, flag)) {
            if (flag)
                state.flags |= kValid;
            else
                state.flags &= uint8_t(~kValid);
        }
        if (lostCfa)
            state.flags &= uint8_t(~kThroughResource);
    }
    // The flags cleared above are rebuilt from the entries that remain. Only resource cells count,
    // since a CFA rule names a resource and cannot name a frame cell.
    if (lostCfa)
        for (const auto& [key, entry] : cells_)
            if (key->IsResourceCell() && entry.content && entry.content->IsCfaPlusOffset())
                State(entry.content->base).flags |= kThroughResource;
}

// Builds an expression that reads the current value of a location: a register itself, or a load
// from the frame address plus the cell's offset. Other kinds are reported and give an empty
// expression.
OgLocationExprRef BtThreadAnalyzer::Row::MkExpression(const BtValue* cell) const {
    if (cell->IsResourceCell())
        return OgLocationExprRef::MakeRegister(cell->name);
    if (cell->IsFrameCell()) {
        OgLocationExprRef address = OgLocationExpr::MakeBinaryOp(
            OgLocationExpr::kAdd, OgLocationExprRef::MakeFrameAddress(cell->base),
            OgLocationExprRef::MakeLiteral(cell->offset));
        return OgLocationExpr::MakeLoad(address, uint8_t((cell->size + 7) / 8),
                                        cell->base.GetCfaSegmentKind());
    }
    Internal("BtThreadAnalyzer MkExpression: Unexpected cell kind");
    return OgLocationExprRef();
}

// Emits the rule for the resource whose caller value now sits in the destination. The destination
// holds that value plus k, so the rule has to subtract k. Contents that do not lead to a resource
// emit nothing.
void BtThreadAnalyzer::Row::EmitMoved(const BtValue* content, int32_t k, const BtValue* destination,
                                      BtRowBuilder& builder) const {
    if (!content)
        return;
    CfiNameRef resource;
    if (content->IsResourceCell()) {
        resource = content->name;
    } else if (content->IsCellPlusOffset() && content->inner && content->inner->IsResourceCell()) {
        resource = content->inner->name;
        // Content X plus 4 with k of 8 means the destination holds X plus 12, so the rule for X is
        // the destination minus 12.
        k += content->offset;
    } else {
        return;
    }
    if (k == 0)
        builder.SetValue(resource, destination);
    else if (destination->IsResourceCell())
        builder.SetValue(resource, values_->MakeCellPlusOffset(destination->name, -k));
    else
        builder.SetValue(resource, values_->MakeExpression(OgLocationExpr::MakeBinaryOp(
                                       OgLocationExpr::kSub, MkExpression(destination),
                                       OgLocationExprRef::MakeLiteral(k))));
}

namespace {
bool IsFollowedCfa(CfiNameRef cfa) {
    return cfa.IsStackFrame() || cfa.IsBaseAddress();
}
} // namespace

// Emits CFA rules after a resource holding a CFA has been written or lost. The map names the CFAs
// already dealt with, so the caller's earlier rules are not repeated, and it grows as this method
// handles more.
void BtThreadAnalyzer::Row::EmitCfaPlusOffsetChanges(
    std::map<CfiNameRef, bool, BtTransferList::CfaLess>& met, BtRowBuilder& builder) const {
    for (const auto& [key, entry] : cells_) {
        if (!key->IsResourceCell() || !entry.content || !entry.content->IsCfaPlusOffset())
            continue;
        CfiNameRef cfa = entry.content->base;
        // If several resources hold the same CFA, the first in cell order supplies the rule and
        // the others are skipped.
        if (!met.emplace(cfa, true).second)
            continue;
        // The sign is turned back: R holding the CFA minus 16 gives a CFA of R plus 16.
        if (IsCfaUsed(cfa))
            builder.SetCfa(cfa, key->name, -entry.content->offset);
    }
    // CFAs that no resource holds any more fall back to the rule on their base.
    for (const auto& [cfa, state] : cfas_) {
        if (!IsFollowedCfa(cfa) || (state.flags & (kThroughResource | kExpression)) ||
            !(state.flags & kUsed) || met.count(cfa))
            continue;
        builder.SetCfa(cfa, RuleBase(cfa, state), RuleOffset(state));
    }
}

// Emits what a transfer list changes without altering this row. Moved values are looked up in the
// old cells, while CFA offsets and validity come from a copy with the list applied. The caller
// applies the list to its own row afterwards.
void BtThreadAnalyzer::Row::Step(const BtTransferList& list, BtRowBuilder& builder) const {
    Row copy = *this;
    copy.ApplyTransfers(list);
    bool cfaMoved = false;
    for (uint32_t i = 0; i < list.GetTransferCount(); ++i) {
        const auto& [source, destination] = list.GetTransfer(i);
        if (IsCellLike(source)) {
            int32_t k = source->IsCellPlusOffset() ? source->offset : 0;
            // A location that holds none of the caller's values moves none.
            auto found = cells_.find(source->GetCell());
            if (found != cells_.end())
                EmitMoved(found->second.content, k + found->second.offset, destination, builder);
        }
        if (!cfaMoved) {
            auto at = cells_.find(destination);
            // CFA rules through resources need another look only if a transfer writes a CFA plus
            // offset or lands on a cell that held one.
            cfaMoved = source->IsCfaPlusOffset() || (at != cells_.end() && at->second.content &&
                                                     at->second.content->IsCfaPlusOffset());
        }
    }
    std::map<CfiNameRef, bool, BtTransferList::CfaLess> met;
    for (const auto& [cfa, state] : copy.cfas_) {
        if (!IsFollowedCfa(cfa) || (state.flags & (kThroughResource | kExpression)) ||
            list.GetOffset(cfa) == 0)
            continue;
        // The CFA is entered even when it is unused, so that the later pass treats it as done.
        met.emplace(cfa, true);
        if (state.flags & kUsed)
            builder.SetCfa(cfa, RuleBase(cfa, state), RuleOffset(state));
    }
    // Validity is a property of the whole row: a flag changed on one CFA emits nothing while
    // another CFA keeps the row invalid.
    if (!list.GetImpl().flags.empty() && copy.IsValid() != IsValid())
        builder.SetValid(copy.IsValid());
    if (cfaMoved)
        copy.EmitCfaPlusOffsetChanges(met, builder);
}

// Emits the difference between two complete rows, which is needed at join points, where no single
// transfer list leads from one to the other.
void BtThreadAnalyzer::Row::ExportChanges(const Row& previous, BtRowBuilder& builder) const {
    bool cfaMoved = false;
    // Frame cells based on an unused CFA are left out, because a rule naming one would rest on an
    // address that has no rule.
    auto unusedFrameCell = [&](const BtValue* v) {
        return v && v->IsFrameCell() && !IsCfaUsed(v->base);
    };
    for (const auto& [key, entry] : cells_) {
        auto found = previous.cells_.find(key);
        if (found != previous.cells_.end() && found->second == entry)
            continue;
        if (IsCellLike(entry.content)) {
            if (!unusedFrameCell(entry.content->GetCell()) && !unusedFrameCell(key))
                EmitMoved(entry.content, entry.offset, key, builder);
        } else if (entry.content && entry.content->IsCfaPlusOffset()) {
            cfaMoved = true;
        }
    }
    // A CFA-holding cell that is gone from this row shows up only when the previous row is
    // searched.
    for (const auto& [key, entry] : previous.cells_)
        if (!cells_.count(key) && entry.content && entry.content->IsCfaPlusOffset())
            cfaMoved = true;
    if (IsValid() != previous.IsValid())
        builder.SetValid(IsValid());
    std::map<CfiNameRef, bool, BtTransferList::CfaLess> met;
    for (const auto& [cfa, state] : cfas_) {
        if (state.flags & (kThroughResource | kExpression))
            continue;
        met.emplace(cfa, true);
        auto before = previous.cfas_.find(cfa);
        // A rule on the base is emitted again if the CFA is new, was found through a resource
        // before, or has another offset.
        bool changed = before == previous.cfas_.end() ||
                       (before->second.flags & kThroughResource) ||
                       before->second.offset != state.offset;
        if (changed && (state.flags & kUsed))
            builder.SetCfa(cfa, RuleBase(cfa, state), RuleOffset(state));
    }
    if (cfaMoved)
        EmitCfaPlusOffsetChanges(met, builder);
}

// --- The analyzer ----------------------------------------------------------------

BtThreadAnalyzer::BtThreadAnalyzer(const BtPositions& positions, const BtPosition& start,
                                   const BtCallingConvention& convention, BtValueTable& values)
    : positions_(positions), start_(start), convention_(&convention), values_(values),
      entry_(Row::FromConvention(convention, values)) {
    // Exploring here means that the const methods find the join rows complete.
    Explore();
}

// Builds an analyzer whose entry row is shifted by the displacement found at the end of the
// thread. A first analyzer walks the thread with its output discarded, just to obtain the last
// row; the second is built on the adjusted convention.
std::unique_ptr<BtThreadAnalyzer>
BtThreadAnalyzer::MakePicker(const BtPositions& positions, const BtPosition& start,
                             const BtCallingConvention& convention, BtValueTable& values) {
    Row last(values, convention.GetDescription());
    {
        BtThreadAnalyzer probe(positions, start, convention, values);
        BtNullTableBuilder null;
        probe.Walk(start, BtPosition(), null, &last);
    }
    auto adjusted = std::make_unique<BtCallingConvention>(convention.GetDescription());
    convention.Replay(*adjusted);
    Row entry = Row::FromConvention(convention, values);
    const CfiNameTableRef& names = convention.GetNames();
    for (uint32_t i = 0; i < names.GetCfaCount(); ++i) {
        CfiNameRef cfa = names.GetCfa(i);
        if (!cfa.IsStackFrame() || !last.IsCfaUsed(cfa))
            continue;
        // A stack frame displaced by 32 at the end gets the entry rule resource plus -32. CFAs
        // that already have a non-zero offset on entry are left alone.
        int32_t displaced = last.GetCfaOffset(cfa);
        if (entry.GetCfaOffset(cfa) == 0 && displaced != 0)
            adjusted->SetCfa(cfa, cfa.GetCfaResource(), -displaced);
    }
    auto picker = std::make_unique<BtThreadAnalyzer>(positions, start, *adjusted, values);
    // The picker keeps a pointer to the adjusted convention, so it also takes ownership. Moving
    // the owner does not move the convention itself.
    picker->ownConvention_ = std::move(adjusted);
    return picker;
}

// Returns null for a position that is no join point or that no explored path reached.
const BtThreadAnalyzer::Row* BtThreadAnalyzer::JoinRow(const BtPosition& position) const {
    auto found = joins_.find(position);
    return found == joins_.end() ? nullptr : &rows_[found->second];
}

namespace {

// The rows an exploration meets, each kept once and known by its number:
// pending arcs and visited positions hold the number, not a copy.
class RowTable {
public:
    using Row = BtThreadAnalyzer::Row;

    // The digest only narrows the search; the full comparison decides, so colliding rows get
    // separate numbers. Rows are only appended, so a number stays valid once given.
    uint32_t Intern(Row row) {
        std::vector<uint32_t>& same = byDigest_[Digest(row)];
        for (uint32_t i : same)
            if (rows_[i] == row)
                return i;
        same.push_back(static_cast<uint32_t>(rows_.size()));
        rows_.push_back(std::move(row));
        return same.back();
    }
    const Row& operator[](uint32_t i) const { return rows_[i]; }
    std::deque<Row> Take() { return std::move(rows_); }

private:
    // From the rules' contents, never from addresses.
    static uint64_t Digest(const Row& row) {
        uint64_t h = row.GetCells().size() * 0x9E3779B97F4A7C15ull ^ row.GetCfas().size();
        auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
        for (const auto& [key, cell] : row.GetCells()) {
            // The base and inner cell of a value are not mixed in, so rows that differ only there
            // share a digest and are told apart by comparison.
            mix(uint64_t(uint32_t(key->kind)) << 32 | uint32_t(key->offset));
            mix(uint64_t(key->name.GetIndex()) << 32 | key->number);
            mix(uint64_t(uint32_t(cell.offset)) << 32 |
                (cell.content ? uint32_t(cell.content->kind) : 0u));
            if (cell.content)
                mix(uint64_t(uint32_t(cell.content->offset)) << 32 | cell.content->name.GetIndex());
        }
        for (const auto& [cfa, state] : row.GetCfas())
            mix(uint64_t(cfa.GetIndex()) << 40 | uint64_t(state.flags) << 32 |
                uint32_t(state.offset));
        return h;
    }

    std::deque<Row> rows_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> byDigest_;
};

// A position with the number of the row it was reached with.
struct Visit {
    uint32_t node;
    uint32_t scope;
    uint32_t row;
    bool operator==(const Visit& o) const {
        return node == o.node && scope == o.scope && row == o.row;
    }
};
struct VisitHash {
    size_t operator()(const Visit& v) const {
        return size_t((uint64_t(v.node) << 32 | v.scope) * 0x9E3779B97F4A7C15ull ^
                      v.row * 0xC2B2AE3D27D4EB4Full);
    }
};

Visit VisitOf(const BtPosition& position, uint32_t row) {
    // The position must have a node. A scope's serial is shifted by one to leave 0 for no scope.
    return Visit{position.node->serial, position.scope ? position.scope->serial + 1 : 0, row};
}

} // namespace

// Depth first from the start, recording the row at each join point; a join
// point met again ends the path. A position that is no join point can still
// be reached twice: the instruction after a call into shared code follows
// both the call's own flow and the return out of the shared code. Met again
// with the same row, everything after it has been or is being explored with
// that row already, so the path ends there too; without that, each such
// call explored the rest of the function once more.
void BtThreadAnalyzer::Explore() {
    // A branching position with arcs still to follow, together with the row that held before any
    // of them was taken.
    struct Pending {
        BtPosition from;
        uint32_t next;
        uint32_t count;
        uint32_t row;
    };
    RowTable rows;
    std::unordered_set<Visit, VisitHash> visited;
    std::vector<Pending> stack;
    // The row after an arc's transfers.
    auto follow = [&](uint32_t row, const BtTransferList& list) {
        // Without transfers the number is reused, which saves copying and digesting a row.
        if (list.IsEmpty())
            return row;
        Row next = rows[row];
        next.ApplyTransfers(list);
        return rows.Intern(std::move(next));
    };
    uint32_t row = rows.Intern(entry_);
    BtPosition position = start_;
    for (;;) {
        bool goesOn = !position.IsEnd();
        if (goesOn && positions_.IsJoinPoint(position)) {
            // The first path to arrive fixes the row of a join point. Later paths are only checked
            // against it, and a mismatch is reported while the first row is kept.
            auto [found, inserted] = joins_.try_emplace(position, row);
            if (!inserted) {
                if (found->second != row && rows[found->second] != rows[row])
                    Internal("Different paths give different backtrace info");
                goesOn = false;
            }
        } else if (goesOn && !visited.insert(VisitOf(position, row)).second) {
            goesOn = false;
        }
        uint32_t count = goesOn ? positions_.SuccessorCount(position) : 0;
        if (count > 0) {
            // Arc 0 is followed at once, so the saved entry begins at 1. With three successors,
            // arcs 1 and 2 are taken later from the stack.
            if (count > 1)
                stack.push_back(Pending{position, 1, count, row});
            row = follow(row, positions_.ArcTransfers(position, 0));
            position = positions_.Successor(position, 0);
            continue;
        }
        if (stack.empty())
            break;
        Pending& top = stack.back();
        // The position and row are copied out because removing the entry below leaves the
        // reference dangling.
        BtPosition from = top.from;
        uint32_t i = top.next++;
        row = top.row;
        if (top.next >= top.count)
            stack.pop_back();
        row = follow(row, positions_.ArcTransfers(from, i));
        position = positions_.Successor(from, i);
    }
    // The join points store row numbers, which remain valid because the rows are handed over in
    // the same order.
    rows_ = rows.Take();
}

bool BtThreadAnalyzer::FindArc(const BtPosition& from, const BtPosition& to,
                               uint32_t& index) const {
    // Takes the first arc that leads to the given position. If there is none, the index is left
    // untouched and the failure is reported.
    uint32_t count = positions_.SuccessorCount(from);
    for (uint32_t i = 0; i < count; ++i)
        if (positions_.Successor(from, i) == to) {
            index = i;
            return true;
        }
    Internal("BtThreadAnalyzer: No direct arc from node to successor");
    return false;
}

void BtThreadAnalyzer::Walk(const BtPosition& start, const BtPosition& stop,
                            BtTableBuilder& builder, Row* out) const {
    // A start that no jump reaches has no recorded row: it starts from the
    // entry row.
    const Row* recorded = JoinRow(start);
    Row row = recorded ? *recorded : entry_;
    // The changes against the entry row are emitted before any advance, so they belong to the row
    // at the start.
    if (row != entry_)
        row.ExportChanges(entry_, builder);
    uint32_t distance = 0;
    BtPosition previous = start;
    // Fetching the next position also yields the size of the start, so the distance already covers
    // its bytes.
    BtPosition position = start.IsEnd() ? start : positions_.Next(start, &distance);
    while (!position.IsEnd() && position != stop) {
        if (positions_.IsJoinPoint(position)) {
            // A join point no path reached keeps the row it is walked with.
            const Row* join = JoinRow(position);
            // The position before a join point in layout may not flow into it, so the recorded row
            // replaces the walked one. Equal rows start no new row.
            if (join && *join != row) {
                builder.Advance(distance);
                distance = 0;
                join->ExportChanges(row, builder);
                row = *join;
            }
        } else {
            uint32_t arc = 0;
            if (FindArc(previous, position, arc)) {
                BtTransferList list = positions_.ArcTransfers(previous, arc);
                if (!list.IsEmpty()) {
                    // The distance collects the bytes since the last row began. Two positions of 4
                    // bytes without transfers followed by one with transfers give a single advance
                    // of 8.
                    builder.Advance(distance);
                    distance = 0;
                    row.Step(list, builder);
                    row.ApplyTransfers(list);
                }
            }
        }
        uint32_t size = 0;
        BtPosition next = positions_.Next(position, &size);
        // The size of a position is added only after its rules are emitted, so those rules take
        // effect at its first byte.
        distance += size;
        previous = position;
        position = next;
    }
    // The result is the row before the stop position: transfers on the arc into it are not
    // applied.
    if (out)
        *out = row;
}
