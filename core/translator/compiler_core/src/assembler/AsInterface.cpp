/*
 * Assembles, measures and quotes single pieces of assembler source on behalf of the compiler,
 * whose labels answer the lookups. The factory starts one process-wide assembler state, and each
 * request runs through it: the text is parsed into an item list, quiet placement passes settle the
 * addresses, and a last pass encodes or sizes. Results that depend on nothing but the text, the
 * segment, the label answers and the current conditions are kept by text, so Assemble looks there
 * first and otherwise goes on to AssembleText. Because the state is shared, it has to be started
 * before an assembler object is used.
 */
#include "assembler/AsInterface.h"

#include "assembler/AbInstruction.h"
#include "assembler/AcAsmListItem.h"
#include "assembler/AcItemList.h"
#include "assembler/AcModuleHandler.h"
#include "assembler/AcParser.h"
#include "assembler/AcPasses.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AdData.h"
#include "assembler/AdFunction.h"
#include "assembler/AdModuleDirectives.h"
#include "assembler/AoPelix.h"
#include "assembler/AsMessages.h"
#include "output/OgAsmSource.h"
#include "output/OgOutputFilter.h"
#include "target/maxq/TaTargetConfig.h"
#include "util/GeChunkArena.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Built on first use and kept until the program ends. No block is released one by one, so the
// bytes and list text that AssembleText stores here stay valid after it returns.
GeChunkArena& BytePool() {
    static GeChunkArena pool(1024);
    return pool;
}

// Gives out the slot itself, so that CreateAssembler can fill it; it holds null until the first
// call that starts a fresh state. The pointer does not own the handler.
AcSegmentHandler*& SegmentHandler() {
    static AcSegmentHandler* handler = nullptr;
    return handler;
}

AoPelix*& DumpWriter() {
    static AoPelix* writer = nullptr;
    return writer;
}

// Where every instruction item lies and how long it is.
std::vector<int64_t> Layout() {
    // Two entries per instruction item, its location and then its size, so comparing two vectors
    // notices a move as well as a change of length. An item at 16 with size 4 adds 16, 4. Items
    // that are no instruction are skipped.
    std::vector<int64_t> layout;
    AcItemList& items = *AcGetState()->items;
    for (auto it = items.Begin(); it != items.End(); ++it) {
        if (AcInstruction* item = (*it)->AsInstruction()) {
            AeValue64 location;
            item->Location(location);
            layout.push_back(location.ToInt64());
            layout.push_back(item->StoredSize());
        }
    }
    return layout;
}

// Size passes without reports, at most passes of them, stopping early once a
// pass leaves every item where the previous one put it (a further pass could
// only repeat it).
void SettleQuietly(const AeValue64& start, int32_t passes) {
    // Intermediate passes may complain about places that are not settled yet. The scope hides
    // those reports, but they still raise AsReportCount, which AssembleText relies on.
    AsQuietScope quiet(true);
    std::vector<int64_t> previous;
    for (int32_t n = 0; n < passes; ++n) {
        AcPlacePass(start);
        std::vector<int64_t> layout = Layout();
        // In the first pass previous holds no layout yet. Without the check on n, a source that
        // has no instruction items would match the empty vector before two passes had been
        // compared.
        if (n > 0 && layout == previous)
            return;
        previous = std::move(layout);
    }
}

// Per-run bookkeeping that the previous run's items leave behind.
void PrepareCall() {
    // Has to run once the run scope is open and before the text is parsed, so that parsing meets a
    // handler without leftovers. The state may have no handler at all.
    AcState* state = AcGetState();
    if (state->segmentHandler)
        state->segmentHandler->Reset();
}

