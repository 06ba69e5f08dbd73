#pragma once

#include "assembler/AcState.h"
#include "output/OgAssemblerInterface.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What the assembler asks of its target back end.
class AsBackendInterface {
public:
    virtual ~AsBackendInterface() = default;
    virtual void RegisterMessages() = 0;
    virtual void Unused() = 0;
    virtual bool IsReservedWord(const std::string& word) = 0;
};

// The back end where no target is set: it reserves no word.
class AsBackendDummy : public AsBackendInterface {
public:
    void RegisterMessages() override {}
    void Unused() override {}
    bool IsReservedWord(const std::string&) override { return false; }
};

// CreateAssembler (context, settings flag: little-endian object code, keep
// state: use the existing assembler state, dump flag: for the object dump
// writer).
class AsFactory : public OgAssemblerFactory {
public:
    explicit AsFactory(AsBackendInterface* backend) : backend_(backend) {}
    OgAssemblerInterface* CreateAssembler(void* context, bool settingsFlag, bool keepState,
                                          bool dumpFlag) override;

private:
    AsBackendInterface* backend_; // not owned
};

class AsInterfaceConcrete : public virtual OgAssemblerInterface {
public:
    AsInterfaceConcrete(void* context, AsBackendInterface* backend)
        : context_(context), backend_(backend) {}

    std::string* MakeSymbolName(const std::string& name) override;
    bool IsReservedWord(const char* word) override;
    uint32_t Assemble(int segment, uint32_t startAddress, OgAsmSource& source,
                      OgLabelFinder* target, const DiSourcePosition& position) override;
    uint32_t MeasureSize(OgAsmSource& source, OgLabelFinder* target,
                         const DiSourcePosition& position) override;
    std::string SizeKey(const std::string& line) override;
    void* CreateListing(OgFileStream* file, OgMessageHandler* messages,
                        const OgAssemblerListFlags& flags) override;
    void DestroyListing(void* listing) override;
    void SetOutputPart(OgSegmentPart* part) override;
    void WriteModuleInfo(OgModuleReceiver* receiver) override;

    virtual bool IsReservedWord(const std::string& word) { return backend_->IsReservedWord(word); }

    // A name a line looked up among the compiler's labels, and the answer.
    struct KnownName {
        std::string name;
        bool external = false;
        int32_t number = 0;
        uint32_t offset = 0;
        int32_t function = 0;
    };

private:
    // What a line assembled to when its text and the labels it names decide
    // it alone: one instruction, or a jump in its long form, or one constant,
    // space or REQUIRE directive, that names no location, assembled at an even
    // address without a report. A label of the module is named by its
    // segment and offset, which the object code gives as they are.
    struct KnownLine {
        int segment = 0;
        uint32_t count = 0;
        std::vector<uint8_t> bytes;
        // The list line with the address it was assembled at cut off.
        std::string listTail;
        bool listed = false;
        std::vector<KnownName> names;
    };
    // What decides a line's code besides its text: the settings, which a
    // text starts from, and the core.
    struct Conditions {
        AsSettingsConcrete settings;
        AsSettingsConcrete initial;
        const void* config = nullptr;
        bool maxq68 = false;
        int accumulators = 0;
    };
    static Conditions CurrentConditions();
    // The conditions the kept lines were assembled under still hold.
    bool ConditionsHold() const;
    // The labels still answer as they did for the line.
    static bool SameAnswers(const KnownLine& line, OgLabelFinder* target);
    // Assembles the line afresh; keeps its result when the text and the
    // externals decide it.
    uint32_t AssembleText(int segment, uint32_t startAddress, OgAsmSource& source,
                          OgLabelFinder* target, const DiSourcePosition& position);

    void* context_;
    AsBackendInterface* backend_;
    std::unordered_map<std::string, KnownLine> known_;
    // The conditions the kept lines were assembled under.
    Conditions conditions_;
};

OgAssemblerFactory* as_factory_new(AsBackendInterface* backend);
