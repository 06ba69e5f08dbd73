/*
 * Collects a module's functions, call sites and per-stack usages, then answers queries about them.
 * Work runs in two phases split by done_: the building methods pass through Mutable and fill
 * functions_, numbers_ and frameKinds_, then Finish enters external callees, raises argument
 * frames and sets done_, after which checked queries pass through Query. The entries for assembled
 * text skip both gates and write into the same tables directly. Stack usages are vectors indexed
 * by a frame kind's position in frameKinds_, so that list only grows at its end.
 */
#include "output/OgModuleFunctions.h"

#include "backend/BeStackObject.h"
#include "console/MsConsole.h"
#include "output/OgModuleLabels.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {

// A null label, or one without a concrete form, takes the largest number and so sorts behind the
// numbered labels.
uint32_t NumberOf(const OgAsmLabel* label) {
    const OgAsmLabelConcrete* concrete = label ? label->AsConcrete() : nullptr;
    return concrete ? concrete->Number() : UINT32_MAX;
}

// The accessors return references, so the fallback for an unknown function has to outlive the
// call; one static vector serves them.
const OgIdVector& EmptyVector() {
    static const OgIdVector empty;
    return empty;
}

} // namespace

// Raising {8, 0} to {4, 12, 16} first grows it to {8, 0, 0} and then gives {8, 12, 16}. When the
// other vector is shorter, the entries past its end stay as they are.
void OgIdVector::RaiseTo(const OgIdVector& other) {
    if (other.values_.size() > values_.size())
        values_.resize(other.values_.size(), 0);
    for (size_t i = 0; i < other.values_.size(); ++i)
        values_[i] = std::max(values_[i], other.values_[i]);
}

// Orders by number rather than by address, which keeps walks over the tables repeatable from run
// to run. Names decide only between equal numbers, and the a != b test answers a pointer compared
// with itself without touching its name. Labels equal in both number and name count as one key.
bool OgModuleFunctionsQuery::LabelLess::operator()(const OgAsmLabel* a, const OgAsmLabel* b) const {
    uint32_t na = NumberOf(a), nb = NumberOf(b);
    if (na != nb)
        return na < nb;
    return a != b && a->Name() < b->Name();
}

const OgModuleFunctionsQuery& OgModuleFunctionsQuery::Query() const {
    GeCheck(done_, "OgModuleFunctions -- Not done yet");
    return *this;
}

const OgFunctionRecord* OgModuleFunctionsQuery::Find(const OgAsmLabel* label) const {
    auto it = functions_.find(label);
    return it == functions_.end() ? nullptr : &it->second;
}

uint8_t OgModuleFunctionsQuery::GetModuleFlags() const {
    return Query().moduleFlags_;
}

// The index is the position at which the frame kind was appended, the same value its Index()
// returns. An index past the end gives null instead of failing.
const OgFrameKind* OgModuleFunctionsQuery::GetStack(uint32_t index) const {
    Query();
    return index < frameKinds_.size() ? frameKinds_[index].get() : nullptr;
}

bool OgModuleFunctionsQuery::IsStackSegment(const std::string& name) const {
    Query();
    for (const auto& kind : frameKinds_) {
        if (kind->Owner() && kind->Owner()->Name() == name)
            return true;
    }
    return false;
}

// Compares owners by pointer, where IsStackSegment compares them by name; two owners with the same
// name are distinct here.
bool OgModuleFunctionsQuery::IsStackOwner(const BeStackObject* object) const {
    Query();
    for (const auto& kind : frameKinds_) {
        if (kind->Owner() == object)
            return true;
    }
    return false;
}

bool OgModuleFunctionsQuery::IsKnownFunction(const OgAsmLabel* label) const {
    return Query().Find(label) != nullptr;
}

// An unknown function fails the check; if control still comes back, the caller gets an empty
// vector, whose entries all read as 0.
const OgIdVector& OgModuleFunctionsQuery::GetLocMax(const OgAsmLabel* label) const {
    const OgFunctionRecord* f = Query().Find(label);
    GeCheck(f != nullptr, "OgModuleFunctions -- LocMax: unknown function");
    return f ? f->localMaximum : EmptyVector();
}

