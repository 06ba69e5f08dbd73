/*
 * Collects what the back end and the assembler add to one module at a time and turns it into list
 * files and an object file. StartModule makes fresh label and function tables, the New and Label
 * calls fill them, and EndModule numbers, orders, places and resolves the parts, runs the
 * assembler and writes the outputs before Teardown discards the module. Each output goes through
 * EmitModule, which sends one fixed sequence of events to an OgOutputFilter, so listings and
 * object writers differ in the filter and not in the walk. The object is also what the assembler
 * calls back, to find labels and segments and to enter functions, frames and calls found in
 * assembled text. The segment parts, the labels and the error count of the console are the state
 * these steps share, and their order matters because later steps read numbers that earlier ones
 * set.
 */
#include "output/OgOutputConcrete.h"

#include "assembler/AcState.h"
#include "assembler/AsMessages.h"
#include "assembler/OgFileStream.h"
#include "backend/BeStackObject.h"
#include "console/MsConsole.h"
#include "output/OgAsmSource.h"
#include "output/OgAssemblerInterface.h"
#include "output/OgAssemblerListingFilter.h"
#include "output/OgCompilerListingFilter.h"
#include "output/OgListingText.h"
#include "output/OgMemoryUsage.h"
#include "output/OgMessageHandler.h"
#include "output/OgModuleFunctions.h"
#include "output/OgModuleLabels.h"
#include "output/OgNameHandler.h"
#include "output/OgSegmentPart.h"
#include "output/OgVariableLocation.h"
#include "output/elf/OgElfModule.h"
#include "output/pelix/OgPelixModule.h"
#include "parser/DiBlock.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <cctype>
#include <queue>
#include <sstream>

namespace {

// A label key when there is no symbol: a line that begins with an identifier
// (or nothing) and a colon loses both.
std::string WithoutLabel(const std::string& line) {
    // Just the first colon counts. "foo: NOP" gives " NOP" and ": NOP" gives " NOP", while "  foo:
    // NOP" comes back whole, because the leading blanks are not part of an identifier. A colon
    // further along in an operand is kept for the same reason: the text before it holds blanks.
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return line;
    std::string before = line.substr(0, colon);
    bool identifier = before.empty() ||
                      ((before[0] == '_' || std::isalpha(static_cast<unsigned char>(before[0]))) &&
                       std::all_of(before.begin(), before.end(), [](char c) {
                           // The cast to unsigned char is needed here and above: the character
                           // functions of cctype are undefined for negative values, which a plain
                           // char may hold.
                           return c == '_' || std::isalnum(static_cast<unsigned char>(c));
                       }));
    return identifier ? line.substr(colon + 1) : line;
}

} // namespace

OgOutputConcrete::OgOutputConcrete(const OgSettingsConcrete& settings)
    : settings_(settings), runtimeModel_(settings.runtimeModel), moduleName_(settings.moduleName),
      programModule_(settings.programModule) {
    // Without a factory assembler_ stays null. The rest of the class allows for that: the
    // measuring methods then return 0, and EndModule skips the module information.
    if (settings_.assemblerFactory)
        assembler_.reset(settings_.assemblerFactory->CreateAssembler(
            static_cast<OgLabelFinder*>(this), settings_.littleEndian != 0,
            settings_.assemblerMode != 0, settings_.pelixLevel3 != 0));
    bool diagnostics = std::any_of(
        settings_.compilerListFiles.begin(), settings_.compilerListFiles.end(),
        [](const OgListFileRequest& request) { return request.includeDiagnostics != 0; });
    // The C list files show the diagnostics of the whole run.
    if (diagnostics) {
        // The handler is added at construction, before a module is opened, so that it also
        // receives messages reported ahead of the first StartModule.
        messageHandler_ = std::make_unique<OgMessageHandler>();
        MsConsole::Instance().AddMessageHandler(messageHandler_.get());
    }
}

OgOutputConcrete::~OgOutputConcrete() {
    Teardown();
    // The console was given a plain pointer, so the handler must be taken off its list before the
    // member that owns it is destroyed.
    if (messageHandler_)
        MsConsole::Instance().RemoveMessageHandler(messageHandler_.get());
}

OgOutputConcrete* OgOutputConcrete::ProcessInstance(const OgSettingsConcrete& settings) {
    // The settings count on the first call alone; later calls return the same object and ignore
    // their argument.
    static std::unique_ptr<OgOutputConcrete> instance;
    if (!instance)
        instance = std::make_unique<OgOutputConcrete>(settings);
    return instance.get();
}

OgModuleLabels& OgOutputConcrete::Labels() {
    // Methods that need the label table go through this check, because labels_ is null before
    // StartModule and again after Teardown. Code that uses labels_ directly relies on an earlier
    // Labels() call or on running inside EndModule.
    GeCheck(labels_ != nullptr, "OgOutputConcrete -- no module open");
    return *labels_;
}

OgModuleFunctionsConcrete& OgOutputConcrete::Functions() {
    GeCheck(functions_ != nullptr, "OgOutputConcrete -- no module open");
    return *functions_;
}

// --- Module -------------------------------------------------------------------