// Checks, resolves and validates every module before its code is produced.
std::vector<std::unique_ptr<AcModuleAssembly>> BeginModules() {
    // The assemblies come out in module order, and FinishModules later closes them in that same
    // order. Between the two calls lies the encoding pass.
    AcModuleHandler& modules = *AcGetState()->moduleHandler;
    std::vector<std::unique_ptr<AcModuleAssembly>> assemblies;
    for (int n = 0; n < modules.ModuleCount(); ++n)
        assemblies.push_back(modules.BeginModuleAssembly(n, AcGetState()->objectOutput));
    return assemblies;
}

// Each module is made the current one before it is finished, since the handler is otherwise left
// at whichever module was selected last.
void FinishModules(std::vector<std::unique_ptr<AcModuleAssembly>>& assemblies) {
    AcModuleHandler& modules = *AcGetState()->moduleHandler;
    for (auto& assembly : assemblies) {
        modules.SetModule(assembly->module);
        modules.FinishModuleAssembly(*assembly);
    }
}

} // namespace

OgAssemblerInterface* AsFactory::CreateAssembler(void* context, bool settingsFlag, bool keepState,
                                                 bool dumpFlag) {
    // With keepState set, the assembler joins the state that is already running and both
    // settingsFlag and dumpFlag go unused. Otherwise each call starts the state anew with default
    // settings plus the byte order.
    if (!keepState) {
        static std::unique_ptr<AcSegmentHandler> segments;
        static std::unique_ptr<AoPelix> writer;
        // The handler and the writer are made once and reused by later calls, so the dumpFlag of
        // the first such call holds for the whole process.
        if (!segments) {
            segments = std::make_unique<AcSegmentHandlerBuiltin>();
            writer = std::make_unique<AoPelix>(dumpFlag);
            SegmentHandler() = segments.get();
            DumpWriter() = writer.get();
        }
        AsSettingsConcrete settings;
        settings.littleEndian = settingsFlag;
        AcStartUp(settings, nullptr, SegmentHandler(), DumpWriter());
    }
    AsRegisterMessages();
    backend_->RegisterMessages();
    return new AsInterfaceConcrete(context, backend_);
}

// The factory and the assemblers it creates keep the bare backend pointer, so the back end must
// not be null and has to outlive them all. The caller receives the new factory.
OgAssemblerFactory* as_factory_new(AsBackendInterface* backend) {
    // The console takes message families only before it starts; the factory
    // is made during the setup, the assembler itself much later.
    AsRegisterMessages();
    backend->RegisterMessages();
    return new AsFactory(backend);
}

// Returns null when the name can be written as it stands, otherwise a new string with the quoted
// name, which the caller has to delete. For example, count_1 gives null unless the back end
// reserves it, while my.sym and the empty name are quoted.
std::string* AsInterfaceConcrete::MakeSymbolName(const std::string& name) {
    bool plain = !name.empty();
    for (char c : name) {
        // The cast keeps isalnum away from negative values, for which its behaviour is undefined,
        // and the test against 128 makes non-ASCII letters need quotes whatever the locale says.
        unsigned char u = static_cast<unsigned char>(c);
        if (!(u < 128 && std::isalnum(u)) && c != '?' && c != '_') {
            plain = false;
            break;
        }
    }
    if (plain && !IsReservedWord(name))
        return nullptr;
    return new std::string(AcQuoteName(name));
}

// A null word is treated as the empty word. The question then goes to the string overload, which
// asks the back end.
bool AsInterfaceConcrete::IsReservedWord(const char* word) {
    return IsReservedWord(std::string(word ? word : ""));
}

namespace {

// The address column of a list line.
std::string ListAddressText(uint32_t address) {
    std::string text;
    AcAppendListAddress(text, address);
    return text;
}

// Passes every question to the compiler's labels and notes the names looked
// up and their answers; a name not found, or any other question, marks the
// line as one to assemble every time.
class NotingFinder : public OgLabelFinder {
public:
    // Both the finder and the list are borrowed: the list belongs to AssembleText and must outlive
    // this object.
    NotingFinder(OgLabelFinder* labels, std::vector<AsInterfaceConcrete::KnownName>& names)
        : labels_(labels), names_(names) {}