const OgIdVector& OgModuleFunctionsQuery::GetEnter(const OgAsmLabel* label) const {
    const OgFunctionRecord* f = Query().Find(label);
    GeCheck(f != nullptr, "OgModuleFunctions -- Enter: unknown function");
    return f ? f->enter : EmptyVector();
}

uint32_t OgModuleFunctionsQuery::GetFdef(const OgAsmLabel* label) const {
    const OgFunctionRecord* f = Query().Find(label);
    GeCheck(f != nullptr, "OgModuleFunctions -- Fdef: unknown function");
    return f ? f->fdef : 0;
}

const std::vector<OgCallRecord>& OgModuleFunctionsQuery::GetCalls(const OgAsmLabel* label) const {
    static const std::vector<OgCallRecord> none;
    const OgFunctionRecord* f = Query().Find(label);
    GeCheck(f != nullptr, "OgModuleFunctions -- Calls: unknown function");
    return f ? f->calls : none;
}

// Unlike the usage getters, the three call-flag queries treat an unknown function as an ordinary
// case and answer false.
bool OgModuleFunctionsQuery::HasDirectCalls(const OgAsmLabel* label) const {
    const OgFunctionRecord* f = Query().Find(label);
    return f && (f->callFlags & 1);
}

bool OgModuleFunctionsQuery::HasIndirectCalls(const OgAsmLabel* label) const {
    const OgFunctionRecord* f = Query().Find(label);
    return f && (f->callFlags & 2);
}

bool OgModuleFunctionsQuery::HasInlineAsm(const OgAsmLabel* label) const {
    const OgFunctionRecord* f = Query().Find(label);
    return f && (f->callFlags & 4);
}

// The number comes from numbers_, which covers external functions as well as defined ones. A miss
// is reported by name, so the label must not be null; FindFunctionNumber is the silent form.
int32_t OgModuleFunctionsQuery::GetFunctionNumber(const OgAsmLabel* label) const {
    Query();
    auto it = numbers_.find(label);
    if (it == numbers_.end()) {
        MsConsole::Instance().ReportInternalError("OgModuleFunctions",
                                                  "Unknown function: " + label->Name());
        return -1;
    }
    return it->second;
}

// A function without a record is accepted here and reads as passing nothing on any stack, whereas
// GetEnter and GetLocMax check for one.
const OgIdVector& OgModuleFunctionsQuery::GetArgFrame(const OgAsmLabel* label) const {
    const OgFunctionRecord* f = Query().Find(label);
    return f ? f->argumentFrame : EmptyVector();
}

int32_t OgModuleFunctionsQuery::FindFunctionNumber(const OgAsmLabel* label) const {
    auto it = numbers_.find(label);
    return it == numbers_.end() ? -1 : it->second;
}

// The pointers lead into map nodes, which do not move when further functions are inserted.
std::vector<const OgFunctionRecord*> OgModuleFunctionsQuery::Functions() const {
    std::vector<const OgFunctionRecord*> all;
    for (const auto& [label, record] : functions_)
        all.push_back(&record);
    return all;
}

// --- Building -----------------------------------------------------------------

OgModuleFunctionsConcrete& OgModuleFunctionsConcrete::Mutable() {
    GeCheck(!done_, "OgModuleFunctions -- Already done");
    return *this;
}

// Functions and externals draw from one counter in the order they are first entered. A label met
// again keeps its number and uses up none.
void OgModuleFunctionsConcrete::Number(const OgAsmLabel* label) {
    if (!numbers_.count(label))
        numbers_[label] = nextNumber_++;
}

// The size is read before the push, so the first frame kind gets index 0 and the next 1. Each
// object is allocated on its own, so the returned pointer survives growth of the vector; the table
// keeps ownership.
OgFrameKind* OgModuleFunctionsConcrete::NewFrameKind(BeStackObject* owner, uint32_t value) {
    Mutable();
    frameKinds_.push_back(std::make_unique<OgFrameKindConcrete>(
        0, owner, static_cast<uint32_t>(frameKinds_.size()), value));
    return frameKinds_.back().get();
}

