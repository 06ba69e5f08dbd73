#pragma once

#include "output/OgAssemblerInterface.h"

#include <string>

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
    void* CreateListing(OgFileStream* file, OgMessageHandler* messages,
                        const OgAssemblerListFlags& flags) override;
    void DestroyListing(void* listing) override;
    void SetOutputPart(OgSegmentPart* part) override;
    void WriteModuleInfo(OgModuleReceiver* receiver) override;

    virtual bool IsReservedWord(const std::string& word) { return backend_->IsReservedWord(word); }

private:
    void* context_;
    AsBackendInterface* backend_;
};

OgAssemblerFactory* as_factory_new(AsBackendInterface* backend);
