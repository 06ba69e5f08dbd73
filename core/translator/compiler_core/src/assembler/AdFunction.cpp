// Function, frame, call, CFI and test directives. FUNCTION, ARGFRAME,
// LOCFRAME and FUNCALL build function and call records that are written into
// the module's receiver (its functions, calls and frame sizes). CFI lines
// call the row callback their data-block directive left once their object
// code is produced.
#include "assembler/AdFunction.h"

#include "assembler/AcItemList.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AdDirective.h"
#include "assembler/AeExpression.h"
#include "assembler/AeLabelExpression.h"
#include "assembler/AeValue64.h"
#include "assembler/AoStream.h"
#include "assembler/AsMessages.h"
#include "assembler/ApCfiOutput.h"
#include "assembler/AcModuleHandler.h"
#include "output/OgModuleFunctions.h"
#include "output/OgOutputFilter.h"
#include "output/OgModuleReceiver.h"
#include "output/OgSegmentPart.h"

#include <map>
#include <string>
#include <vector>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

AcState& State() { return *AcGetState(); }

// A value in the smallest of 1, 2 or 4 bytes that holds it.
class AdTest : public AdDirective {
public:
    explicit AdTest(AeExpression* value) : value_(value) {}
    int Size(bool estimate, int&) override {
        if (estimate) {
            kept_ = 1;
            return 1;
        }
        int size = 4;
        value_->Solve(0, 0);
        if (value_->IsSolvable() && value_->Validate(AeExpression::Absolute, 0)) {
            int64_t v = value_->Value().ToInt64();
            if (v >= -128 && v <= 255)
                size = 1;
            else if (v >= -32768 && v <= 65535)
                size = 2;
        }
        kept_ = std::max(kept_, size);
        return kept_;
    }
    bool IsSizeFixed() override { return value_->IsFixed(); }
    void Encode(int size, int) override { Stream().Data(8 * size, *value_); }

private:
    std::unique_ptr<AeExpression> value_;
    int kept_ = 0;
};

// ---------------------------------------------------------------------------
// Function, frame and call records. The compiler's output assembles its text
// piece by piece (a FUNCTION line, the frame lines after it and the FUNCALL
// lines of its code may each be a call of their own), so the records live
// for the whole module: built while texts are assembled, written into the
// module's receiver once every text is assembled.

struct AdFrameRecord {
    bool argument = false;
    std::string segment;
    DiSourceRange range;
    uint32_t size = 0;
    int type = -1; // 0 stack, 1 static, -1 not known
    bool reported = false;
};

struct AdFunctionRecord {
    std::string name;
    DiSourceRange range;
    bool function = false; // declared with FUNCTION
    uint32_t attributes = 0;
    std::vector<AdFrameRecord> frames;
    // The receiver's frame object of each segment, per kind of frame.
    std::map<std::string, OgFrameKind*> argumentObjects, localObjects;
    bool used = false;
};

class AdModuleInfoItem : public AdDirective {
public:
    virtual bool WritesFunction() const { return false; }
};

struct AdModuleRecords {
    std::map<std::string, std::unique_ptr<AdFunctionRecord>> functions;
    std::vector<std::unique_ptr<AdFunctionRecord>> calls;
    AdFunctionRecord* current = nullptr;
    std::vector<std::unique_ptr<AcAsmListItem>> items;
};

// Reachable until exit: its items may outlive the assembler's other state.
AdModuleRecords& Records() {
    static AdModuleRecords* records = new AdModuleRecords;
    return *records;
}

// Only assembling builds records: measuring the same text first must not
// declare its functions twice.
bool Building() { return State().mode == 2; }

AdFunctionRecord* FindRecord(const std::string& name) {
    auto it = Records().functions.find(name);
    return it == Records().functions.end() ? nullptr : it->second.get();
}

// The value of a size or attribute expression, 0 when it is not a number.
uint32_t Value(AeExpression& e) {
    e.Solve(0, 0);
    if (e.IsSolvable() && e.Validate(AeExpression::Absolute, 0))
        return static_cast<uint32_t>(e.Value().ToInt64());
    return 0;
}

