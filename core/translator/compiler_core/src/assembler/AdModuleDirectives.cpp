/*
 * Carries out the module-level directives: the static Create methods take operands off the parsed
 * action lists, update the shared assembler state and append an item to its item list. The module
 * handler's mode links the directives that open and close a module: MODULE sets 1, ENDMOD sets 2,
 * and meeting its own value already set is an error. Names go through the symbol table, so a
 * directive may mention a symbol before its definition. Work that needs final symbols or the
 * module's output waits in the items, in methods such as CheckModuleInfo and WriteModuleInfo.
 */
#include "assembler/AdModuleDirectives.h"

#include "assembler/AcItemList.h"
#include "assembler/AcListing.h"
#include "assembler/AcModuleHandler.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AsMessages.h"
#include "output/OgModuleReceiver.h"
#include "util/GeCheck.h"

#include <cinttypes>
#include <cstdio>

namespace {

AcState& State() { return *AcGetState(); }

// The end argument of ENDMOD and END: nothing, a name or an expression.
void ReadEndArgument(ApAction& arg, std::string& name, std::unique_ptr<AeExpression>& expression) {
    // Fills at most one of the two outputs; with no argument both keep what the caller put there,
    // an empty name and a null expression.
    switch (ApActionNextKind(arg)) {
    case ApActionNode::KEmpty:
        break;
    case ApActionNode::KSymbol:
        arg >> name;
        break;
    case ApActionNode::KExpression: {
        AeExpression e;
        arg >> e;
        expression.reset(e.RegisterForSolving(8));
        break;
    }
    default:
        GeCheck(false, "END(MOD) arguments format error");
        break;
    }
}

// The symbol of a name, created at the range when missing.
AcSymbol* Entry(const std::string& name, const DiSourceRange& range) {
    AcSymbolTable& table = *State().symbolTable;
    // Reference has to come first, because it makes the entry that Lookup then finds. Callers use
    // the result without a null test. The qualified call selects the base class's Lookup even if a
    // derived table overrides it.
    table.Reference(name, range.Start());
    AcSymbol* symbol = nullptr;
    table.AcSymbolTable::Lookup(name, symbol);
    return symbol;
}

// The symbol of the list's next name, created at the name's range when missing.
AcSymbol* NextSymbol(ApAction& list, std::string& name, DiSourceRange& range) {
    list >> name;
    // The range is that of the element just taken off the list, so it is read after the name and
    // before anything else is extracted.
    range = ApActionCurrentRange(list);
    return Entry(name, range);
}

DiSourceRange At(const DiSourcePosition& position) { return DiSourceRange(position, position); }

} // namespace

// ---------------------------------------------------------------------------
// MODULE and NAME

ApAction AdModule::Create(ApAction dir, ApAction args) {
    AcState& state = State();
    int code = ApActionGetInt(dir);
    DiSourceRange dirRange = ApActionCurrentRange(dir);
    std::string name;
    args >> name;
    int attribute = 0;
    // The item keeps the attribute on the solve list, whose passes report
    // its range check.
    std::unique_ptr<AeExpression> value;
    if (ApActionNextKind(args) == ApActionNode::KExpression) {
        AeExpression e;
        args >> e;
        value.reset(e.RegisterForSolving(0));
        value->AttachLimit(3, AeValue64(), AeValue64::FromInt(255));
        // The number is needed now for the module's info, so only an expression that passes this
        // check supplies it. Otherwise attribute stays 0, as it does without an expression, and
        // the item still keeps the expression.
        if (value->Validate(AeExpression::NotForward | AeExpression::NotExternal |
                                AeExpression::Absolute | AeExpression::OnSolveList,
                            1)) {
            AeValue64 v;
            value->Value(v);
            attribute = static_cast<int>(v.Low());
        }
    }
    AcModuleHandler& modules = *state.moduleHandler;
    // Mode 1 means an earlier MODULE has not been closed by ENDMOD. The error does not stop the
    // directive: the new module is still set up below.
    if (modules.Mode() == 1)
        AsReportAt(AsError, 27, dirRange);
    int kind = code == 30055 ? 2 : 1;
    int index;
    // Once a module has been seen, another MODULE creates a new one and switches to it. Before
    // that, the current module already exists and is only given its name, kind, number and
    // position.
    if (modules.ModuleSeen()) {
        index = modules.CreateModule(name, attribute, kind);
        modules.SwitchModule(index, dirRange.Start());
    } else {
        modules.SetModuleSeen();
        index = modules.CurrentModule();
        AcModuleInfo& m = modules.Info(index);
        m.directivePos = dirRange.Start();
        m.kind = kind;
        m.name = name;
        m.number = attribute;
    }
    modules.SetMode(1);
    AdModule* item = new AdModule(index, code == 30056);
    item->attribute_ = std::move(value);
    state.items->Append(item);
    return dir;
}