    bool FindLabelInfo(const std::string& name, bool& externalOut, int32_t& numberOut,
                       uint32_t& offsetOut, int32_t& functionOut) override {
        bool found = labels_->FindLabelInfo(name, externalOut, numberOut, offsetOut, functionOut);
        if (!found) {
            // A name that is unknown now may be defined later, so an answer of "not found" cannot
            // be relied on for the next time.
            other_ = true;
            return found;
        }
        // Each name is listed once. If the same name gets two different answers within one line,
        // no single answer can be checked later, so the line is marked as well.
        for (const AsInterfaceConcrete::KnownName& known : names_) {
            if (known.name != name)
                continue;
            if (known.external != externalOut || known.number != numberOut ||
                known.offset != offsetOut || known.function != functionOut)
                other_ = true;
            return found;
        }
        names_.push_back({name, externalOut, numberOut, offsetOut, functionOut});
        return found;
    }
    OgAsmLabelConcrete* UseLabelByName(const std::string& name) override {
        other_ = true;
        return labels_->UseLabelByName(name);
    }
    OgAsmLabelConcrete* SymbolLabel(PaSymbol* symbol) override {
        other_ = true;
        return labels_->SymbolLabel(symbol);
    }
    bool FindSegment(const std::string& name, int32_t* numberOut) override {
        other_ = true;
        return labels_->FindSegment(name, numberOut);
    }
    void DeclareSegment(const std::string& name) override {
        other_ = true;
        labels_->DeclareSegment(name);
    }
    const std::string& ModeDirectiveText(int mode) override {
        other_ = true;
        return labels_->ModeDirectiveText(mode);
    }

    bool AskedOther() const { return other_; }

private:
    OgLabelFinder* labels_;
    std::vector<AsInterfaceConcrete::KnownName>& names_;
    bool other_ = false;
};

// The items of the line are one instruction, or a jump in its long form
// with the location mark it made, or one constant, space or REQUIRE
// directive that names no location; every symbol is an external or a label of the module
// that the compiler's labels answered for.
bool PlainItems(AcState& state, const std::vector<AsInterfaceConcrete::KnownName>& names) {
    // Must run while the line's item list is still the current one, because it walks the items and
    // symbols that parsing has left in the state.
    AcItemList& items = *state.items;
    AbInstruction* instruction = nullptr;
    AcAsmListItem* data = nullptr;
    int marks = 0;
    for (auto it = items.Begin(); it != items.End(); ++it) {
        AcAsmListItem* item = *it;
        if (item->IsErroneous() || item->FromExpansion())
            return false;
        if (dynamic_cast<AdPlc*>(item)) {
            // Marks are only counted here, since the jump they belong to may not have been seen
            // yet. The verdict on them falls after the loop.
            ++marks;
        } else if (auto* found = dynamic_cast<AbInstruction*>(item);
                   found && !instruction && !data) {
            instruction = found;
        } else if (!instruction && !data &&
                   (dynamic_cast<AdConstant*>(item) || dynamic_cast<AdSpace*>(item) ||
                    dynamic_cast<AdRequire*>(item))) {
            data = item;
        } else {
            return false;
        }
    }
    if (data) {
        if (marks != 0)
            return false;
    } else if (!instruction) {
        return false;
    }
    // The mark a jump makes for its distance.
    if (marks != 0) {
        // A single mark is accepted, and only beside a jump that encodes nothing but its target. A
        // mark next to any other instruction could bring the line's own address into the code.
        auto* jump = dynamic_cast<AbJump*>(instruction);
        if (marks != 1 || !jump || !jump->EncodesTargetOnly())
            return false;
    }
    // True only for names the compiler knew as labels of the module. A label that the line defines
    // itself is not among them and makes the line unfit for keeping, as its value follows the
    // address.
    auto answered = [&names](const std::string& name) {
        for (const AsInterfaceConcrete::KnownName& known : names)
            if (known.name == name)
                return !known.external;
        return false;
    };
    for (const AcSymbol* symbol : state.symbolTable->SymbolsInNameOrder())
        if (symbol->kind != AcSymbol::Extern &&
            !(symbol->kind == AcSymbol::Label && answered(symbol->name)))
            return false;
    return true;
}

} // namespace