// Collects the frames of one kind of a record as (frame object, size)
// pairs; for an external callee's argument frames its local frames are
// refused. False when a segment is not known (the collection ends there).
bool Collect(AdFunctionRecord& record, bool argument, bool externalCallee, OgModuleReceiver& w,
             OgModuleReceiver::Frames& out) {
    for (AdFrameRecord& frame : record.frames) {
        if (externalCallee && argument && !frame.argument) {
            if (!frame.reported) {
                AsReportAt(AsError, 34, frame.range);
                frame.reported = true;
            }
            continue;
        }
        if (frame.argument != argument)
            continue;
        auto& objects = argument ? record.argumentObjects : record.localObjects;
        auto it = objects.find(frame.segment);
        if (it == objects.end()) {
            OgFrameKind* object = w.CreateFrame(frame.type == 1, frame.segment);
            if (!object) {
                AsReportAt(AsError, 11, frame.range);
                return false;
            }
            it = objects.emplace(frame.segment, object).first;
        } else if ((it->second->Kind() == 1) != (frame.type == 1) && !frame.reported) {
            AsReportAt(AsError, 54, frame.range, frame.segment.c_str());
            frame.reported = true;
        }
        out.emplace_back(it->second, frame.size);
    }
    return true;
}

// FUNCTION name, attributes.
class AdFunctionItem : public AdModuleInfoItem {
public:
    AdFunctionItem(AdFunctionRecord* record, const DiSourceRange& range, const AeExpression& attributes)
        : record_(record), range_(range), attributes_(std::make_unique<AeExpression>(attributes)) {}
    bool WritesFunction() const override { return true; }
    void Produced() override {
        if (record_ && attributes_)
            record_->attributes = Value(*attributes_);
        attributes_.reset();
    }
    void WriteModuleInfo(OgModuleReceiver* w) override {
        if (!record_ || !w)
            return;
        OgSegmentPart* part = nullptr;
        uint32_t offset = 0;
        OgModuleReceiver::Place place = w->FindFunction(record_->name, part, offset);
        if (place == OgModuleReceiver::Place::Unknown)
            return;
        OgModuleReceiver::Frames arguments, locals;
        if (!Collect(*record_, true, false, *w, arguments) ||
            !Collect(*record_, false, false, *w, locals))
            return;
        if (place == OgModuleReceiver::Place::Defined) {
            if (w->HoldsFunction(part))
                AsReportAt(AsError, 53, range_, record_->name.c_str());
            w->FunctionEntry(part, record_->name, arguments, locals, offset);
        }
        w->DeclareFunction(record_->name, record_->attributes);
    }

private:
    AdFunctionRecord* record_;
    DiSourceRange range_;
    std::unique_ptr<AeExpression> attributes_;
};

// ARGFRAME and LOCFRAME: the size of their frame is known once assembled.
class AdFrameItem : public AdModuleInfoItem {
public:
    AdFrameItem(AdFunctionRecord* record, size_t frame, const AeExpression& size)
        : record_(record), frame_(frame), size_(std::make_unique<AeExpression>(size)) {}
    void Produced() override {
        if (record_ && size_)
            record_->frames[frame_].size = Value(*size_);
        size_.reset();
    }

private:
    AdFunctionRecord* record_;
    size_t frame_;
    std::unique_ptr<AeExpression> size_;
};

// The compiler's labels, when the text is assembled for the compiler's
// output; null otherwise.
OgLabelFinder* CompilerLabels() {
    auto* segments = dynamic_cast<AcSegmentHandlerBuiltin*>(State().segmentHandler);
    return segments ? segments->LabelInterface() : nullptr;
}

// What the compiler's output knows of a name the text itself does not: 0
// nothing, 1 a label, 2 a function of the compiler's own.
int CompilerName(const std::string& name) {
    OgLabelFinder* labels = CompilerLabels();
    bool external = false;
    int32_t number = -1, function = -1;
    uint32_t offset = 0;
    if (!labels || !labels->FindLabelInfo(name, external, number, offset, function))
        return 0;
    return function != -1 ? 2 : 1;
}

