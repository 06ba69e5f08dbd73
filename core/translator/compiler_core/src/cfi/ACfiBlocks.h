#pragma once
// Common and data blocks of assembler call frame information and the rules
// inside them. A common block holds the alignments, the return address and
// the initial rule of every CFA and resource; a data block records the rule
// changes of one stretch of code, row by row, and once the assembler has
// reported the code offset of every row it becomes the call frame
// information of its segment part. The row builder resolves the names in
// rule expressions against the open block.

#include "cfi/ACfiNames.h"
#include "cfi/OgCallFrameInfo.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class OgSegmentPart;
class ACfiBlockBuilder;

// What the blocks need of the assembler: the error stream, the row callback
// a directive leaves on its line, and the hand-over of finished blocks to the
// output segment part they lie in.
class ACfiOutput : public ACfiErrorStream {
public:
    // Called once the assembler knows the code offset of a line.
    using RowCallback = void (*)(void* block, uint32_t offset, OgSegmentPart* part);

    virtual void SetRowCallback(RowCallback callback, void* context) = 0;
    virtual void AttachCfi(const OgCallFrameInfo& info, uint32_t first, OgSegmentPart* part) = 0;
    virtual void AttachPickerCfi(const OgCallFrameInfo& info, uint32_t first,
                                 OgSegmentPart* part) = 0;
    virtual void AttachConditionalCfi(const OgCallFrameInfo& info, uint32_t first,
                                      OgSegmentPart* part, const std::vector<std::string>& labels) = 0;
    // Later errors go to the line being processed.
    virtual void UseCurrentPosition() = 0;
    // A label defined in this module in a segment: its segment number plus one
    // and its offset.
    virtual bool FindLocalLabel(const std::string& name, int32_t& segment, uint32_t& offset) = 0;
};

// Walks the parts of a resource depth first, in their order, without
// recursion; visit is called for every part below the resource.
template <class Visit>
void ACfiForEachPart(ACfiResourceEntry* resource, Visit visit) {
    std::vector<std::pair<ACfiResourceEntry*, size_t>> stack;
    stack.emplace_back(resource, 0);
    while (!stack.empty()) {
        auto& [entry, next] = stack.back();
        if (next == entry->parts.size()) {
            stack.pop_back();
            continue;
        }
        ACfiResourceEntry* part = entry->parts[next++];
        visit(part);
        stack.emplace_back(part, 0);
    }
}

// The state of every concatenated resource and of every part of one:
// 0 undefined, 1 a rule other than concat, 2 concat. Kept in definition
// order.
class ACfiResourceStates {
public:
    enum : int { kUndefined = 0, kRule = 1, kConcat = 2 };

    void Add(ACfiResourceEntry* resource);
    bool Has(const ACfiResourceEntry* resource) const { return index_.count(resource) != 0; }
    int Get(const ACfiResourceEntry* resource) const;
    // Each acts only on a resource that has a state.
    void MarkUndefined(ACfiResourceEntry* resource);
    void MarkRule(ACfiResourceEntry* resource);
    void MarkConcat(ACfiResourceEntry* resource);
    size_t Size() const { return entries_.size(); }
    ACfiResourceEntry* Entry(size_t i) const { return entries_[i]; }

private:
    std::vector<ACfiResourceEntry*> entries_;
    std::vector<int> states_;
    std::map<const ACfiResourceEntry*, size_t> index_;
};

class ACfiBlock {
public:
    ACfiBlock(std::string name, const CfiNameTableRef& names)
        : name_(std::move(name)), rows_(names) {}
    virtual ~ACfiBlock() = default;
    ACfiBlock(const ACfiBlock&) = delete;
    ACfiBlock& operator=(const ACfiBlock&) = delete;

    const std::string& Name() const { return name_; }
    // Receives the next rule.
    virtual OgCallFrameInfoRowBuilder& RowSink() { return rows_; }
    virtual ACfiNamesBlock& NamesBlock() = 0;
    virtual void MarkUndefined(ACfiResourceEntry* resource) = 0;
    virtual void MarkRule(ACfiResourceEntry* resource) = 0;
    virtual void MarkConcat(ACfiResourceEntry* resource) = 0;
    // Each fixes its alignment.
    virtual int32_t DataAlignment() = 0;
    virtual uint32_t CodeAlignment() = 0;