void OgOutputConcrete::StartModule(const OgModuleRecord& record) {
    // The record is copied, but the debug data and the line sequence it points to are not, so they
    // must live until EndModule returns.
    module_ = record;
    labels_ = std::make_unique<OgModuleLabels>(settings_.pelixLevel1 != 0,
                                               settings_.elfLabelNames != 0, assembler_.get());
    functions_ = std::make_unique<OgModuleFunctionsConcrete>();
    labelUses_ = std::make_unique<OgVariableLocationTable>();
    measuredLines_.clear();
    measuredTexts_.clear();
    startFunctionValues_.clear();
    normalParts_.clear();
    otherParts_.clear();
    // Name, program flag and start label go back to their defaults here, so SetModuleName,
    // SetProgramModule and SetStartLabel take effect just when they are called after StartModule.
    // The runtime model is reset in Teardown instead, so attributes set between two modules
    // survive into the next one.
    moduleName_ = settings_.moduleName;
    programModule_ = settings_.programModule;
    hasStart_ = 0;
    startLabel_ = nullptr;
    startOffset_ = 0;
    lineSequence_.reset();
    // This tests the debug setting as it stands now. A source that asks for debugger support is
    // not noticed before CompleteModule, which is too late for the copy made here for this module.
    if (settings_.debugInfo && record.lineSequence) {
        lineSequence_ = std::make_unique<OgSourceLineSequence>();
        OgSourceLineSequence::Builder builder(*lineSequence_);
        record.lineSequence->ForEachFile(builder);
    }
}

void OgOutputConcrete::Teardown() {
    // Clearing the two lists destroys the parts, so a part pointer handed out by one of the New
    // methods must not be used after EndModule.
    normalParts_.clear();
    otherParts_.clear();
    labels_.reset();
    functions_.reset();
    labelUses_.reset();
    measuredLines_.clear();
    measuredTexts_.clear();
    startFunctionValues_.clear();
    // Attributes added by SetRuntimeModelAttribute or by the source belong to one module; this
    // puts back the set from the settings.
    runtimeModel_ = settings_.runtimeModel;
    moduleName_ = settings_.moduleName;
    typeHandler_.reset();
    nameHandler_.reset();
}

void OgOutputConcrete::EndModule(bool firstOfFile, bool lastOfFile) {
    GeCheck(ModuleOpen(), "OgOutputConcrete -- no module open");
    // The module is discarded on every way out.
    struct Discard {
        // A destructor does the discarding so that an exception from a writer also leaves no
        // module open. The completed module below is declared later and is therefore destroyed
        // earlier, which matters because it holds plain pointers to the parts that Teardown frees.
        OgOutputConcrete& output;
        ~Discard() { output.Teardown(); }
    } discard{*this};
    MsConsole& console = MsConsole::Instance();
    CompletedModule done = CompleteModule();
    std::vector<OgSegmentPartConcrete*>& parts = done.parts;
    bool noErrors = done.noErrors;

    // Assembler files.
    for (const OgListFileRequest& request : settings_.compilerListFiles) {
        // Assembler files are written before the parts are assembled, so errors found by the
        // assembler do not hold them back; errors already counted when CompleteModule ended do.
        if (noErrors && (request.kind == 0 || request.kind == 1))
            DoAssemblerListing(parts, request, lastOfFile, done.listLines);
    }

    // Assembly; then what the assembled texts declare (functions, calls,
    // frames) enters the module.
    if (noErrors) {
        // The parts are assembled after CompleteModule because label lookups give numbers and
        // offsets that PlaceSegmentParts has set by then.
        for (OgSegmentPartConcrete* part : parts)
            part->RunAssembler();
        noErrors = console.ErrorCount() == 0;
    }
    // With errors the assembler gets a null receiver, so nothing from a failed assembly enters the
    // function tables. Otherwise it reports back through this object, which must happen before the
    // C listings and the object file read those tables.
    if (assembler_)
        assembler_->WriteModuleInfo(noErrors ? this : nullptr);
    // Entering the module information can report errors of its own, so the count is read once more
    // before an object file is allowed.
    noErrors = noErrors && console.ErrorCount() == 0;

    // C listings, with or without errors.
    for (const OgListFileRequest& request : settings_.compilerListFiles) {
        if (request.kind < 2 || request.kind > 4)
            continue;
        // The listing wants the parts in source order without the chains that object order keeps.
        // It sorts a copy, because the object output below still needs the order on which the
        // placements were computed.
        std::vector<OgSegmentPartConcrete*> listed = parts;
        OrderSegmentParts(listed, *labels_, false);
        DoCompilerListing(listed, request, noErrors, lastOfFile, done.listLines);
    }

    // An object file and the memory lines on the console need a run without errors up to this
    // point, counted over the whole console and not just this module.
    if (noErrors) {
        if (settings_.elfOutput)
            DoElfOutput(parts, lastOfFile);
        else
            DoObjectOutput(parts, firstOfFile, lastOfFile);
        for (const std::string& line : done.memoryLines)
            console.WriteText(line + "\n");
    }
    // Kept even when assembly failed, since the lines were made before it; when CompleteModule
    // itself ended with errors the list is empty.
    lastMemoryLines_ = done.memoryLines;
}

