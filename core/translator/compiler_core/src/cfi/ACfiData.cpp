// Data blocks: rows recorded directive by directive, their code offsets as
// the assembler reports them, and the finished call frame information handed
// to the segment part the block lies in.
#include "cfi/ACfiBlocks.h"

#include "util/GeCheck.h"

namespace {

ACfiDataBlock& Data(ACfiBlock& block) { return static_cast<ACfiDataBlock&>(block); }

// The segment part of the last block that received its first offset.
int gLastFirstPart = -2;

}  // namespace

ACfiDataBlock::ACfiDataBlock(std::string name, ACfiCommonBlock& common, int segmentPart,
                             ACfiOutput& output)
    : ACfiBlock(std::move(name), common.NamesBlock().GetTable()), common_(common),
      segmentPart_(segmentPart), output_(output) {
    // Each data block starts with a copy of the resource states that the common block ended up
    // with, since its rules apply until the first row here changes them.
    stack_.push_back(common.States());
}

// The snapshot is taken as the row begins, so it holds the states that the rows before it left
// behind. ReceiveOffset depends on this when it checks an offset that is finished.
void ACfiDataBlock::StartRow() {
    ++rowCount_;
    rows_.StartRow(rowCount_);
    snapshots_.push_back(stack_.back());
}

OgCallFrameInfoRowBuilder& ACfiDataBlock::RowSink() {
    StartRow();
    return rows_;
}

// Repeated calls add up their labels. Even an empty list makes the block conditional, which then
// excludes a picker.
void ACfiDataBlock::AddConditions(const std::vector<std::string>& labels) {
    conditional_ = true;
    labels_.insert(labels_.end(), labels.begin(), labels.end());
}

// The top of the stack is the current state, so remembering duplicates it. From [S0] this makes
// [S0, S0]; a rule turns that into [S0, S1], and Restore drops S1 again.
void ACfiDataBlock::Remember() {
    ++remembered_;
    stack_.push_back(stack_.back());
}

// The depth must be above zero, which State::Apply tests first. The bottom entry from the
// constructor must stay, because StartRow reads the top without a test.
void ACfiDataBlock::Restore() {
    --remembered_;
    stack_.pop_back();
}

void ACfiDataBlock::RowCallback(void* block, uint32_t offset, OgSegmentPart* part) {
    static_cast<ACfiDataBlock*>(block)->ReceiveOffset(offset, part);
}

// The assembler calls this once for each offset requested through SetRowCallback: one from Start,
// one for each directive that counted a rule, and one from End. The entry at a row's number in
// offsets_ is where that row begins, and entry 0 is the start of the block.
void ACfiDataBlock::ReceiveOffset(uint32_t offset, OgSegmentPart* part) {
    const uint32_t alignment = CodeAlignment();
    if (alignment != 0 && offset % alignment != 0) {
        output_.Error("Code offset used for CFI not code-aligned (data block " + name_ +
                      ", code offset into it is " + std::to_string(offset) + ")");
        // The previous offset stands in for the bad one. An entry must be stored in any case, or
        // the later rows would be matched with the wrong offsets.
        offset = offsets_.empty() ? 0 : offsets_.back();
    }
    if (offsets_.empty()) {
        if (segmentPart_ != gLastFirstPart)
            output_.UseCurrentPosition();
        gLastFirstPart = segmentPart_;
        attachTarget_ = part;
    }
    // States are judged only when the code moves on, because several directives at one offset may
    // pass through combinations that are not valid yet. With offsets 0 and 4 stored and 8
    // arriving, snapshot 1 is used: it was taken as row 2 began, so it holds what row 1 left in
    // force at 4.
    if (!offsets_.empty() && offset != offsets_.back() && snapshots_.size() >= offsets_.size()) {
        std::string suffix = " (data block " + name_ + ", code offset into it is " +
                             std::to_string(offsets_.back()) + ")";
        if (!CheckStates(snapshots_[offsets_.size() - 1], suffix))
            failed_ = true;
    }
    offsets_.push_back(offset);
    // End requests one last offset after closing, so the block is finished here and not in End.
    // The extra one is the offset of the block's start, which belongs to no row.
    if (closed_ && offsets_.size() == rowCount_ + 1)
        Finish();
}