// The settings are copied, not referenced, so a later change shows up in ConditionsHold. The
// core's two properties are copied beside the pointer because the same object could answer
// differently later.
AsInterfaceConcrete::Conditions AsInterfaceConcrete::CurrentConditions() {
    AcState* state = AcGetState();
    Conditions now;
    now.settings = state->settings;
    now.initial = state->initialSettings;
    now.config = TaTargetConfig::Instance;
    if (TaTargetConfig::Instance) {
        now.maxq68 = TaTargetConfig::Instance->IsMaxq68();
        now.accumulators = TaTargetConfig::Instance->GetAccumulatorCount();
    }
    return now;
}

bool AsInterfaceConcrete::ConditionsHold() const {
    auto same = [](const AsSettingsConcrete& x, const AsSettingsConcrete& y) {
        return x.littleEndian == y.littleEndian && x.optionWord == y.optionWord &&
               x.directivesInFirstColumn == y.directivesInFirstColumn &&
               x.mnemonicsInFirstColumn == y.mnemonicsInFirstColumn &&
               x.macroQuoteOpen == y.macroQuoteOpen && x.macroQuoteClose == y.macroQuoteClose &&
               x.caseSensitive == y.caseSensitive && x.defaultRadix == y.defaultRadix &&
               x.thirdValue == y.thirdValue && x.values == y.values && x.lastValue == y.lastValue;
    };
    const AcState* state = AcGetState();
    const TaTargetConfig* config = TaTargetConfig::Instance;
    // A missing configuration matches only a missing one, and the properties are read only when
    // there is an object to ask.
    return same(state->settings, conditions_.settings) &&
           same(state->initialSettings, conditions_.initial) && config == conditions_.config &&
           (!config || (config->IsMaxq68() == conditions_.maxq68 &&
                        config->GetAccumulatorCount() == conditions_.accumulators));
}

// Asks every name again and compares the full answer. A label that moved from offset 0x10 to 0x12
// therefore makes the line be assembled afresh. A line without names passes even with a null
// target; one with names then fails.
bool AsInterfaceConcrete::SameAnswers(const KnownLine& line, OgLabelFinder* target) {
    for (const KnownName& known : line.names) {
        bool external = false;
        int32_t number = 0, function = 0;
        uint32_t offset = 0;
        if (!target || !target->FindLabelInfo(known.name, external, number, offset, function) ||
            external != known.external || number != known.number ||
            offset != known.offset || function != known.function)
            return false;
    }
    return true;
}

uint32_t AsInterfaceConcrete::Assemble(int segment, uint32_t startAddress, OgAsmSource& source,
                                       OgLabelFinder* target, const DiSourcePosition& position) {
    // All kept lines share one set of conditions, so a single difference discards them all. The
    // next line kept records the new set.
    if (!known_.empty() && !ConditionsHold())
        known_.clear();
    // These are the same limits AssembleText sets for keeping a line: plain text, not inline, at
    // an even address.
    if (!source.preparedItem && !source.inlineFlag && (startAddress & 1) == 0) {
        auto known = known_.find(source.text);
        // The key is the text alone, so there is one entry per text. The same text in another
        // segment misses here, and its fresh result then replaces the entry if it can be kept.
        if (known != known_.end() && known->second.segment == segment &&
            SameAnswers(known->second, target)) {
            // The receiver is set just as on the fresh path, so the handler does not go on
            // pointing at the finder of an earlier call.
            AcState* state = AcGetState();
            if (state->segmentHandler)
                state->segmentHandler->SetReceiver(target);
            const KnownLine& line = known->second;
            // The code does not depend on the address, but the list line shows it. A line kept at
            // 0x100 and asked for at 0x200 gets a new address column for 0x200, followed by the
            // stored tail.
            std::string listText;
            if (line.listed) {
                listText = ListAddressText(startAddress);
                listText += line.listTail;
            }
            source.SetResult(static_cast<uint32_t>(line.bytes.size()),
                             line.bytes.empty() ? nullptr : line.bytes.data(), listText.c_str());
            return line.count;
        }
    }
    return AssembleText(segment, startAddress, source, target, position);
}