// A name of FUNCALL: known, and declared with FUNCTION (here or by the
// compiler's own output).
bool CheckCallName(const std::string& name, const DiSourceRange& range) {
    AdFunctionRecord* record = FindRecord(name);
    if (record && record->function)
        return true;
    AcSymbol* symbol = nullptr;
    bool found = State().symbolTable->AcSymbolTable::Lookup(name, symbol) != 0 && symbol &&
                 !(symbol->placeholder && !symbol->function);
    int compiler = found ? 0 : CompilerName(name);
    if (!found && compiler == 0) {
        AsReportAt(AsError, 12, range, name.c_str());
        return false;
    }
    if (found ? !symbol->function : compiler != 2) {
        AsReportAt(AsError, 31, range, name.c_str());
        return false;
    }
    return true;
}

// FUNCALL caller [, callee]: its names are checked once the whole text is
// read, so that a function declared further down can be named.
class AdFuncallItem : public AdModuleInfoItem {
public:
    explicit AdFuncallItem(AdFunctionRecord* call) : call_(call) {}
    void Add(const std::string& name, const DiSourceRange& range) {
        names_.push_back({name, range});
    }
    void Produced() override {
        for (size_t i = 0; i < names_.size(); ++i)
            declared_[i] = CheckCallName(names_[i].first, names_[i].second);
        if (auto* part = dynamic_cast<OgSegmentPartConcrete*>(State().outputPart)) {
            part_ = part;
            index_ = static_cast<uint32_t>(part->AssemblingIndex());
        }
    }
    void WriteModuleInfo(OgModuleReceiver* w) override {
        if (!call_ || !w || names_.empty() || !declared_[0])
            return;
        const std::string& caller = names_[0].first;
        OgSegmentPart* callerPart = nullptr;
        uint32_t offset = 0;
        OgModuleReceiver::Place place = w->FindFunction(caller, callerPart, offset);
        if (place == OgModuleReceiver::Place::Unknown)
            return;
        if (place == OgModuleReceiver::Place::External) {
            AsReportAt(AsError, 52, SourceRange(), caller.c_str());
            return;
        }
        AdFunctionRecord* from = FindRecord(caller);
        OgSegmentPart* part = part_ ? part_ : callerPart;
        uint32_t index = part_ ? index_ : 0;
        OgModuleReceiver::Frames locals, arguments;
        if (names_.size() < 2) {
            // A call through a pointer.
            for (const AdFrameRecord& frame : call_->frames)
                if (from)
                    from->frames.push_back(frame);
            if (!Collect(*call_, false, false, *w, locals) ||
                !Collect(*call_, true, false, *w, arguments))
                return;
            w->CallEntry(part, index, caller, locals, nullptr, arguments);
            if (from)
                from->used = true;
            return;
        }
        const std::string& callee = names_[1].first;
        OgSegmentPart* calleePart = nullptr;
        OgModuleReceiver::Place calleePlace = w->FindFunction(callee, calleePart, offset);
        if (!declared_[1] || calleePlace == OgModuleReceiver::Place::Unknown)
            return;
        AdFunctionRecord* to = FindRecord(callee);
        for (const AdFrameRecord& frame : call_->frames) {
            AdFunctionRecord* into = frame.argument ? to : from;
            if (into)
                into->frames.push_back(frame);
        }
        bool external = calleePlace == OgModuleReceiver::Place::External;
        OgModuleReceiver::Frames unused;
        if (external && to && !Collect(*to, true, true, *w, unused))
            return;
        if (!Collect(*call_, false, false, *w, locals) ||
            !Collect(*call_, true, false, *w, arguments))
            return;
        w->CallEntry(part, index, caller, locals, &callee, arguments);
        if (to)
            to->used = true;
    }

private:
    AdFunctionRecord* call_;
    std::vector<std::pair<std::string, DiSourceRange>> names_;
    bool declared_[2] = {false, false};
    OgSegmentPartConcrete* part_ = nullptr;
    uint32_t index_ = 0;
};