OgFrameKind* OgModuleFunctionsConcrete::NewFrameKindAlternative(BeStackObject* owner,
                                                                uint32_t value) {
    Mutable();
    frameKinds_.push_back(std::make_unique<OgFrameKindConcrete>(
        1, owner, static_cast<uint32_t>(frameKinds_.size()), value));
    return frameKinds_.back().get();
}

void OgModuleFunctionsConcrete::DefineFunction(const OgFunctionRecord& record, OgSegmentPart* part,
                                               uint32_t offset) {
    Mutable();
    // The first definition wins: a second one must not replace a record that may already hold
    // calls and flags.
    if (functions_.count(record.label)) {
        GeCheck(false, "OgModuleFunctions -- Function declared twice");
        return;
    }
    StoreFunction(record, part, offset);
}

void OgModuleFunctionsConcrete::StoreFunction(const OgFunctionRecord& record, OgSegmentPart* part,
                                              uint32_t offset) {
    OgFunctionRecord& stored = functions_[record.label] = record;
    stored.part = part;
    stored.offset = offset;
    Number(record.label);
    // The low three attribute bits of the stored functions are merged for the module: attributes 1
    // and 4 together give module flags 5.
    moduleFlags_ |= record.attributes & 7;
}

// The caller must have a record before its calls arrive. The callee's argument frame is only kept
// with the call here; Finish or EnterAssembledCall applies it to the callee.
bool OgModuleFunctionsConcrete::StoreCall(const OgCallRecord& call, OgSegmentPart* part,
                                          uint32_t offset) {
    auto it = functions_.find(call.caller);
    if (it == functions_.end()) {
        GeCheck(false, "OgModuleFunctions -- Unknown caller");
        return false;
    }
    OgCallRecord& stored = it->second.calls.emplace_back(call);
    stored.part = part;
    stored.offset = offset;
    // The bits accumulate, so a caller with one direct and one indirect call ends up with 3.
    it->second.callFlags |= call.callee ? 1 : 2;
    return true;
}

void OgModuleFunctionsConcrete::AddCall(const OgCallRecord& call, OgSegmentPart* part,
                                        uint32_t offset) {
    Mutable();
    StoreCall(call, part, offset);
}

void OgModuleFunctionsConcrete::SetHasInlineAsm(const OgAsmLabel* label) {
    Mutable();
    auto it = functions_.find(label);
    if (it == functions_.end()) {
        GeCheck(false, "OgModuleFunctions -- SetHasInlineAsm for unknown function");
        return;
    }
    it->second.callFlags |= 4;
}

// A label already in the table is left alone, so a defined function never loses its record to this
// call. A new record has no part and offset 0.
void OgModuleFunctionsConcrete::AddExternalFunction(OgAsmLabel* label) {
    Mutable();
    if (functions_.count(label))
        return;
    OgFunctionRecord& record = functions_[label];
    record.label = label;
    Number(label);
}

// Entering the label first ensures that the record found below has its label and number set, and
// also applies the check that building is still open.
void OgModuleFunctionsConcrete::SetFdef(OgAsmLabel* label, uint32_t word) {
    AddExternalFunction(label);
    functions_[label].fdef = word;
}