    const OgCallFrameInfoData& Rows() const { return rows_; }

protected:
    std::string name_;
    OgCallFrameInfoData rows_;
};

// Thrown by a builder that refuses a rule.
class ACfiError : public std::exception {
public:
    explicit ACfiError(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

class ACfiBlockBuilder {
public:
    class Directive {
    public:
        virtual ~Directive() = default;
        // True exactly when the rule was recorded.
        virtual bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) = 0;
    };
    // A rule for the target name.
    class SetBase : public Directive {
    public:
        explicit SetBase(std::string target) : target_(std::move(target)) {}

    protected:
        // The target as a resource of the block, or null (reported).
        ACfiResourceEntry* TargetResource(ACfiBlock& block, ACfiErrorStream& errors) const;

        std::string target_;
    };
    class Undefined;
    class Samevalue;
    class Concat;
    class Assign;
    class Copy;
    class Offset;
    using CfiError = ACfiError;

    explicit ACfiBlockBuilder(ACfiNamesBuilder& names) : names_(names) {}
    virtual ~ACfiBlockBuilder() = default;
    ACfiBlockBuilder(const ACfiBlockBuilder&) = delete;
    ACfiBlockBuilder& operator=(const ACfiBlockBuilder&) = delete;

    // The names block of the current block, or null.
    virtual ACfiNamesBlock* GetNamesBlock() = 0;
    ACfiNamesBuilder& GetNamesBuilder() { return names_; }
    void AdvanceOffset(int32_t n) { pendingOffset_ += n; }
    void ResetOffset() { pendingOffset_ = 0; }
    ACfiBlock* FindBlock(const std::string& name) const;
    void AddBlock(std::unique_ptr<ACfiBlock> block);

    virtual void SetConcat(ACfiBlock& block, ACfiResourceEntry* resource);
    virtual void SetUndefined(ACfiBlock& block, ACfiResourceEntry* resource);
    virtual void SetCfaExpression(ACfiBlock& block, ACfiCfaEntry* cfa,
                                  const OgLocationExprRef& expression);
    virtual void SetResourceExpression(ACfiBlock& block, ACfiResourceEntry* resource,
                                       const OgLocationExprRef& expression);
    virtual void SetCfa(ACfiBlock& block, ACfiCfaEntry* cfa, ACfiResourceEntry* resource,
                        int32_t offset);
    virtual void SetFrame(ACfiBlock& block, ACfiResourceEntry* resource, ACfiCfaEntry* cfa,
                          int32_t offset);
    virtual void SetCopy(ACfiBlock& block, ACfiResourceEntry* resource, ACfiResourceEntry* source);
    virtual void SetSameValue(ACfiBlock& block, ACfiResourceEntry* resource);
    virtual void SetUsage(ACfiBlock& block, ACfiCfaEntry* cfa, bool used);

    // The block a directive applies to (thread: the name written in
    // parentheses, or null); errors are reported.
    virtual ACfiBlock* FindOpenBlock(ACfiErrorStream& errors, const std::string* thread) = 0;
    virtual void ResetCurrentBlock() = 0;
    virtual bool ApplyDirective(ACfiErrorStream& errors, Directive& directive) = 0;

    uint32_t RuleCount() const { return ruleCount_; }
    void CountRule() { ++ruleCount_; }

protected:
    // Records Undefined for every part of the resource, depth first, and marks
    // it undefined in the block when mark is set; one count per part when
    // countEach is set.
    void UndefineParts(OgCallFrameInfoRowBuilder& row, ACfiBlock& block,
                       ACfiResourceEntry* resource, bool mark, bool countEach);

    ACfiNamesBuilder& names_;
    // By name, as the names builder keeps its blocks.
    std::map<std::string, std::unique_ptr<ACfiBlock>> blocks_;
    int32_t pendingOffset_ = 0;
    uint32_t ruleCount_ = 0;
};

class ACfiBlockBuilder::Undefined : public SetBase {
public:
    using SetBase::SetBase;
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;
};

class ACfiBlockBuilder::Samevalue : public SetBase {
public:
    using SetBase::SetBase;
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;
};

class ACfiBlockBuilder::Concat : public SetBase {
public:
    using SetBase::SetBase;
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;
};

class ACfiBlockBuilder::Assign : public SetBase {
public:
    Assign(std::string target, OgLocationExprRef expression)
        : SetBase(std::move(target)), expression_(std::move(expression)) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    OgLocationExprRef expression_;
};

class ACfiBlockBuilder::Copy : public SetBase {
public:
    Copy(std::string target, std::string source)
        : SetBase(std::move(target)), source_(std::move(source)) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    std::string source_;
};

class ACfiBlockBuilder::Offset : public SetBase {
public:
    Offset(std::string target, std::string base, int32_t offset)
        : SetBase(std::move(target)), base_(std::move(base)), offset_(offset) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    std::string base_;
    int32_t offset_;
};

// Resolves names inside the expression of the rule being read.
class ACfiRowBuilder {
public:
    virtual ~ACfiRowBuilder() = default;
    virtual bool StartRow(ACfiErrorStream* errors, const std::string* thread,
                          ACfiBlockBuilder* builder, const std::string& target);
    virtual bool EndRow(ACfiErrorStream* errors, ACfiBlockBuilder* builder);
    // A load of size bytes at the named CFA plus the offset.
    virtual bool FrameExpression(const std::string& cfa, uint8_t size, int32_t offset,
                                 OgLocationExprRef& out);
    // A resource's register, or a CFA's frame address inside a resource's
    // rule.
    virtual bool ResolveIdentifier(const std::string& name, OgLocationExprRef& out);