bool KeepsModuleInfo(AcAsmListItem* item) {
    return dynamic_cast<AdModuleInfoItem*>(item) != nullptr;
}

}  // namespace

ApAction AdFunction::Create(ApAction symbol, ApAction value) {
    AcState& state = State();
    std::string name;
    symbol >> name;
    DiSourceRange range = ApActionCurrentRange(symbol);
    AeExpression attributes;
    value >> attributes;
    if (!Building()) {
        state.items->Append(new AdFunctionItem(nullptr, range, attributes));
        return symbol;
    }
    // The name is entered in the text's symbol table, unless it is the
    // compiler's: its label may lie in another text, or come later.
    AcSymbol* entry = nullptr;
    bool compilerFunction = false;
    if (CompilerLabels() && state.symbolTable->AcSymbolTable::Lookup(name, entry) == 0) {
        compilerFunction = CompilerName(name) == 2;
    } else {
        state.symbolTable->Reference(name, range.Start());
        state.symbolTable->AcSymbolTable::Lookup(name, entry);
    }
    std::unique_ptr<AdFunctionRecord>& record = Records().functions[name];
    if (!record) {
        record = std::make_unique<AdFunctionRecord>();
        record->name = name;
    }
    // A second declaration is reported and writes nothing.
    bool again = record->function || compilerFunction || (entry && entry->function);
    if (again)
        AsReportAt(AsError, 45, range, name.c_str());
    int part = state.segmentHandler ? state.segmentHandler->CurrentPart() : -1;
    if (part >= 0) {
        if (state.segmentHandler->HoldsFunction(part))
            AsReportAt(AsError, 46, range);
        state.segmentHandler->MarkFunction(part);
    }
    if (entry)
        entry->function = true;
    record->function = true;
    record->range = range;
    Records().current = record.get();
    state.items->Append(new AdFunctionItem(again ? nullptr : record.get(), range, attributes));
    return symbol;
}

ApAction AdFunction::CreateFuncall(ApAction symbols) {
    AdFunctionRecord* call = nullptr;
    if (Building()) {
        Records().calls.push_back(std::make_unique<AdFunctionRecord>());
        call = Records().calls.back().get();
    }
    auto item = std::make_unique<AdFuncallItem>(call);
    do {
        std::string name;
        symbols >> name;
        item->Add(name, ApActionCurrentRange(symbols));
        if (call && call->name.empty())
            call->name = name;
    } while (ApActionNextKind(symbols));
    if (call)
        Records().current = call;
    State().items->Append(item.release());
    return symbols;
}