// A resource with parts may be described either as a whole or through its parts, not both. Under
// concat at least one part must have a rule other than undefined; under any other rule all parts
// must be undefined. Each resource that breaks this is reported.
bool ACfiDataBlock::CheckStates(const ACfiResourceStates& states, const std::string& suffix) {
    bool ok = true;
    for (size_t i = 0; i < states.Size(); ++i) {
        ACfiResourceEntry* r = states.Entry(i);
        if (r->parts.empty())
            continue;
        int state = states.Get(r);
        if (state == ACfiResourceStates::kConcat) {
            bool allUndefined = true;
            for (ACfiResourceEntry* part : r->parts)
                allUndefined = allUndefined && states.Get(part) == ACfiResourceStates::kUndefined;
            if (allUndefined) {
                output_.Error("All resourceparts have the rule undefined when the resource " +
                              r->name + " has the rule concat" + suffix);
                ok = false;
            }
            continue;
        }
        std::string list;
        for (ACfiResourceEntry* part : r->parts) {
            if (states.Get(part) == ACfiResourceStates::kUndefined)
                continue;
            if (!list.empty())
                list += ", ";
            list += part->name;
        }
        if (!list.empty()) {
            output_.Error("Resource " + r->name +
                          " has a rule other than concat but in one or more of its parts " + list +
                          " has a rule other than undefined" + suffix);
            ok = false;
        }
    }
    return ok;
}

void ACfiDataBlock::Finish() {
    // A block that failed a state check is not attached at all; its errors have already been
    // reported.
    if (failed_)
        return;
    MyBlock info(common_.GetCommon(), offsets_);
    rows_.Replay(info);
    if (picker_) {
        output_.AttachPickerCfi(info, offsets_.front(), attachTarget_);
    } else if (conditional_) {
        std::vector<std::string> found;
        for (const std::string& label : labels_) {
            int32_t segment = 0;
            uint32_t offset = 0;
            // Each label that is not found locally gives an error, and the information is still
            // attached with those that were found.
            if (output_.FindLocalLabel(label, segment, offset))
                found.push_back(label);
            else
                output_.Error("Label " + label + " hasn't been defined locally");
        }
        output_.AttachConditionalCfi(info, offsets_.front(), attachTarget_, found);
    } else {
        output_.AttachCfi(info, offsets_.front(), attachTarget_);
    }
}

// Replay passes row numbers, which are turned into offsets from the start of the block. Rows at
// the same offset are merged: with offsets 100, 104, 104 and 112, row 1 opens at 4, row 2 adds its
// rules to that row, and row 3 opens at 12.
void ACfiDataBlock::MyBlock::StartRow(uint32_t row) {
    if (row >= offsets_.size())
        return;
    uint32_t offset = offsets_[row] - offsets_.front();
    if (offset == lastRowOffset_)
        return;
    lastRowOffset_ = offset;
    OgCallFrameInfo::StartRow(offset);
}

// ---------------------------------------------------------------------------
// Data builder

ACfiDataBuilder& ACfiDataBuilder::Instance() {
    static ACfiDataBuilder builder(ACfiNamesBuilder::Instance(), ACfiCommonBuilder::Instance());
    return builder;
}

bool ACfiDataBuilder::Start(ACfiOutput& output, const std::string& name,
                            const std::string& commonName, int segmentPart) {
    if (FindBlock(name)) {
        output.Error("The data block " + name + " has already been defined");
        return false;
    }
    ACfiCommonBlock* common = common_.FindCommon(commonName);
    if (!common) {
        output.Error("The common block " + commonName + " hasn't been defined");
        return false;
    }
    auto block = std::make_unique<ACfiDataBlock>(name, *common, segmentPart, output);
    ACfiDataBlock* data = block.get();
    AddBlock(std::move(block));
    GeCheck(!open_.count(name), "Opening an already open block");
    open_[name] = data;
    current_ = data;
    // This requests the offset of the block's start, the base for all later ones. The callback
    // gets a plain pointer, so the block has to outlive the request; AddBlock has taken over its
    // ownership.
    output.SetRowCallback(ACfiDataBlock::RowCallback, data);
    return true;
}