    static ACfiRowBuilder& Instance();

private:
    struct Row {
        ACfiBlockBuilder* builder = nullptr;
        ACfiBlock* block = nullptr;
        ACfiErrorStream* errors = nullptr;
        ACfiCfaEntry* cfa = nullptr;
    };
    std::unique_ptr<Row> row_;
};

// ---------------------------------------------------------------------------
// Common blocks

class ACfiCommonBlock : public ACfiBlock {
public:
    ACfiCommonBlock(std::string name, ACfiNamesBlock& names, ACfiErrorStream& errors);

    ACfiNamesBlock& NamesBlock() override { return names_; }
    void MarkUndefined(ACfiResourceEntry* resource) override { States().MarkUndefined(resource); }
    void MarkRule(ACfiResourceEntry* resource) override { States().MarkRule(resource); }
    void MarkConcat(ACfiResourceEntry* resource) override { States().MarkConcat(resource); }
    int32_t DataAlignment() override;
    uint32_t CodeAlignment() override;

    virtual bool IsExtension() const { return false; }
    // The names this block gives initial rules to.
    virtual ACfiCfaEntry* FindCfa(const std::string& name) const { return names_.FindCfa(name); }
    virtual ACfiResourceEntry* FindResource(const std::string& name) const {
        return names_.FindResource(name);
    }
    virtual ACfiResourceEntry* ReturnAddress() const { return returnAddress_; }
    virtual int32_t ReturnAddressSegment() const { return returnAddressSegment_; }
    virtual OgCallFrameInfo::CommonRef GetCommon();
    virtual bool SetCodeAlignment(int32_t value);
    virtual bool SetDataAlignment(int32_t value);
    virtual bool SetReturnAddress(const std::string& name, int32_t segmentKind);
    // The message of an incomplete block, or empty.
    virtual std::string CheckComplete() const;
    virtual ACfiResourceStates& States() { return states_; }

protected:
    ACfiNamesBlock& names_;
    OgCallFrameInfo::CommonRef common_;
    uint16_t codeAlignment_ = 1;
    int16_t dataAlignment_ = 1;
    ACfiResourceEntry* returnAddress_ = nullptr;
    int32_t returnAddressSegment_ = 0;
    bool codeAlignmentFixed_ = false;
    bool dataAlignmentFixed_ = false;
    bool returnAddressSet_ = false;
    ACfiResourceStates states_;
    ACfiErrorStream& errors_;
};

class ACfiCommonExtensionBlock : public ACfiCommonBlock {
public:
    ACfiCommonExtensionBlock(std::string name, ACfiNamesBlock& names, ACfiCommonBlock& base,
                             ACfiErrorStream& errors)
        : ACfiCommonBlock(std::move(name), names, errors), base_(base) {}