OgOutputConcrete::CompletedModule OgOutputConcrete::CompleteModule() {
    MsConsole& console = MsConsole::Instance();
    CompletedModule done;

    // Segments the source placed variables in become known to every output.
    for (const OgSegmentRequest& request : module_.segmentRequests) {
        // A segment that already has a part is left as it is. This also covers a name requested
        // twice: the first request makes the part, the second finds it, and the alignment of the
        // first stands.
        if (FindSegmentPart(request.name))
            continue;
        // DATA holds when the type is missing, has no memory attribute, or has one that the
        // settings do not map to a segment type.
        int32_t type = OgSegmentConstants::DATA;
        if (request.type && request.type->HasMemoryAttribute()) {
            auto it = settings_.memoryAttributeSegmentTypes.find(
                static_cast<uint16_t>(request.type->MemoryAttribute()));
            if (it != settings_.memoryAttributeSegmentTypes.end())
                type = it->second;
        }
        NewNormalSegmentPart(request.name, request.alignment, type, 0, 2, 0);
    }

    // Absolute and common parts get the lowest numbers.
    std::vector<OgSegmentPartConcrete*>& parts = done.parts;
    // Numbers follow creation order inside each list and are given before sorting. With two
    // absolute or common parts and three normal ones, the first two get 1 and 2 and the normal
    // ones 3, 4 and 5, wherever the sort puts them later.
    int32_t number = 1;
    for (auto& part : otherParts_) {
        part->SetNumber(number++);
        parts.push_back(part.get());
    }
    for (auto& part : normalParts_) {
        part->SetNumber(number++);
        parts.push_back(part.get());
    }

    // Object order, the places of the parts in their segments, then the
    // module tables.
    OrderSegmentParts(parts, *labels_, true);
    // Placement needs both the numbers given above and the final object order, because each
    // relocatable part starts where the previous one of its segment ended.
    PlaceSegmentParts(parts);
    for (OgSegmentPartConcrete* part : parts)
        part->Resolve(*labels_, labelUses_.get(), *functions_);
    labels_->NumberUsedExternals();
    labels_->RegisterExternalFunctions(*functions_);
    // SetFunctionValue merely stores its values; they enter the function table here, after the
    // parts are resolved and before Finish closes the table.
    for (const auto& [key, value] : startFunctionValues_)
        functions_->SetFdef(value.first, value.second);
    functions_->Finish();

    // What the source said about the module.
    std::vector<std::pair<std::string, int32_t>> equates = settings_.publicEqus;
    // The source has the last word: its runtime model values replace those of the settings and of
    // SetRuntimeModelAttribute, and its module name replaces one set earlier.
    if (DiDebugStuff* source = module_.debugStuff) {
        for (const auto& [name, value] : source->RuntimeModel())
            runtimeModel_[name] = value;
        // These two changes are made in the settings themselves and are not undone by Teardown, so
        // they hold for later modules too. The caller's settings object is not touched, as
        // settings_ is a copy.
        if (source->DebuggerSupport()) {
            settings_.debugInfo = 1;
            settings_.debugRequested = 1;
        }
        // The source's equates hold for this module only.
        for (const auto& [name, value] : source->PublicEquates())
            equates.emplace_back(name, static_cast<int32_t>(value));
        // Mode 2 takes the name from the source, mode 1 builds one from the default name with a
        // question mark in front, and with other modes the present name stays.
        if (source->ModuleNameMode() == 2)
            moduleName_ = source->ModuleName();
        else if (source->ModuleNameMode() == 1)
            moduleName_ = "?" + settings_.defaultModuleName;
    }

    // Public equates become public absolute symbols.
    for (const auto& [name, value] : equates) {
        // A name that already has a label is reported and skipped, so the existing definition
        // wins. Two equates of one name end here as well, because the first has defined the label
        // by the time the second is looked up.
        if (labels_->UseLabel(name)) {
            console.ReportText(MsConsole::Error, MsMessageId('O', 'g', 9), DiSourceRange(), name,
                               nullptr);
            continue;
        }
        // Negative values keep their bit pattern: an equate of -1 becomes 0xFFFFFFFF.
        DefineLabelValue(PublicLabel(name), static_cast<uint32_t>(value));
    }

    labels_->ForEachSegmentName([this](const std::string& name) { DeclareSegment(name); });
    // Taken after the equates so that a clash among them counts as an error of the module.
    done.noErrors = console.ErrorCount() == 0;

    // Summary lines.
    if (done.noErrors) {
        // The default object lives in this block, and the reference below may bind to it. That is
        // enough, because both calls return finished lines of text.
        OgSetupAccessor::MemoryUsageCustomizer defaultUnits;
        const OgSetupAccessor::MemoryUsageCustomizer& units =
            settings_.memoryUsageCustomizer ? *settings_.memoryUsageCustomizer : defaultUnits;
        done.memoryLines = OgMemoryUsageLines(parts, units);
        done.listLines = OgSegmentUsageLines(parts, units);
        // List files get the segment lines followed by the memory lines; memoryLines is also kept
        // apart, because EndModule prints just those on the console.
        done.listLines.insert(done.listLines.end(), done.memoryLines.begin(),
                              done.memoryLines.end());
    }

    // Debug naming.
    typeHandler_ = std::make_unique<OgTypeHandler>(settings_.pelixLevel2   ? 9
                                                   : settings_.pelixLevel1 ? 8
                                                                           : 7);
    // The two handlers point to each other, so both must live until the writers are done; Teardown
    // releases them together. Without this level nameHandler_ stays null and the writers are given
    // a null pointer.
    if (settings_.pelixLevel1) {
        nameHandler_ = std::make_unique<OgNameHandler>(*typeHandler_);
        typeHandler_->SetNameHandler(nameHandler_.get());
    }

    // Stack segments.
    for (uint32_t i = 0; const OgFrameKind* stack = functions_->GetStack(i); ++i) {
        // Frame kinds without an owner have no segment name to declare. The names added here also
        // count as known segments when CreateFrame is called later for assembled text.
        if (stack->Owner())
            DeclareSegment(stack->Owner()->Name());
    }
    return done;
}