ApAction AdFunction::CreateFrame(ApAction dir, ApAction name, ApAction size, ApAction type) {
    AcState& state = State();
    bool argument = ApActionGetInt(dir) == 30002;
    DiSourceRange dirRange = ApActionCurrentRange(dir);
    std::string segment;
    name >> segment;
    DiSourceRange segmentRange = ApActionCurrentRange(name);
    AeExpression frameSize;
    size >> frameSize;
    std::string placement;
    type >> placement;
    DiSourceRange typeRange = ApActionCurrentRange(type);
    std::transform(placement.begin(), placement.end(), placement.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int kind = placement == "stack" ? 0 : placement == "static" ? 1 : -1;
    AdFunctionRecord* current = Building() ? Records().current : nullptr;
    if (Building() && kind < 0)
        AsReportAt(AsError, 44, typeRange);
    if (Building() && !current)
        AsReportAt(AsError, 43, dirRange);
    size_t index = 0;
    if (current) {
        index = current->frames.size();
        current->frames.push_back(AdFrameRecord{argument, segment, segmentRange, 0, kind, false});
    }
    state.items->Append(new AdFrameItem(current, index, frameSize));
    return dir;
}

void AdFunction::KeepModuleInfo(AcItemList& items) {
    for (AcAsmListItem* item : items.Take(KeepsModuleInfo))
        Records().items.emplace_back(item);
}

void AdFunction::WriteModuleInfo(OgModuleReceiver* receiver) {
    AdModuleRecords& records = Records();
    if (receiver) {
        // Functions first: the calls name them.
        for (auto& item : records.items)
            if (static_cast<AdModuleInfoItem*>(item.get())->WritesFunction())
                item->WriteModuleInfo(receiver);
        for (auto& item : records.items)
            if (!static_cast<AdModuleInfoItem*>(item.get())->WritesFunction())
                item->WriteModuleInfo(receiver);
        for (auto& item : records.items)
            item->CheckModuleInfo(receiver);
    }
    records.items.clear();
    records.calls.clear();
    records.functions.clear();
    records.current = nullptr;
}

ApAction AdFunction::CreateTest(ApAction dir, ApAction value) {
    int32_t code = ApActionGetInt(dir);
    AeExpression e;
    value >> e;
    if (code == 30075) {
        // TEST_BR: the distance from the directive to the target.
        // A difference, so that the solver finds it absolute when both ends
        // lie in one segment part.
        const AeLabelExpression* here = AdPlcAtCurrent(value);
        e.SubWith(*here);
    }
    AeExpression* solved = e.RegisterForSolving(0);
    AeExpression low(static_cast<int32_t>(-1879048192), DiSourceRange());
    AeExpression high(static_cast<int32_t>(1879048191), DiSourceRange());
    solved->SetLimit(1, low, high);
    State().items->Append(new AdTest(solved));
    return dir;
}

namespace {

class AdCfiItem : public AdDirective {
public:
    AdCfiItem(const DiSourceRange& range, ACfiOutput::RowCallback callback, void* context)
        : AdDirective(range), callback_(callback), context_(context) {}
    void Encode(int, int) override {}
    void Produced() override {
        if (!callback_)
            return;
        AeValue64 location;
        Location(location);
        ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
        out.SetLineRange(SourceRange());
        callback_(context_, location.Low(), State().outputPart);
    }

private:
    ACfiOutput::RowCallback callback_;
    void* context_;
};

// Where a data block started: the assembler's segment part, or the output
// part whose text is assembled line by line.
struct BlockPlace {
    int part = -1;
    OgSegmentPart* output = nullptr;
    int module = 0;
    bool operator==(const BlockPlace&) const = default;
};

bool CurrentPlace(BlockPlace& place) {
    AcState& state = State();
    place.part = state.segmentHandler ? state.segmentHandler->CurrentPart() : -1;
    place.output = state.outputPart;
    place.module = state.moduleHandler ? state.moduleHandler->CurrentModule() : 0;
    return place.part >= 0 || place.output;
}

std::map<std::string, BlockPlace>& BlockPlaces() {
    static std::map<std::string, BlockPlace> places;
    return places;
}

}  // namespace

ApAction AdCfi::Create(ApAction dir, ACfiOutput::RowCallback callback, void* context) {
    State().items->Append(new AdCfiItem(ApActionCurrentRange(dir), callback, context));
    return dir;
}

bool AdCfi::BeginDataBlock(const std::string& name, const std::string& common,
                           const DiSourceRange& range) {
    BlockPlace place;
    if (!CurrentPlace(place)) {
        AsReportAt(AsError, 71, range);
        return false;
    }
    ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
    int key = place.part >= 0 ? place.part : 0x40000000 + (place.output ? place.output->Number() : 0);
    if (!ACfiDataBuilder::Instance().Start(out, name, common, key))
        return false;
    BlockPlaces()[name] = place;
    return true;
}

bool AdCfi::EndDataBlock(const std::string& name, const DiSourceRange& range) {
    BlockPlace place;
    bool inPart = CurrentPlace(place);
    auto it = BlockPlaces().find(name);
    if (!inPart || (it != BlockPlaces().end() && !(it->second == place))) {
        AsReportAt(AsError, 71, range);
        return false;
    }
    return ACfiDataBuilder::Instance().End(ApCfiOutputBuilder::Instance(), name);
}