uint32_t AsInterfaceConcrete::AssembleText(int segment, uint32_t startAddress,
                                           OgAsmSource& source, OgLabelFinder* target,
                                           const DiSourcePosition& position) {
    AcState* state = AcGetState();
    std::vector<uint8_t> bytes;
    std::string listText;
    if (state->segmentHandler)
        state->segmentHandler->SetReceiver(target);
    AeValue64 total;
    bool keep = false;
    std::vector<KnownName> names;
    // A prepared item is already built, so it needs no parsing, scopes or size passes. Its stream
    // is reset first so that the count covers this encoding alone, and the mode is put back to 0
    // by hand. Such results are never kept.
    if (source.preparedItem) {
        state->mode = 2;
        source.preparedItem->Stream().Reset();
        AcEncodeItem(*source.preparedItem, bytes, listText);
        total = AeValue64::FromInt64(source.preparedItem->Stream().Count());
        state->mode = 0;
    } else {
        // Taken before parsing, so that any report from here on, even one hidden by a quiet scope,
        // keeps the line out of the store.
        int64_t reports = AsReportCount();
        bool candidate = !source.inlineFlag && (startAddress & 1) == 0;
        std::unique_ptr<NotingFinder> noting;
        if (target && candidate)
            noting = std::make_unique<NotingFinder>(target, names);
        {
            // The checks at the end of this block have to stay inside it, because the items they
            // read belong to these scopes.
            AcItemListScope scope;
            AcRunScope run(2, target, noting.get());
            PrepareCall();
            AcParseSourceText(source, position);
            // Sizing passes first, so that every label has its place before an
            // instruction that refers to it is encoded.
            AeValue64 start = AeValue64::FromUnsigned(startAddress);
            // The number of items bounds the passes: three items get at most three, fewer once the
            // layout repeats. The encoding pass follows in any case and is the one whose reports
            // are shown.
            SettleQuietly(start, state->items->Count());
            auto modules = BeginModules();
            total = AcEncodePass(bytes, listText, segment, start);
            FinishModules(modules);
            AdFunction::KeepModuleInfo(*state->items);
            keep = candidate && AsReportCount() == reports &&
                   !(noting && noting->AskedOther()) && PlainItems(*state, names);
        }
    }
    // Used both to find and to cut off the address column. The text must have its one newline at
    // the very end; when it has none, npos + 1 wraps to 0, which differs from the size, and the
    // line is not kept.
    std::string address = ListAddressText(startAddress);
    // Only the first list line's address is cut off, so a line listed on
    // more lines is assembled every time.
    if (keep && (listText.empty() || (listText.compare(0, address.size(), address) == 0 &&
                                      listText.find('\n') + 1 == listText.size()))) {
        // An empty store means no conditions are in force, so the first line kept records them for
        // all that follow.
        if (known_.empty())
            conditions_ = CurrentConditions();
        KnownLine& line = known_[source.text];
        line.segment = segment;
        line.count = total.Low();
        line.bytes = bytes;
        line.listed = !listText.empty();
        line.listTail = line.listed ? listText.substr(address.size()) : std::string();
        line.names = std::move(names);
    }
    uint8_t* stored = nullptr;
    if (!bytes.empty()) {
        stored = static_cast<uint8_t*>(BytePool().Allocate(bytes.size()));
        std::memcpy(stored, bytes.data(), bytes.size());
    }
    // The extra byte takes the terminating null, so even an empty list text yields a valid string,
    // whereas empty code is passed on as a null pointer.
    char* text = static_cast<char*>(BytePool().Allocate(listText.size() + 1));
    std::memcpy(text, listText.c_str(), listText.size() + 1);
    source.SetResult(static_cast<uint32_t>(bytes.size()), stored, text);
    return total.Low();
}