void OgModuleFunctionsConcrete::Finish() {
    Mutable();
    // Calls of external callees enter the callees first; the map must not
    // change while it is walked.
    std::vector<OgAsmLabel*> externals;
    for (auto& [label, record] : functions_) {
        for (const OgCallRecord& call : record.calls) {
            if (call.callee && call.callee->IsExternal())
                externals.push_back(call.callee);
        }
    }
    // A callee may be listed once per call site; AddExternalFunction ignores the repeats.
    for (OgAsmLabel* callee : externals)
        AddExternalFunction(callee);
    // Now that the externals have records, each callee takes the maximum over its calls: sites
    // passing {8} and {4, 12} leave {8, 12}. Only values change here, not keys, so walking the map
    // stays valid. A callee that is neither defined nor external has no record and is passed over.
    for (auto& [label, record] : functions_) {
        for (const OgCallRecord& call : record.calls) {
            if (!call.callee)
                continue;
            auto callee = functions_.find(call.callee);
            if (callee != functions_.end())
                callee->second.argumentFrame.RaiseTo(call.calleeArgumentFrame);
        }
    }
    // Set last, because AddExternalFunction above still goes through Mutable.
    done_ = true;
}

// --- Entries of assembled text ----------------------------------------------------

namespace {

// A frame that assembled text names by its segment, when no stack of the
// back end has that segment.
class OgAssembledStack : public BeStackObject {
public:
    OgAssembledStack(std::string name, bool isStatic) : name_(std::move(name)), static_(isStatic) {}
    // Assembled stacks share this one identity, so it cannot tell them apart; their names do.
    uint32_t Identity() const override { return UINT32_MAX; }
    bool IsStatic() const override { return static_; }
    std::string Name() const override { return name_; }

private:
    std::string name_;
    bool static_;
};

} // namespace

// Looks for a frame of this segment and kind before making one. If the segment is known only with
// the other kind, the new entry shares that owner: with kind 0 at index 0, asking for a static
// frame appends kind 1 at the next free index under the same owner. Appending leaves the indices
// used in existing usage vectors valid.
OgFrameKind* OgModuleFunctionsConcrete::AssembledFrameKind(bool isStatic, const std::string& segment) {
    uint8_t kind = isStatic ? 1 : 0;
    BeStackObject* owner = nullptr;
    for (const auto& frame : frameKinds_) {
        if (!frame->Owner() || frame->Owner()->Name() != segment)
            continue;
        if (frame->Kind() == kind)
            return frame.get();
        owner = frame->Owner();
    }
    if (!owner) {
        // Frame kinds hold their owner as a plain pointer, so the table itself keeps the new stack
        // alive.
        assembledStacks_.push_back(std::make_unique<OgAssembledStack>(segment, isStatic));
        owner = assembledStacks_.back().get();
    }
    frameKinds_.push_back(std::make_unique<OgFrameKindConcrete>(
        kind, owner, static_cast<uint32_t>(frameKinds_.size()), 0));
    return frameKinds_.back().get();
}

void OgModuleFunctionsConcrete::EnterAssembledFunction(const OgFunctionRecord& record,
                                                       OgSegmentPart* part, uint32_t offset) {
    // Goes straight to StoreFunction, since DefineFunction would fail its check on a finished
    // table.
    if (!functions_.count(record.label))
        StoreFunction(record, part, offset);
}

void OgModuleFunctionsConcrete::EnterAssembledExternal(OgAsmLabel* label,
                                                       const OgIdVector& argumentFrame) {
    OgFunctionRecord& record = functions_[label];
    // An empty label shows that the lookup has just created the record. An existing one, defined
    // functions included, only has its argument frame raised.
    if (!record.label) {
        record.label = label;
        Number(label);
    }
    record.argumentFrame.RaiseTo(argumentFrame);
}

void OgModuleFunctionsConcrete::SetAssembledAttributes(OgAsmLabel* label, uint32_t word) {
    // The empty vector raises nothing; the call is there to make sure the record exists and is
    // numbered.
    EnterAssembledExternal(label, OgIdVector());
    functions_[label].fdef = word;
}

void OgModuleFunctionsConcrete::EnterAssembledCall(const OgCallRecord& call, OgSegmentPart* part,
                                                   uint32_t offset) {
    // Finish has already run, so the callee's frame is raised at once. If the caller is unknown
    // the callee is not entered either. Unlike in Finish, the callee gets a record whether or not
    // it is external.
    if (StoreCall(call, part, offset) && call.callee)
        EnterAssembledExternal(call.callee, call.calleeArgumentFrame);
}