    int32_t DataAlignment() override { return base_.DataAlignment(); }
    uint32_t CodeAlignment() override { return base_.CodeAlignment(); }
    bool IsExtension() const override { return true; }
    ACfiCfaEntry* FindCfa(const std::string& name) const override;
    ACfiResourceEntry* FindResource(const std::string& name) const override;
    ACfiResourceEntry* ReturnAddress() const override { return base_.ReturnAddress(); }
    int32_t ReturnAddressSegment() const override { return base_.ReturnAddressSegment(); }
    OgCallFrameInfo::CommonRef GetCommon() override;
    bool SetCodeAlignment(int32_t) override;
    bool SetDataAlignment(int32_t) override;
    bool SetReturnAddress(const std::string&, int32_t) override;
    std::string CheckComplete() const override { return std::string(); }
    ACfiResourceStates& States() override { return base_.States(); }

private:
    ACfiCommonBlock& base_;
};

// Makes sure every CFA and resource of a common block gets an initial rule:
// 3 none yet, 0 undefined, 1 concat, 2 a rule, 4 held by the initial rule of
// a stack frame on it.
class ACfiLineTracer {
public:
    enum : int { kUndefined = 0, kConcat = 1, kRule = 2, kNone = 3, kReserved = 4 };

    void AddCfa(ACfiCfaEntry* cfa) { Put(cfas_, cfaIndex_, cfa, kNone); }
    void AddResource(ACfiResourceEntry* resource) { Put(resources_, resourceIndex_, resource, kNone); }
    void SetCfa(ACfiCfaEntry* cfa, int state);
    void SetResource(ACfiResourceEntry* resource, int state);
    // Sets the state on the resource and, depth first, on its parts.
    void SetWithParts(ACfiResourceEntry* resource, int state);
    // The parts only.
    void SetParts(ACfiResourceEntry* resource, int state);
    // True when the resource and all its parts are in state.
    bool AllWithParts(ACfiResourceEntry* resource, int state) const;
    // Reports what has no initial rule; true when nothing was missing.
    bool Check(ACfiErrorStream& errors) const;

private:
    template <class T>
    static void Put(std::vector<std::pair<T*, int>>& list, std::map<const T*, size_t>& index,
                    T* entry, int state) {
        auto it = index.find(entry);
        if (it != index.end()) {
            list[it->second].second = state;
            return;
        }
        index.emplace(entry, list.size());
        list.emplace_back(entry, state);
    }
    int ResourceState(const ACfiResourceEntry* resource) const;

    std::vector<std::pair<ACfiCfaEntry*, int>> cfas_;
    std::map<const ACfiCfaEntry*, size_t> cfaIndex_;
    std::vector<std::pair<ACfiResourceEntry*, int>> resources_;
    std::map<const ACfiResourceEntry*, size_t> resourceIndex_;
};

class ACfiCommonBuilder : public ACfiBlockBuilder {
public:
    class CodeAlign;
    class DataAlign;
    class InitialRow;
    class ReturnAddress;
    class Usage;

    ACfiCommonBuilder(ACfiNamesBuilder& names) : ACfiBlockBuilder(names) {}

    bool Start(ACfiErrorStream& errors, const std::string& name, const std::string& namesName);
    bool StartExtension(ACfiErrorStream& errors, const std::string& name,
                        const std::string& namesName, const std::string& baseName);
    bool End(ACfiErrorStream& errors, const std::string& name);

    ACfiNamesBlock* GetNamesBlock() override;
    ACfiBlock* FindOpenBlock(ACfiErrorStream& errors, const std::string* thread) override;
    void ResetCurrentBlock() override { found_ = nullptr; }
    bool ApplyDirective(ACfiErrorStream& errors, Directive& directive) override;