// Whatever the location was before the directive, the item after it starts from the default value.
void AdModule::NextLocation(AeValue64& out, const AeValue64&) { out = AeValue64(); }

// ---------------------------------------------------------------------------
// ENDMOD and END

AdEndmod::AdEndmod(const std::string& name, const AeExpression* expression) : name_(name) {
    // The item needs a copy of its own, since NewEndItem destroys the expression it read when it
    // returns.
    if (expression)
        expression_ = std::make_unique<AeExpression>(*expression);
}

namespace {

// The item of END or ENDMOD, with its entry given to the module handler.
template <class T> T* NewEndItem(ApAction& dir, ApAction& arg) {
    // The directive's code is not needed here; reading it makes the directive the current element,
    // whose range is asked for next.
    ApActionGetInt(dir);
    DiSourceRange range = ApActionCurrentRange(dir);
    std::string name;
    std::unique_ptr<AeExpression> expression;
    ReadEndArgument(arg, name, expression);
    State().moduleHandler->SetEntry(name, expression.get(), range);
    T* item = new T(name, expression.get());
    item->SetSourceRange(range);
    return item;
}

} // namespace

ApAction AdEndmod::Create(ApAction dir, ApAction arg) {
    AcState& state = State();
    AdEndmod* item = NewEndItem<AdEndmod>(dir, arg);
    // The test must precede SetMode(2), or every ENDMOD would be reported. With two ENDMOD lines
    // in a row the second finds mode 2 and gets error 6, yet its item is appended, marked as
    // erroneous.
    if (state.moduleHandler->Mode() == 2) {
        AsReportAt(AsError, 6, item->SourceRange());
        item->SetErroneous();
    }
    state.items->Append(item);
    state.moduleHandler->SetMode(2);
    return dir;
}

void AdEndmod::Encode(int, int) {
    AcState* state = AcGetState();
    // This is the mode of the assembler state, not the module handler's mode used above.
    if (state->mode == 2 && !AsIsQuiet() && state->autoSolveLists)
        state->autoSolveLists->DumpChecksIfPending(stream_.Bytes());
}

void AdEndmod::FormatListLine(int pass, const AcListFlags&, AcListing& listing) {
    AeValue64 location;
    Location(location);
    char address[32];
    // Pads to at least six upper-case hex digits: location 4660 is listed as 001234, and larger
    // values simply take more digits.
    std::snprintf(address, sizeof address, "%06" PRIX32, location.Low());
    DiSourcePosition p = ListPosition().Start();
    listing.AddLine(pass, FormatThreeColumns(address, "", SourceText()), p.File(), p.Line());
}

ApAction AdEnd::Create(ApAction dir, ApAction arg) {
    AcState& state = State();
    state.items->Append(NewEndItem<AdEnd>(dir, arg));
    state.input->FlushAndStop();
    return dir;
}

// ---------------------------------------------------------------------------
// RTMODEL and REQUIRE

ApAction AdRtModel::Create(ApAction dir, ApAction key, ApAction value) {
    AeExpression k, v;
    key >> k;
    value >> v;
    // Both operands are solved on the spot because their string values are read right below; the
    // item keeps plain strings and the value's range for a later conflict message.
    k.Solve(0, 0);
    v.Solve(0, 0);
    State().items->Append(new AdRtModel(k.StringValue(), v.StringValue(), v.GetSourceRange()));
    return dir;
}

void AdRtModel::WriteModuleInfo(OgModuleReceiver* receiver) {
    // The first item to write a key decides its value. A repeat with the same value is accepted
    // silently; if key K has '1' and a later item brings '2', error 50 says 'K' (was '1'
    // previously) and '1' stays.
    if (!receiver->HasRuntimeModelAttribute(key_)) {
        receiver->SetRuntimeModelAttribute(key_, value_);
        return;
    }
    std::string earlier = receiver->GetRuntimeModelAttribute(key_);
    if (earlier != value_) {
        std::string text = "'" + key_ + "' (was '" + earlier + "' previously)";
        AsReportAt(AsError, 50, valueRange_, text.c_str());
    }
}

ApAction AdRequire::Create(ApAction value) {
    AeExpression e;
    value >> e;
    AdRequire* item = new AdRequire;
    item->symbol_.reset(e.RegisterForSolving(0));
    State().items->Append(item);
    return value;
}

// ---------------------------------------------------------------------------
// PUBLIC, EXPORT, PUBWEAK and EXTERN

