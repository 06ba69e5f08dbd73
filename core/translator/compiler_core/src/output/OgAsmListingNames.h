#pragma once
// The lines of assembler source that tie labels to their C++ names: a
// "SYMBOL" line gives a label the text of its name and the label of its
// parent scope, a "BLOCK" line declares a block scope. Names of the other
// kinds cannot be written in assembler source; they only raise a notice.

#include "output/OgNameHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class OgAsmLabelConcrete;
class OgAssemblerInterface;
class OgSettingsConcrete;

class OgAsmListingNames : public OgNameHandlerVisitor {
public:
    // What the names use of the assembler-source writer.
    struct Writer {
        // Name index to the label that stands for that name, or null.
        std::vector<OgAsmLabelConcrete*> nameLabels;
        // A typed function name, another name of C++; either asks for the
        // C++ notice.
        bool noticeFlags[2] = {false, false};
        int tabWidth = 8;
        OgAssemblerInterface* assembler = nullptr;
        const OgSettingsConcrete* settings = nullptr;
    };

    // nameCount: the number of names the handler will replay.
    OgAsmListingNames(Writer& writer, uint32_t nameCount, std::ostream& body);
    // Writes the lines that are needed, then forgets the labels it made.
    ~OgAsmListingNames() override;
    OgAsmListingNames(const OgAsmListingNames&) = delete;
    OgAsmListingNames& operator=(const OgAsmListingNames&) = delete;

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
    // The label of a name, made up from the text when the module has none.
    OgAsmLabelConcrete* NameLabel(uint32_t index, const std::string& text);
    static std::string LabelName(const OgAsmLabelConcrete* label);
    // The label of the current name at column 0, padded to the name column.
    std::string NameColumn(const std::string& text);
    const std::string& Word(int index) const;
    void Other(int flag);

    Writer& writer_;
    std::ostream& body_;
    uint32_t count_ = 0;
    std::vector<std::string> lines_;
    std::vector<bool> madeLabels_;
    std::vector<std::unique_ptr<OgAsmLabelConcrete>> made_;
    std::map<uint32_t, uint32_t> parents_;
};