bool ACfiDataBuilder::End(ACfiOutput& output, const std::string& name) {
    auto it = open_.find(name);
    if (it == open_.end()) {
        output.Error("Data block '" + name + "' is not open");
        return false;
    }
    ACfiDataBlock* block = it->second;
    if (!block->FunctionSet()) {
        output.Error("Function must be set prior to any data directives");
        // The flag is set although the call fails, so closing the block again does not repeat this
        // error.
        block->SetFunction();
        return false;
    }
    if (block->RememberedDepth() > 0) {
        output.Error("Unmatched RememberState encountered");
        return false;
    }
    // The closing row must be counted and the block closed before the last offset is requested.
    // Otherwise ReceiveOffset could see the final offset without knowing that it is the final one.
    block->StartRow();
    block->Close();
    output.SetRowCallback(ACfiDataBlock::RowCallback, block);
    current_ = nullptr;
    open_.erase(it);
    return true;
}

ACfiNamesBlock* ACfiDataBuilder::GetNamesBlock() {
    return current_ ? &current_->NamesBlock() : nullptr;
}

ACfiBlock* ACfiDataBuilder::FindOpenBlock(ACfiErrorStream& errors, const std::string* thread) {
    found_ = nullptr;
    // With one open block the directive goes to current_ and a thread name is refused; with two or
    // more a name is required, and it must match the block's name exactly, including case.
    if (open_.size() < 2) {
        if (thread) {
            errors.Error("You may NOT use a thread id when there is only one open data block.");
            return nullptr;
        }
        if (!current_) {
            errors.Error("No current data block open.");
            return nullptr;
        }
        found_ = current_;
        return found_;
    }
    if (!thread) {
        errors.Error("You HAVE to use a thread id when there is more than one open data block.");
        return nullptr;
    }
    auto it = open_.find(*thread);
    if (it == open_.end()) {
        errors.Error("No data block with the name '" + *thread + "' open.");
        return nullptr;
    }
    found_ = it->second;
    return found_;
}

bool ACfiDataBuilder::ApplyDirective(ACfiErrorStream& errors, Directive& directive) {
    if (!found_)
        return false;
    // The rule count tells whether the directive started a row. Directives such as Nofunction or
    // Picker leave it alone, and an offset requested for them would have no row to go with.
    uint32_t before = RuleCount();
    bool ok = directive.Apply(*this, *found_, errors);
    if (ok && RuleCount() != before)
        found_->output_.SetRowCallback(ACfiDataBlock::RowCallback, found_);
    return ok;
}

// ---------------------------------------------------------------------------
// Data directives

bool ACfiDataBuilder::Nofunction::Apply(ACfiBlockBuilder&, ACfiBlock& block,
                                        ACfiErrorStream& errors) {
    if (Data(block).FunctionSet()) {
        errors.Error("Function already set for this data-block");
        return false;
    }
    Data(block).SetFunction();
    return true;
}

bool ACfiDataBuilder::Picker::Apply(ACfiBlockBuilder&, ACfiBlock& block, ACfiErrorStream& errors) {
    if (Data(block).IsConditional()) {
        errors.Error("Can't both be a picker and a conditional data block");
        return false;
    }
    Data(block).SetPicker();
    return true;
}

bool ACfiDataBuilder::Conditional::Apply(ACfiBlockBuilder&, ACfiBlock& block,
                                         ACfiErrorStream& errors) {
    if (Data(block).IsPicker()) {
        errors.Error("Can't both be a picker and a conditional data block");
        return false;
    }
    Data(block).AddConditions(labels_);
    return true;
}

bool ACfiDataBuilder::Valid::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                   ACfiErrorStream&) {
    OgCallFrameInfoRowBuilder& row = block.RowSink();
    // Without this count ApplyDirective would not request an offset for the row just started.
    builder.CountRule();
    if (valid_)
        row.Valid();
    else
        row.Invalid();
    return true;
}

bool ACfiDataBuilder::State::Apply(ACfiBlockBuilder& builder, ACfiBlock& block,
                                   ACfiErrorStream& errors) {
    ACfiDataBlock& data = Data(block);
    if (action_ == 0) {
        block.RowSink().RememberState();
        builder.CountRule();
        data.Remember();
        return true;
    }
    if (action_ == 1) {
        // Tested before RowSink is called, because that call starts a row, and a refused directive
        // must not leave one behind.
        if (data.RememberedDepth() == 0) {
            errors.Error("Restoring state when there is no remembered state");
            return false;
        }
        block.RowSink().RestoreState();
        builder.CountRule();
        data.Restore();
        return true;
    }
    errors.Error("Neither REMEMBERSTATE nor RESTORESTATE as action.");
    return false;
}
