#pragma once
// The names section: one name entry per name of the name handler, in index
// order, so that the n-th entry is the entry of name index n.

#include "output/OgNameHandler.h"
#include "output/pelix/OgPelixRecords.h"

class OgPelixNames : public OgNameHandlerVisitor {
public:
    OgPelixNames(const OgPelixRecords& records, PelixBuffer& names)
        : records_(records), names_(names) {}

    void PlainName(const std::string& text, uint32_t parent) override;
    void TypedFunctionName(uint32_t name, uint32_t type) override;
    void BlockName(uint32_t parent, uint32_t block) override;
    void ClassInstanceName(uint32_t name, uint32_t parameters,
                           const OgNameHandlerTemplateArgs& args) override;
    void ClassMemberInstanceName(uint32_t name, uint32_t parameters, uint32_t signature,
                                 uint32_t classInstance,
                                 const OgNameHandlerTemplateArgs& args) override;
    void FunctionInstanceName(uint32_t name, uint32_t parameters, uint32_t signature,
                              const OgNameHandlerTemplateArgs& args) override;
    void MarkedName(uint32_t name) override;
    void SignatureName(const OgNameHandlerTemplateSignature& signature) override;
    void ParameterListName(const OgNameHandlerTemplateParameterList& parameters) override;

private:
    void Instance(uint32_t name, uint32_t variant, uint32_t parameters, uint32_t signature,
                  uint32_t classInstance, const OgNameHandlerTemplateArgs& args);
    void Entry(const PelixBuffer& payload) { records_.NameEntry(payload, names_); }

    const OgPelixRecords& records_;
    PelixBuffer& names_;
};