    void SetConcat(ACfiBlock& block, ACfiResourceEntry* resource) override;
    void SetUndefined(ACfiBlock& block, ACfiResourceEntry* resource) override;
    void SetCfaExpression(ACfiBlock& block, ACfiCfaEntry* cfa,
                          const OgLocationExprRef& expression) override;
    void SetResourceExpression(ACfiBlock& block, ACfiResourceEntry* resource,
                               const OgLocationExprRef& expression) override;
    void SetCfa(ACfiBlock& block, ACfiCfaEntry* cfa, ACfiResourceEntry* resource,
                int32_t offset) override;
    void SetFrame(ACfiBlock& block, ACfiResourceEntry* resource, ACfiCfaEntry* cfa,
                  int32_t offset) override;
    void SetCopy(ACfiBlock& block, ACfiResourceEntry* resource, ACfiResourceEntry* source) override;
    void SetSameValue(ACfiBlock& block, ACfiResourceEntry* resource) override;
    void SetUsage(ACfiBlock& block, ACfiCfaEntry* cfa, bool used) override;

    ACfiCommonBlock* FindCommon(const std::string& name) const {
        return static_cast<ACfiCommonBlock*>(FindBlock(name));
    }
    bool IsOpen() const { return open_; }

    static ACfiCommonBuilder& Instance();

private:
    // Reserves a stack frame's resource for the frame's initial rule.
    void CheckInitialSetup(ACfiBlock& block, ACfiCfaEntry* cfa);
    void RuleOnResource(ACfiResourceEntry* resource);
    // The parts of a stack frame's resource after its CFA rule.
    void UndefineFrameParts(ACfiBlock& block, ACfiCfaEntry* cfa);

    bool open_ = false;
    ACfiCommonBlock* current_ = nullptr;
    bool extension_ = false;
    ACfiBlock* found_ = nullptr;
    std::unique_ptr<ACfiLineTracer> tracer_;
};

class ACfiCommonBuilder::CodeAlign : public ACfiBlockBuilder::Directive {
public:
    explicit CodeAlign(int32_t value) : value_(value) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    int32_t value_;
};

class ACfiCommonBuilder::DataAlign : public ACfiBlockBuilder::Directive {
public:
    explicit DataAlign(int32_t value) : value_(value) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    int32_t value_;
};

class ACfiCommonBuilder::InitialRow : public ACfiBlockBuilder::Directive {
public:
    bool Apply(ACfiBlockBuilder&, ACfiBlock&, ACfiErrorStream&) override { return true; }
};

class ACfiCommonBuilder::ReturnAddress : public ACfiBlockBuilder::Directive {
public:
    ReturnAddress(std::string name, int32_t segmentKind)
        : name_(std::move(name)), segmentKind_(segmentKind) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    std::string name_;
    int32_t segmentKind_;
};

class ACfiCommonBuilder::Usage : public ACfiBlockBuilder::Directive {
public:
    Usage(std::string cfa, bool used) : cfa_(std::move(cfa)), used_(used) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    std::string cfa_;
    bool used_;
};

// ---------------------------------------------------------------------------
// Data blocks

class ACfiDataBlock : public ACfiBlock {
public:
    ACfiDataBlock(std::string name, ACfiCommonBlock& common, int segmentPart, ACfiOutput& output);

    // Starts a new row.
    OgCallFrameInfoRowBuilder& RowSink() override;
    ACfiNamesBlock& NamesBlock() override { return common_.NamesBlock(); }
    void MarkUndefined(ACfiResourceEntry* resource) override { stack_.back().MarkUndefined(resource); }
    void MarkRule(ACfiResourceEntry* resource) override { stack_.back().MarkRule(resource); }
    void MarkConcat(ACfiResourceEntry* resource) override { stack_.back().MarkConcat(resource); }
    int32_t DataAlignment() override { return common_.DataAlignment(); }
    uint32_t CodeAlignment() override { return common_.CodeAlignment(); }

    void StartRow();
    // After its end: the block is finished once every row has its offset.
    void Close() { closed_ = true; }
    bool FunctionSet() const { return functionSet_; }
    void SetFunction() { functionSet_ = true; }
    bool IsPicker() const { return picker_; }
    bool IsConditional() const { return conditional_; }
    void SetPicker() { picker_ = true; }
    void AddConditions(const std::vector<std::string>& labels);
    int32_t RememberedDepth() const { return remembered_; }
    void Remember();
    void Restore();
    int SegmentPart() const { return segmentPart_; }

