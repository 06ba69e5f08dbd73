#include "assembler/AsInterface.h"

#include "assembler/AcAsmListItem.h"
#include "assembler/AcItemList.h"
#include "assembler/AcModuleHandler.h"
#include "assembler/AcParser.h"
#include "assembler/AcPasses.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AdFunction.h"
#include "assembler/AoPelix.h"
#include "assembler/AsMessages.h"
#include "output/OgAsmSource.h"
#include "util/GeChunkArena.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace {

GeChunkArena& BytePool() {
    static GeChunkArena pool(1024);
    return pool;
}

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
void SettleQuietly(OgAsmSource& source, const AeValue64& start, int32_t passes) {
    AsQuietScope quiet(true);
    std::vector<int64_t> previous;
    for (int32_t n = 0; n < passes; ++n) {
        AcSizePass(source, start);
        std::vector<int64_t> layout = Layout();
        if (n > 0 && layout == previous)
            return;
        previous = std::move(layout);
    }
}

// Per-run bookkeeping that the previous run's items leave behind.
void PrepareCall() {
    AcState* state = AcGetState();
    if (state->segmentHandler)
        state->segmentHandler->Reset();
}

// Checks, resolves and validates every module before its code is produced.
std::vector<std::unique_ptr<AcModuleAssembly>> BeginModules() {
    AcModuleHandler& modules = *AcGetState()->moduleHandler;
    std::vector<std::unique_ptr<AcModuleAssembly>> assemblies;
    for (int n = 0; n < modules.ModuleCount(); ++n)
        assemblies.push_back(modules.BeginModuleAssembly(n, AcGetState()->objectOutput));
    return assemblies;
}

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
    if (!keepState) {
        static std::unique_ptr<AcSegmentHandler> segments;
        static std::unique_ptr<AoPelix> writer;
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

OgAssemblerFactory* as_factory_new(AsBackendInterface* backend) {
    // The console takes message families only before it starts; the factory
    // is made during the setup, the assembler itself much later.
    AsRegisterMessages();
    backend->RegisterMessages();
    return new AsFactory(backend);
}

std::string* AsInterfaceConcrete::MakeSymbolName(const std::string& name) {
    bool plain = !name.empty();
    for (char c : name) {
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

bool AsInterfaceConcrete::IsReservedWord(const char* word) {
    return IsReservedWord(std::string(word ? word : ""));
}

uint32_t AsInterfaceConcrete::Assemble(int segment, uint32_t startAddress, OgAsmSource& source,
                                       OgLabelFinder* target, const DiSourcePosition& position) {
    AcState* state = AcGetState();
    std::vector<uint8_t> bytes;
    std::string listText;
    if (state->segmentHandler)
        state->segmentHandler->SetReceiver(target);
    AeValue64 total;
    if (source.preparedItem) {
        state->mode = 2;
        source.preparedItem->Stream().Reset();
        AcEncodeItem(*source.preparedItem, bytes, listText);
        total = AeValue64::FromInt64(source.preparedItem->Stream().Count());
        state->mode = 0;
    } else {
        AcItemListScope scope;
        AcRunScope run(2, target);
        PrepareCall();
        AcParseSourceText(source, position);
        // Sizing passes first, so that every label has its place before an
        // instruction that refers to it is encoded.
        AeValue64 start = AeValue64::FromUnsigned(startAddress);
        SettleQuietly(source, start, state->items->Count());
        auto modules = BeginModules();
        total = AcEncodePass(bytes, listText, segment, start);
        FinishModules(modules);
        AdFunction::KeepModuleInfo(*state->items);
    }
    uint8_t* stored = nullptr;
    if (!bytes.empty()) {
        stored = static_cast<uint8_t*>(BytePool().Allocate(bytes.size()));
        std::memcpy(stored, bytes.data(), bytes.size());
    }
    char* text = static_cast<char*>(BytePool().Allocate(listText.size() + 1));
    std::memcpy(text, listText.c_str(), listText.size() + 1);
    source.SetResult(static_cast<uint32_t>(bytes.size()), stored, text);
    return total.Low();
}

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
        int32_t passes = state->items->Count();
        if (passes > 0) {
            SettleQuietly(source, AeValue64(), passes - 1);
            total = AcSizePass(source, AeValue64());
        }
    }
    return total.Low();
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

void AsInterfaceConcrete::SetOutputPart(OgSegmentPart* part) {
    AcGetState()->outputPart = part;
}

void AsInterfaceConcrete::WriteModuleInfo(OgModuleReceiver* receiver) {
    AdFunction::WriteModuleInfo(receiver);
}
