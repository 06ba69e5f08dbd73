// Function, frame, call, CFI and test directives. The function and frame
// lines are checked here; the records they describe are not written to the
// object module yet. CFI lines call the row callback their data-block
// directive left once their object code is produced.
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
#include "output/OgSegmentPart.h"

#include <map>
#include <string>
#include <vector>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

AcState& State() { return *AcGetState(); }

class AdFunctionItem : public AdDirective {};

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

// FUNCALL's check of one name: known, and declared with FUNCTION.
void CheckCallName(const std::string& name, const DiSourceRange& range) {
    AcSymbol* symbol = nullptr;
    if (State().symbolTable->AcSymbolTable::Lookup(name, symbol) == 0 || !symbol ||
        (symbol->placeholder && !symbol->function))
        AsReportAt(AsError, 12, range, name.c_str());
    else if (!symbol->function)
        AsReportAt(AsError, 31, range, name.c_str());
}

// FUNCALL caller [, callee]: its names are checked once the whole text is
// read, so that a function declared further down can be named.
class AdFuncallItem : public AdDirective {
public:
    void Add(const std::string& name, const DiSourceRange& range) {
        names_.push_back({name, range});
    }
    void Encode(int, int) override {}
    void Produced() override {
        for (const auto& [name, range] : names_)
            CheckCallName(name, range);
    }

private:
    std::vector<std::pair<std::string, DiSourceRange>> names_;
};

}  // namespace

ApAction AdFunction::Create(ApAction symbol, ApAction value) {
    AcState& state = State();
    std::string name;
    symbol >> name;
    DiSourceRange range = ApActionCurrentRange(symbol);
    AeExpression attributes;
    value >> attributes;
    state.symbolTable->Reference(name, range.Start());
    AcSymbol* entry = nullptr;
    state.symbolTable->AcSymbolTable::Lookup(name, entry);
    if (entry && entry->function)
        AsReportAt(AsError, 45, range, name.c_str());
    int part = state.segmentHandler ? state.segmentHandler->CurrentPart() : -1;
    if (part >= 0) {
        if (state.segmentHandler->HoldsFunction(part))
            AsReportAt(AsError, 46, range);
        state.segmentHandler->MarkFunction(part);
    }
    if (entry)
        entry->function = true;
    state.functionDeclared = true;
    state.items->Append(new AdFunctionItem);
    return symbol;
}

ApAction AdFunction::CreateFuncall(ApAction symbols) {
    auto item = std::make_unique<AdFuncallItem>();
    do {
        std::string name;
        symbols >> name;
        item->Add(name, ApActionCurrentRange(symbols));
    } while (ApActionNextKind(symbols));
    State().functionDeclared = true;
    State().items->Append(item.release());
    return symbols;
}

ApAction AdFunction::CreateFrame(ApAction dir, ApAction name, ApAction size, ApAction type) {
    AcState& state = State();
    DiSourceRange dirRange = ApActionCurrentRange(dir);
    std::string segment;
    name >> segment;
    AeExpression frameSize;
    size >> frameSize;
    std::string placement;
    type >> placement;
    DiSourceRange typeRange = ApActionCurrentRange(type);
    std::transform(placement.begin(), placement.end(), placement.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (placement != "stack" && placement != "static")
        AsReportAt(AsError, 44, typeRange);
    if (!state.functionDeclared)
        AsReportAt(AsError, 43, dirRange);
    state.items->Append(new AdFunctionItem);
    return dir;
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