    // The row callback of every line of the block.
    static void RowCallback(void* block, uint32_t offset, OgSegmentPart* part);

    class MyBlock;

private:
    void ReceiveOffset(uint32_t offset, OgSegmentPart* part);
    bool CheckStates(const ACfiResourceStates& states, const std::string& suffix);
    void Finish();

    ACfiCommonBlock& common_;
    int segmentPart_;
    ACfiOutput& output_;
    uint32_t rowCount_ = 0;
    friend class ACfiDataBuilder;
    std::vector<uint32_t> offsets_;
    OgSegmentPart* attachTarget_ = nullptr;
    int32_t remembered_ = 0;
    bool functionSet_ = false;
    std::vector<std::string> labels_;
    std::vector<ACfiResourceStates> snapshots_;
    std::deque<ACfiResourceStates> stack_;
    bool failed_ = false;
    bool closed_ = false;
    bool picker_ = false;
    bool conditional_ = false;
};

// The block's rows at their code offsets, those at one offset merged.
class ACfiDataBlock::MyBlock : public OgCallFrameInfo {
public:
    MyBlock(const OgCallFrameInfo::CommonRef& common, const std::vector<uint32_t>& offsets)
        : OgCallFrameInfo(common, offsets.back() - offsets.front()), offsets_(offsets) {}
    void StartRow(uint32_t row) override;

private:
    std::vector<uint32_t> offsets_;
    uint32_t lastRowOffset_ = 0;
};

class ACfiDataBuilder : public ACfiBlockBuilder {
public:
    class Function;
    class Nofunction;
    class Picker;
    class Conditional;
    class Valid;
    class State;

    ACfiDataBuilder(ACfiNamesBuilder& names, ACfiCommonBuilder& common)
        : ACfiBlockBuilder(names), common_(common) {}

    bool Start(ACfiOutput& output, const std::string& name, const std::string& commonName,
               int segmentPart);
    bool End(ACfiOutput& output, const std::string& name);

    ACfiNamesBlock* GetNamesBlock() override;
    ACfiBlock* FindOpenBlock(ACfiErrorStream& errors, const std::string* thread) override;
    void ResetCurrentBlock() override { found_ = nullptr; }
    bool ApplyDirective(ACfiErrorStream& errors, Directive& directive) override;

    size_t OpenCount() const { return open_.size(); }
    void SetOutput(ACfiOutput* output) { output_ = output; }

    static ACfiDataBuilder& Instance();

private:
    friend class ACfiDataBlock;
    std::map<std::string, ACfiDataBlock*> open_;
    ACfiCommonBuilder& common_;
    ACfiDataBlock* current_ = nullptr;
    ACfiDataBlock* found_ = nullptr;
    ACfiOutput* output_ = nullptr;
};

// Sets the block's function once.
class ACfiDataBuilder::Nofunction : public ACfiBlockBuilder::Directive {
public:
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;
};

// The same; the function's label is kept but not used.
class ACfiDataBuilder::Function : public ACfiDataBuilder::Nofunction {
public:
    explicit Function(std::string label) : label_(std::move(label)) {}

private:
    std::string label_;
};

class ACfiDataBuilder::Picker : public ACfiBlockBuilder::Directive {
public:
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;
};

class ACfiDataBuilder::Conditional : public ACfiBlockBuilder::Directive {
public:
    explicit Conditional(std::vector<std::string> labels) : labels_(std::move(labels)) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    std::vector<std::string> labels_;
};

class ACfiDataBuilder::Valid : public ACfiBlockBuilder::Directive {
public:
    explicit Valid(int32_t valid) : valid_(valid) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    int32_t valid_;
};

class ACfiDataBuilder::State : public ACfiBlockBuilder::Directive {
public:
    explicit State(int32_t action) : action_(action) {}
    bool Apply(ACfiBlockBuilder& builder, ACfiBlock& block, ACfiErrorStream& errors) override;

private:
    int32_t action_;
};