void OgOutputConcrete::DoObjectOutput(const std::vector<OgSegmentPartConcrete*>& parts, bool first,
                                      bool last) {
    GeTracerScope scope("DoObjectOutput", false);
    try {
        // The file stays open between calls because several modules may share it. With three
        // modules the first call opens it, the second adds to it, and the third adds its part,
        // commits and closes.
        if (first)
            objectFile_ = std::make_unique<OgFileStream>(
                settings_.objectFileName,
                std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
        GeCheck(objectFile_ != nullptr, "OgOutputConcrete -- no object file open");
        OgPelixModule writer(module_.debugStuff, *labels_, *labelUses_, *functions_, *typeHandler_,
                             nameHandler_.get(), settings_, runtimeModel_, objectFile_->Stream());
        writer.SetLineSequence(lineSequence_.get());
        EmitModule(parts, last, writer);
        if (last) {
            // Committing waits for the last module, so a run that stops earlier does not commit a
            // file holding some of its modules.
            objectFile_->Commit();
            objectFile_.reset();
        }
    } catch (...) {
        // The partly written object file goes.
        objectFile_.reset();
        // The exception goes on to EndModule, where Discard still ends the module.
        throw;
    }
}

void OgOutputConcrete::DoElfOutput(const std::vector<OgSegmentPartConcrete*>& parts, bool last) {
    GeTracerScope scope("DoElfOutput", false);
    // Unlike objectFile_, this stream is local: each call opens, truncates and commits a complete
    // file, and an exception leaves without the commit.
    OgFileStream stream(settings_.objectFileName,
                        std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    OgElfModule writer(settings_, *labels_, functions_.get(), *labelUses_, module_.debugStuff,
                       module_.lineSequence, stream.Stream());
    // The writer learns of the parts before the first event, so the externals and label
    // declarations that EmitModule sends ahead of the parts can already refer to them.
    for (OgSegmentPartConcrete* part : parts)
        writer.PlaceSegmentPart(part);
    EmitModule(parts, last, writer);
    stream.Commit();
}

void OgOutputConcrete::DoAssemblerListing(const std::vector<OgSegmentPartConcrete*>& parts,
                                          const OgListFileRequest& request, bool last,
                                          const std::vector<std::string>& listLines) {
    GeTracerScope scope("DoAssemblerListing", false);
    OgFileStream stream(request.fileName);
    OgListingHeader header("//", '/');
    OgFillListingHeader(header, settings_, request.fileName, module_);
    {
        // The inner block ends the life of the filter before the usage lines go to the same
        // stream, so anything its destructor may still write comes ahead of them.
        OgAssemblerListingFilter filter(request.withCode != 0, request.includeHeaderLines != 0,
                                        request.kind == 0, settings_.commentPrefix, 8, *labels_,
                                        *functions_, nameHandler_.get(), assembler_.get(),
                                        settings_, runtimeModel_, header, stream.Stream());
        EmitModule(parts, last, filter);
    }
    std::ostream& os = stream.Stream();
    for (const std::string& line : listLines)
        os << settings_.commentPrefix << line << "\n";
    // The console writes its summary as one text. It is collected in a string and split again so
    // that each line gets the comment prefix; a line without it would be read as assembler source.
    std::ostringstream summary;
    MsConsole::Instance().WriteSummary(summary);
    std::istringstream lines(summary.str());
    for (std::string line; std::getline(lines, line);)
        os << settings_.commentPrefix << line << "\n";
    stream.Commit();
}

void OgOutputConcrete::DoCompilerListing(const std::vector<OgSegmentPartConcrete*>& parts,
                                         const OgListFileRequest& request, bool noErrors, bool last,
                                         const std::vector<std::string>& listLines) {
    GeTracerScope scope("DoCompilerListing", false);
    OgFileStream stream(request.fileName);
    OgListingHeader header;
    OgFillListingHeader(header, settings_, request.fileName, module_);
    // Names and values are parallel lists matched by position, so an entry must be added to both.
    header.optionNames.push_back("Object file");
    header.optionValues.push_back(settings_.objectFileName);
    {
        // Code is shown just for a module without errors, even when the request asks for it. The
        // message list is null unless the request wants diagnostics and a handler was installed by
        // the constructor.
        OgCompilerListingFilter filter(
            stream.Stream(), header, request.withCode != 0 && noErrors, noErrors,
            request.includeHeaderLines != 0, request.kind == 3, request.kind == 4,
            request.includeDiagnostics && messageHandler_ ? &messageHandler_->Messages() : nullptr,
            *labels_, *functions_, settings_);
        EmitModule(parts, last, filter);
    }
    std::ostream& os = stream.Stream();
    if (noErrors) {
        // The usage lines are left out after an assembly error too, though CompleteModule has made
        // them, because no object file goes with them.
        for (const std::string& line : listLines)
            os << line << "\n";
    }
    MsConsole::Instance().WriteSummary(os);
    stream.Commit();
}

// --- Events -------------------------------------------------------------------

void OgOutputConcrete::EmitModule(const std::vector<OgSegmentPartConcrete*>& parts, bool lastModule,
                                  OgOutputFilter& filter) {
    // Filters rely on this order: module begin, segment declarations, externals, label
    // declarations, the parts, module end. A new kind of event has to be placed so that what it
    // refers to has been sent before.
    filter.ModuleBegin(moduleName_, programModule_);
    // Counts down so that the last declaration carries a true flag: three names give false, false,
    // true. With no declared names the loop sends nothing.
    size_t remaining = declaredSegments_.size();
    for (const std::string& name : declaredSegments_)
        filter.SegmentDeclaration(FindSegmentPart(name), --remaining == 0);
    labels_->EmitExternals(filter);
    filter.ExternalsDone();
    labels_->EmitLabelDeclarations(filter);
    filter.DeclarationsDone();
    for (OgSegmentPartConcrete* part : parts)
        part->Write(filter, *labels_);
    filter.ModuleEnd(lastModule, hasStart_, startLabel_, startOffset_);
}

// --- Ordering -----------------------------------------------------------------

void OgOutputConcrete::PlaceSegmentParts(const std::vector<OgSegmentPartConcrete*>& parts) {
    // A segment is the parts of one name and kind; its index is the number of
    // its first part, relocatable parts first, as FindSegmentPart finds them.
    struct Segment {
        // An index of -1 marks a segment without a part so far; part numbers start at 1, so the
        // two cannot be confused.
        int32_t index = -1;
        uint64_t end = 0;
        uint32_t lowest = UINT32_MAX;
    };
    // One name used with two kinds makes two segments, each with its own index and its own
    // offsets. Being absolute is tested first, and what is neither absolute nor common is
    // relocatable.
    auto key = [](const OgSegmentPartConcrete* part) {
        int kind = part->IsAbsolute()                                      ? 1
                   : dynamic_cast<const OgCommonSegmentPart*>(part) != nullptr ? 2
                                                                             : 0;
        return std::make_pair(part->Name(), kind);
    };
    std::map<std::pair<std::string, int>, Segment> segments;
    // This pass has to finish before starts are computed, since the lowest address of a segment is
    // known after its last absolute part has been seen. It walks the lists in creation order and
    // not in object order, so the index is the number of the part created first.
    for (const auto* list : {&normalParts_, &otherParts_}) {
        for (const auto& part : *list) {
            Segment& segment = segments[key(part.get())];
            if (segment.index < 0)
                segment.index = part->Number();
            if (part->IsAbsolute())
                segment.lowest = std::min(segment.lowest, part->Address());
        }
    }
    // Relocatable parts follow each other in object order, each at its own
    // alignment; common parts overlay each other; absolute parts lie at
    // their addresses, counted from the lowest.
    for (OgSegmentPartConcrete* part : parts) {
        auto [name, kind] = key(part);
        Segment& segment = segments[{name, kind}];
        uint64_t start = 0;
        if (kind == 0) {
            uint64_t alignment = part->Alignment() ? part->Alignment() : 1;
            // Rounds the end so far up to the alignment, with 0 taken as 1. With an end of 10 and
            // an alignment of 4, (10 + 3) / 4 * 4 gives 12, and a part of 6 bytes moves the end to
            // 18. The sum is done in 64 bits so that the rounding cannot wrap near the top of the
            // 32-bit range.
            start = (segment.end + alignment - 1) / alignment * alignment;
            segment.end = start + part->Size();
        } else if (kind == 1) {
            // With a lowest address of 0x100, a part at 0x120 starts at 0x20. Common parts take
            // neither branch and keep the start 0.
            start = part->Address() - segment.lowest;
        }
        part->SetPlacement(segment.index, static_cast<uint32_t>(start));
    }
}

// Merges the parts of all segments by source position while keeping a fixed order inside each
// segment. Parts are grouped by name, each group is turned into one sequence, and the sequences
// are merged through a heap. In object order, parts that may not be reordered stay chained to the
// part that follows them; otherwise each part moves on its own.
void OgOutputConcrete::OrderSegmentParts(std::vector<OgSegmentPartConcrete*>& parts,
                                         OgModuleLabels& labels, bool objectOrder) {
    struct Key {
        OgSegmentPartConcrete* part;
        size_t place;
        DiSourceRange range;
        std::string name;
        bool markers;
        // Where the part sorts: its first statement, else where it ends.
        DiSourcePosition Position() const { return markers ? range.Start() : range.End(); }
    };
    // Parts that must stay next to each other within their group, in the order they were made. The
    // entry sorts by its earliest known position.
    struct Entry {
        DiSourcePosition position;
        std::vector<Key> keys;
    };
    struct Group {
        std::vector<Entry> entries;
        bool chain = false;
    };
    std::map<std::string, Group> groups;
    for (size_t place = 0; place < parts.size(); ++place) {
        OgSegmentPartConcrete* part = parts[place];
        Key key{part, place, part->SourceRange(labels), part->SourceName(labels),
                part->HasStatementMarkers()};
        DiSourcePosition start = key.range.Start();
        auto found = groups.find(part->Name());
        if (found == groups.end()) {
            Group& group = groups[part->Name()];
            group.entries.push_back(Entry{start, {key}});
            // The iterator was the end of the map, so it is looked up again for the chain flag to
            // be set on the new group below.
            found = groups.find(part->Name());
        } else if (found->second.chain) {
            Entry& entry = found->second.entries.back();
            // A joining part may pull the whole entry forward. One without a position takes that
            // of the entry, so that the merge does not place it by a missing position.
            if (OgPositionLess(start, entry.position))
                entry.position = start;
            else if (start.IsNone())
                key.range = DiSourceRange(entry.position, entry.position);
            entry.keys.push_back(key);
        } else {
            found->second.entries.push_back(Entry{start, {key}});
        }
        // The flag of this part decides what happens to the next part of the same name. With A not
        // reorderable, B reorderable and then C, B joins the entry of A, and C starts an entry of
        // its own.
        found->second.chain = objectOrder && !part->ReorderFlag();
    }

    // One sequence of keys per group, entries by position.
    std::vector<std::vector<Key>> sequences;
    for (auto& [name, group] : groups) {
        // The sort is stable so that entries at equal positions keep the order in which their
        // parts came in.
        std::stable_sort(
            group.entries.begin(), group.entries.end(),
            [](const Entry& a, const Entry& b) { return OgPositionLess(a.position, b.position); });
        std::vector<Key> sequence;
        for (Entry& entry : group.entries) {
            // Going backwards carries a known position over several parts that lack one: none,
            // none, 40 becomes 40, 40, 40. An entry with a single part skips the loop, because k
            // must be above 1 before it is lowered.
            for (size_t k = entry.keys.size(); k-- > 1;) {
                if (entry.keys[k - 1].range.Start().IsNone())
                    entry.keys[k - 1].range = entry.keys[k].range;
            }
            sequence.insert(sequence.end(), entry.keys.begin(), entry.keys.end());
        }
        sequences.push_back(std::move(sequence));
    }

    // The place in the incoming list settles ties of position and name. No two parts share a
    // place, so the result does not depend on how the heap treats equal elements.
    auto before = [](const Key& a, const Key& b) {
        DiSourcePosition pa = a.Position(), pb = b.Position();
        if (!pa.Equals(pb))
            return OgPositionLess(pa, pb);
        if (a.name != b.name)
            return a.name < b.name;
        return a.place < b.place;
    };
    struct Head {
        size_t sequence;
        size_t index;
    };
    // The arguments are swapped because std::priority_queue keeps the greatest element on top, and
    // here the earliest part has to be there.
    auto later = [&](const Head& a, const Head& b) {
        return before(sequences[b.sequence][b.index], sequences[a.sequence][a.index]);
    };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heap(later);
    for (size_t s = 0; s < sequences.size(); ++s) {
        if (!sequences[s].empty())
            heap.push(Head{s, 0});
    }
    std::vector<OgSegmentPartConcrete*> ordered;
    // Just the front part of each sequence competes, so a segment keeps its own order even where
    // positions run backwards. With one segment at 30 then 10 and another at 20, the result is 20,
    // 30, 10.
    while (!heap.empty()) {
        Head head = heap.top();
        heap.pop();
        ordered.push_back(sequences[head.sequence][head.index].part);
        if (head.index + 1 < sequences[head.sequence].size())
            heap.push(Head{head.sequence, head.index + 1});
    }
    parts = std::move(ordered);
}

// --- Small operations ----------------------------------------------------------

void OgOutputConcrete::SetModuleName(const std::string& name) {
    // An empty name leaves the present one in place, so it cannot be used to clear the name.
    if (!name.empty())
        moduleName_ = name;
}

void OgOutputConcrete::SetProgramModule(bool programModule) {
    programModule_ = programModule ? 1 : 0;
}

void OgOutputConcrete::SetStartLabel(OgAsmLabelConcrete* label, uint32_t offset) {
    startLabel_ = label;
    startOffset_ = offset;
    hasStart_ = 1;
}

void OgOutputConcrete::SetRuntimeModelAttribute(const std::string& name, const std::string& value) {
    runtimeModel_[name] = value;
}

std::string OgOutputConcrete::GetRuntimeModelAttribute(const std::string& name) {
    auto it = runtimeModel_.find(name);
    // Asking for an attribute that was not set breaks the contract of this method; callers that
    // are unsure ask HasRuntimeModelAttribute first.
    if (it == runtimeModel_.end()) {
        GeCheck(false, "The runtime model attribute '%s' does not have a value!", name.c_str());
        return std::string();
    }
    return it->second;
}

bool OgOutputConcrete::HasRuntimeModelAttribute(const std::string& name) {
    return runtimeModel_.count(name) != 0;
}

namespace {

OgIdVector FrameVector(const OgModuleReceiver::Frames& frames) {
    OgIdVector usage;
    // A frame kind listed twice keeps its larger size: 8 and 12 for one kind give 12, not 20.
    for (const auto& [kind, size] : frames)
        usage.Set(*kind, std::max(usage.Get(*kind), size));
    return usage;
}

} // namespace

OgModuleReceiver::Place OgOutputConcrete::FindFunction(const std::string& name,
                                                       OgSegmentPart*& part, uint32_t& offset) {
    // Part and offset are written for a defined function and are left untouched for the other two
    // results. A label that has a value but no part, as DefineLabelValue makes it, counts as
    // unknown because there is no code to point at.
    OgAsmLabelConcrete* label = Labels().UseLabel(name);
    if (!label)
        return Place::Unknown;
    if (label->IsExternal())
        return Place::External;
    OgLabelDefinition entry = labels_->FindLabel(label);
    if (!(entry.flags & 1) || !entry.part)
        return Place::Unknown;
    part = entry.part;
    offset = entry.offset;
    return Place::Defined;
}

void OgOutputConcrete::DeclareFunction(const std::string& name, uint32_t attributes) {
    // A name without a label is passed over silently.
    if (OgAsmLabelConcrete* label = Labels().UseLabel(name))
        Functions().SetAssembledAttributes(label, attributes);
}

OgFrameKind* OgOutputConcrete::CreateFrame(bool isStatic, const std::string& segment) {
    OgModuleFunctionsConcrete& functions = Functions();
    // A segment counts as known through a part, a declaration, or a frame kind whose owner bears
    // its name. Otherwise the result is null and no frame kind is made.
    bool known = FindSegmentPart(segment) != nullptr || declaredSegments_.count(segment) != 0;
    for (uint32_t i = 0; !known && functions.GetStack(i); ++i) {
        const OgFrameKind* stack = functions.GetStack(i);
        known = stack->Owner() && stack->Owner()->Name() == segment;
    }
    return known ? functions.AssembledFrameKind(isStatic, segment) : nullptr;
}

bool OgOutputConcrete::HoldsFunction(OgSegmentPart* part) {
    // A null part and a part of another class both fail the cast and give false. Functions from
    // the back end and those entered by FunctionEntry count alike.
    auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
    return concrete && (concrete->HasFunction() || concrete->HoldsAssembledFunction());
}

void OgOutputConcrete::FunctionEntry(OgSegmentPart* part, const std::string& name,
                                     const Frames& arguments, const Frames& locals,
                                     uint32_t offset) {
    OgAsmLabelConcrete* label = Labels().UseLabel(name);
    auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
    // Without a label or a concrete part there is nothing to attach the record to, so the entry is
    // dropped without a message.
    if (!label || !concrete)
        return;
    OgFunctionRecord record;
    record.label = label;
    record.argumentFrame = FrameVector(arguments);
    record.localMaximum = FrameVector(locals);
    Functions().EnterAssembledFunction(record, part, offset);
    // From here on HoldsFunction answers true for this part.
    concrete->MarkAssembledFunction();
}

void OgOutputConcrete::CallEntry(OgSegmentPart* part, uint32_t itemIndex,
                                 const std::string& caller, const Frames& locals,
                                 const std::string* callee, const Frames& arguments) {
    auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
    OgAsmLabelConcrete* from = Labels().UseLabel(caller);
    OgAsmLabelConcrete* to = callee ? Labels().UseLabel(*callee) : nullptr;
    // A call without a callee name is kept, with a null callee. A callee that is named but has no
    // label drops the whole entry.
    if (!concrete || !from || (callee && !to))
        return;
    OgCallRecord call;
    call.caller = from;
    call.callerFrame = FrameVector(locals);
    call.callee = to;
    call.calleeArgumentFrame = FrameVector(arguments);
    std::vector<uint32_t> offsets = concrete->ItemOffsets();
    if (offsets.empty())
        return;
    // An index past the end is held to the last item: with offsets 0, 4 and 10, item 5 becomes
    // index 2 and the call is entered at offset 10. The empty case has to return first, or size
    // minus one would wrap.
    size_t index = std::min<size_t>(itemIndex, offsets.size() - 1);
    // The call is recorded twice, with the part by item index and in the function table by offset,
    // and both must describe the same item.
    concrete->AddAssembledCall(call, index);
    Functions().EnterAssembledCall(call, part, offsets[index]);
}

OgSegmentPartServices OgOutputConcrete::Services() {
    // The object appears twice because it serves the parts in two roles. The assembler pointer is
    // null when the settings brought no factory.
    return OgSegmentPartServices{assembler_.get(), this, &settings_, this};
}

OgSegmentPart* OgOutputConcrete::AddPart(std::unique_ptr<OgSegmentPartConcrete> part, bool normal) {
    GeCheck(ModuleOpen(), "OgOutputConcrete -- no module open");
    // The plain pointer is taken before the move empties the owner. The list chosen here also
    // decides the number of the part and how early FindSegmentPart meets it.
    OgSegmentPartConcrete* made = part.get();
    (normal ? normalParts_ : otherParts_).push_back(std::move(part));
    return made;
}

OgSegmentPart* OgOutputConcrete::NewSegmentPart(const std::string& segment, uint32_t alignment,
                                                int32_t segmentType, int sortKind, int rootFlag) {
    return NewNormalSegmentPart(segment, alignment, segmentType, 0, sortKind, rootFlag);
}

OgSegmentPart* OgOutputConcrete::NewNormalSegmentPart(const std::string& segment,
                                                      uint32_t alignment, int32_t segmentType,
                                                      int weakKind, int sortKind, int rootFlag) {
    return AddPart(std::make_unique<OgNormalSegmentPart>(segment, alignment, segmentType, weakKind,
                                                         sortKind, rootFlag, Services()),
                   true);
}

OgSegmentPart* OgOutputConcrete::NewAbsoluteSegmentPart(const std::string& segment,
                                                        uint32_t address, int32_t segmentType,
                                                        int weakKind, int rootFlag) {
    return AddPart(std::make_unique<OgAbsoluteSegmentPart>(segment, address, segmentType, weakKind,
                                                           rootFlag, Services()),
                   false);
}

OgSegmentPart* OgOutputConcrete::NewCommonSegmentPart(const std::string& segment,
                                                      uint32_t alignment, uint32_t origin,
                                                      int32_t segmentType, int rootFlag) {
    return NewCommonSegmentPartWeak(segment, alignment, origin, segmentType, 0, rootFlag);
}

OgSegmentPart* OgOutputConcrete::NewCommonSegmentPartWeak(const std::string& segment,
                                                          uint32_t alignment, uint32_t origin,
                                                          int32_t segmentType, int weakKind,
                                                          int rootFlag) {
    return AddPart(std::make_unique<OgCommonSegmentPart>(segment, alignment, origin, segmentType,
                                                         weakKind, rootFlag, Services()),
                   false);
}

OgAsmLabelConcrete* OgOutputConcrete::SymbolLabel(PaSymbol* symbol) {
    return Labels().SymbolLabel(symbol);
}

OgAsmLabelConcrete* OgOutputConcrete::NamedSymbolLabel(const std::string& name, PaSymbol* symbol) {
    // Linkage is read from the symbol here, while ExternalSymbolLabel passes public linkage
    // whatever the symbol says.
    return Labels().SymbolLabel(OgSymbolKey{name, symbol}, OgQuerySymbol(symbol).publicLinkage,
                                true);
}

OgAsmLabelConcrete* OgOutputConcrete::ExternalSymbolLabel(const std::string& name,
                                                          PaSymbol* symbol) {
    return Labels().SymbolLabel(OgSymbolKey{name, symbol}, true, false);
}

OgAsmLabelConcrete* OgOutputConcrete::PublicLabel(const std::string& name) {
    return Labels().GetOrDefinePublic(name);
}

OgAsmLabelConcrete* OgOutputConcrete::ExternalDataLabel(const std::string& name) {
    return Labels().GetExternal(name);
}

OgAsmLabelConcrete* OgOutputConcrete::ExternalFunctionLabel(const std::string& name) {
    return Labels().GetUsedExternalFunction(name);
}

OgAsmLabelConcrete* OgOutputConcrete::UniqueLocalLabel(const std::string& text, bool forceSuffix) {
    return Labels().DefineUniqueLocal(text, forceSuffix);
}

OgAsmLabelConcrete* OgOutputConcrete::ModuleLabel(const std::string& name) {
    return Labels().GetOrDefineLocal(name);
}

void OgOutputConcrete::SetFunctionValue(OgAsmLabelConcrete* function, uint32_t value) {
    // Keyed by label number, so a second call for the same function overwrites the first. The
    // value reaches the function table in CompleteModule, and StartModule drops what was stored
    // before it.
    startFunctionValues_[function->Number()] = {function, value};
}

void OgOutputConcrete::DefineLabelValue(OgAsmLabelConcrete* label, uint32_t value) {
    // The null part makes the value stand by itself instead of being an offset into a segment.
    Labels().Define(label, nullptr, value);
}

OgFrameKind* OgOutputConcrete::NewFrameKind(BeStackObject* owner, uint32_t value) {
    return Functions().NewFrameKind(owner, value);
}

OgFrameKind* OgOutputConcrete::NewFrameKindAlternative(BeStackObject* owner, uint32_t value) {
    return Functions().NewFrameKindAlternative(owner, value);
}

uint32_t OgOutputConcrete::MeasureAssemblerText(const std::string& text, int) {
    if (!assembler_)
        return MeasureLines(text, true);
    // Whole texts are looked up before they are split, since the same text may be measured many
    // times. The cache lasts for one module; StartModule and Teardown both empty it.
    auto found = measuredTexts_.find(text);
    if (found != measuredTexts_.end())
        return found->second;
    uint32_t size = MeasureLines(text, true);
    measuredTexts_.emplace(text, size);
    return size;
}

uint32_t OgOutputConcrete::MeasureLines(const std::string& text, bool byKey) {
    if (text.empty() || !assembler_)
        return 0;
    uint32_t total = 0;
    size_t start = 0;
    // Start may equal the size, which happens when the text ends in a newline. The last line is
    // then empty and adds nothing, and the missing newline ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        // Labels come off before the lookup, so lines that differ just in their label share one
        // measurement.
        std::string line =
            WithoutLabel(text.substr(start, end == std::string::npos ? end : end - start));
        if (!line.empty()) {
            // A key that is not the line itself starts with a newline, which
            // no line holds, so that the two kinds never meet.
            std::string key = line;
            if (byKey) {
                // Lines the assembler puts under one size key are measured once, for the first of
                // them; later ones reuse that size. Callers that pass false for byKey are given
                // the size of the exact line.
                std::string grouped = assembler_->SizeKey(line);
                if (grouped != line)
                    key = "\n" + grouped;
            }
            auto [known, added] = measuredLines_.try_emplace(key, 0);
            if (added) {
                // Quiet: the text is assembled later, which reports its errors.
                AsQuietScope quiet(true);
                OgAsmSource item(line);
                known->second = assembler_->MeasureSize(item, this, DiSourcePosition::sNone);
            }
            // Added for repeated lines as well: a line that occurs three times is measured once
            // and counted three times.
            total += known->second;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return total;
}

uint32_t OgOutputConcrete::MeasureFixedSize(uint32_t size, const std::string& symbol) {
    // Returns 0 and not the given size, to agree with MeasureLines when there is no assembler.
    if (!assembler_)
        return 0;
    // The assembler looks a name in backquotes up without them.
    bool quoted = symbol.size() >= 2 && symbol.front() == '`' && symbol.back() == '`';
    // Called for its effect on the label, not for its result. The length test above keeps a lone
    // backquote from being taken as a quoted name.
    Labels().UseLabel(quoted ? AcUnquoteString(symbol) : symbol);
    return size;
}

uint32_t OgOutputConcrete::MeasureInlineStatement(const OgInlineAssemblerStatement& statement,
                                                  int mode) {
    std::string text = OgInlineStatementText(statement, *this);
    for (const auto& operand : statement.operands) {
        // SymbolLabel makes sure the operand has a label, and the lookup by its name then marks it
        // used, so a symbol that appears just in inline assembler is not treated as unused.
        if (operand.symbol)
            UseLabelByName(SymbolLabel(operand.symbol)->Name());
    }
    // A user's lines may invoke macros, whose expansion may depend on any
    // value: each is measured as it is.
    (void)mode;
    return MeasureLines(text, false);
}

std::string OgOutputConcrete::AssemblerName(const std::string& name) {
    // The prefix is added without a check, so "main" gives "_A_main" and a second call would add
    // it again.
    return "_A_" + name;
}

// --- Label finder -------------------------------------------------------------

bool OgOutputConcrete::FindLabelInfo(const std::string& name, bool& externalOut, int32_t& numberOut,
                                     uint32_t& offsetOut, int32_t& functionOut) {
    // The caller may read the outputs just when the result is true. While the module is still
    // being filled, as during measuring, segment numbers and starts are not final; they are
    // settled in CompleteModule, before the parts are assembled.
    OgAsmLabelConcrete* label = Labels().UseLabel(name);
    if (!label)
        return false;
    if (label->IsExternal()) {
        externalOut = true;
        numberOut = labels_->GetLabelNumber(label);
        offsetOut = 0;
    } else {
        OgLabelDefinition entry = labels_->FindLabel(label);
        if (!(entry.flags & 1))
            return false;
        externalOut = false;
        // The object code names a place by its segment and the offset in the
        // module's contribution to it.
        auto* part = dynamic_cast<OgSegmentPartConcrete*>(entry.part);
        // A label without a part gets the number -1, and its offset is then the plain value, so an
        // equate of 5 gives -1 and 5.
        numberOut = part ? part->SegmentIndex() : entry.part ? entry.part->Number() : -1;
        // With a label 4 bytes into a part that starts at 12 and has origin 0, the offset is 16.
        offsetOut = entry.offset + (part ? part->SegmentStart() + part->Origin() : 0);
    }
    functionOut = functions_->FindFunctionNumber(label);
    return true;
}

OgAsmLabelConcrete* OgOutputConcrete::UseLabelByName(const std::string& name) {
    return Labels().UseLabel(name);
}

bool OgOutputConcrete::FindSegment(const std::string& name, int32_t* numberOut) {
    OgSegmentPartConcrete* part = FindSegmentPart(name);
    // The number is that of the first part found under the name and has its final value once
    // CompleteModule has numbered the parts. A null pointer asks just whether the segment exists.
    if (part && numberOut)
        *numberOut = part->Number();
    return part != nullptr;
}

void OgOutputConcrete::DeclareSegment(const std::string& name) {
    declaredSegments_.insert(name);
}

const std::string& OgOutputConcrete::ModeDirectiveText(int mode) {
    return settings_.ModeDirectiveText(mode);
}

OgSegmentPartConcrete* OgOutputConcrete::FindSegmentPart(const std::string& name) const {
    // Normal parts are searched before the others, and the part created first wins, so a name
    // found in both lists gives the normal part. PlaceSegmentParts walks the lists in the same
    // order, and the two should be changed together.
    for (const auto& part : normalParts_) {
        if (part->Name() == name)
            return part.get();
    }
    for (const auto& part : otherParts_) {
        if (part->Name() == name)
            return part.get();
    }
    return nullptr;
}