ApAction AdPublic::Create(ApAction dir, ApAction symbols) {
    AcState& state = State();
    bool weak = ApActionGetInt(dir) == 30063;
    AdPublic* item = nullptr;
    while (ApActionNextKind(symbols)) {
        std::string name;
        DiSourceRange range;
        AcSymbol* symbol = NextSymbol(symbols, name, range);
        // A symbol that is already public skips the checks, so repeating a name is harmless. A
        // rejected symbol still goes through the weak marking and into the item's entries.
        if (!symbol->isPublic) {
            if (symbol->kind == AcSymbol::Extern)
                AsReportAt(AsError, 13, range);
            else if (symbol->kind == AcSymbol::Set)
                AsReportAt(AsError, 20, range, name.c_str());
            else
                symbol->isPublic = true;
        }
        if (weak) {
            symbol->pubweak = true;
            if (symbol->segment >= 0 && state.segmentHandler)
                state.segmentHandler->MarkWeak(symbol->segment);
        }
        // One item serves the whole list and is made at the first name; it may be filled after
        // Append because the list holds this same pointer.
        if (!item) {
            item = new AdPublic;
            state.items->Append(item);
        }
        item->entries_.push_back(symbol);
    }
    return dir;
}

void AdPublic::CheckModuleInfo(OgModuleReceiver*) {
    AcSegmentHandler* segments = State().segmentHandler;
    for (AcSymbol* symbol : entries_) {
        // Kind, segment and weakness are read here rather than in Create, so a definition or a
        // PUBWEAK that follows the PUBLIC line still counts.
        if (symbol->kind == AcSymbol::Label && !symbol->pubweak && segments &&
            segments->RequiresWeak(symbol->segment))
            AsReportAt(AsWarning, 69, At(symbol->definitionPos), symbol->name.c_str());
    }
}

ApAction AdExtern::Create(ApAction symbols) {
    AcState& state = State();
    while (ApActionNextKind(symbols)) {
        std::string name;
        symbols >> name;
        DiSourceRange range = ApActionCurrentRange(symbols);
        std::string import;
        // A token after the name announces an import name; its value is read only to step over it.
        // Without one the import text stays empty.
        if (ApActionNextKind(symbols) == ApActionNode::KToken) {
            AeValue64 colon;
            ApActionGetToken(symbols, colon);
            symbols >> import;
        }
        AcSymbol* symbol = Entry(name, range);
        // Declaring a symbol external again changes nothing, so the import text of the first
        // declaration stands.
        if (symbol->kind == AcSymbol::Extern)
            continue;
        // Counterpart of the check in AdPublic::Create: error 13 appears whichever of PUBLIC and
        // EXTERN comes first.
        if (symbol->isPublic)
            AsReportAt(AsError, 13, range);
        // Only a placeholder can become external. A symbol that already has another meaning keeps
        // it and is reported, with error 20 for a Set symbol and 7 for the rest.
        if (symbol->placeholder) {
            symbol->kind = AcSymbol::Extern;
            symbol->placeholder = false;
            symbol->definitionPos = range.Start();
            symbol->importText = import;
        } else if (symbol->kind == AcSymbol::Set) {
            AsReportAt(AsError, 20, range, name.c_str());
        } else {
            AsReportAt(AsError, 7, range, name.c_str());
        }
    }
    state.items->Append(new AdExtern);
    return symbols;
}

// ---------------------------------------------------------------------------
// SYMBOL, BLOCK and OVERLOAD

ApAction AdSymbol::Create(ApAction label, ApAction dir, ApAction args) {
    AcState& state = State();
    std::string name;
    label >> name;
    DiSourceRange range = ApActionCurrentRange(label);
    AeExpression text;
    args >> text;
    // The second name is optional; when present it enters the table before the label does.
    if (ApActionNextKind(args) == ApActionNode::KSymbol) {
        std::string second;
        args >> second;
        Entry(second, ApActionCurrentRange(args));
    }
    Entry(name, range);
    state.items->Append(new AdSymbol);
    return dir;
}

namespace {
// BLOCK and OVERLOAD read the same operands and differ only in the type of item appended, which
// the caller must name because no parameter reveals it.
template <class Item>
ApAction BlockCreate(ApAction label, ApAction dir, ApAction symbol, ApAction value) {
    AcState& state = *AcGetState();
    std::string name, second;
    label >> name;
    DiSourceRange range = ApActionCurrentRange(label);
    symbol >> second;
    AeExpression e;
    value >> e;
    Entry(name, range);
    state.items->Append(new Item);
    return dir;
}
} // namespace

ApAction AdBlock::Create(ApAction label, ApAction dir, ApAction symbol, ApAction value) {
    return BlockCreate<AdBlock>(label, dir, symbol, value);
}

ApAction AdOverload::Create(ApAction label, ApAction dir, ApAction symbol, ApAction value) {
    return BlockCreate<AdOverload>(label, dir, symbol, value);
}