// Parses like AssembleText but encodes nothing and keeps nothing. No start address is given, so
// each line is sized from the same default location.
uint32_t AsInterfaceConcrete::MeasureSize(OgAsmSource& source, OgLabelFinder* target,
                                          const DiSourcePosition& position) {
    AcState* state = AcGetState();
    if (state->segmentHandler)
        state->segmentHandler->SetReceiver(target);
    AeValue64 total;
    if (source.preparedItem) {
        state->mode = 1;
        total = AeValue64::FromInt(AcSizeItem(*source.preparedItem));
        state->mode = 0;
    } else {
        AcItemListScope scope;
        AcRunScope run(1, target);
        PrepareCall();
        AcParseSourceText(source, position);
        // One pass is held back for the loud one that gives the total: three items mean at most
        // two quiet passes and then AcSizePass. With no items, no pass runs at all.
        int32_t passes = state->items->Count();
        if (passes > 0) {
            SettleQuietly(AeValue64(), passes - 1);
            total = AcSizePass(source, AeValue64());
        }
    }
    return total.Low();
}

// An immediate source that is a number needs a prefix word exactly when it
// lies outside 0..255 (AbImmSource, AbMoveImmSource, AbJumpImm), and nothing
// else about the line depends on it: a line that ends in such a literal,
// written in hexadecimal with at most four digits, is keyed by its range.
std::string AsInterfaceConcrete::SizeKey(const std::string& line) {
    // For example, a line ending in " #0x12" or " #0x00FF" ends in "#<byte>" in its key, and one
    // ending in " #0x100" in "#<word>". Any line that does not fit the pattern is its own key,
    // which costs only a separate measurement.
    size_t hash = line.rfind('#');
    if (hash == std::string::npos || hash == 0 || (line[hash - 1] != ' ' && line[hash - 1] != '\t'))
        return line;
    // Index of the first digit after "#0x". With more than four digits, or none, the line is
    // returned unchanged.
    size_t digits = hash + 3;
    if (line.compare(hash + 1, 2, "0x") != 0 || digits >= line.size() || line.size() - digits > 4)
        return line;
    uint32_t value = 0;
    for (size_t i = digits; i < line.size(); ++i) {
        char c = line[i];
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return line;
        // Setting bit 0x20 turns an upper-case letter into lower case, so both F and f give 5 + 10
        // = 15.
        value = value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : (c | 0x20) - 'a' + 10);
    }
    return line.substr(0, hash + 1) + (value <= 0xFF ? "<byte>" : "<word>");
}

void* AsInterfaceConcrete::CreateListing(OgFileStream*, OgMessageHandler*,
                                         const OgAssemblerListFlags&) {
    if (!AcGetState()->standaloneListing)
        return nullptr;
    AsReportFailure("AsInterfaceConcrete::CreateListing",
                    "the assembler's own listing is not available yet", DiSourceRange());
    return nullptr;
}

void AsInterfaceConcrete::DestroyListing(void*) {}

// The part is stored in the shared state, so it applies to every assembler object and stays set
// until the next call.
void AsInterfaceConcrete::SetOutputPart(OgSegmentPart* part) {
    AcGetState()->outputPart = part;
}

// Passes on what AdFunction holds. In this class it is filled by KeepModuleInfo when AssembleText
// parses a text; measuring a line or reusing a kept one adds nothing.
void AsInterfaceConcrete::WriteModuleInfo(OgModuleReceiver* receiver) {
    AdFunction::WriteModuleInfo(receiver);
}
