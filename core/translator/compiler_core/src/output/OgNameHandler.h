#pragma once
// The name handler: a name index for every name the module's type and debug
// information needs, with how each name is built (a text under a parent, a
// block of a function, a marked name, template instances), replayed in index
// order into an output's visitor.

#include "output/OgHolder.h"
#include "output/OgTypeHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DiBlock;
class PaSymbol;
class PaTemplateArgList;
class PaType;
struct a_namespace;
struct a_template;

// A label's or scope's name: a text and a symbol (or none).
struct OgNameKey {
    std::string text;
    PaSymbol* symbol = nullptr;
};

// Template arguments: kind, flag byte, operand.
struct OgNameHandlerTemplateArgs {
    struct Arg {
        uint32_t kind = 0;
        uint32_t flags = 0;
        uint32_t operand = 0;
    };
    std::vector<Arg> args;
};

// Template parameters: kind, plain name index, operand.
struct OgNameHandlerTemplateParameterList {
    struct Parameter {
        uint32_t kind = 0;
        uint32_t name = 0;
        uint32_t operand = 0;
    };
    std::vector<Parameter> parameters;
};

struct OgNameHandlerTemplateSignature {
    uint32_t name = 0;
    std::vector<uint32_t> types;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};

class OgNameHandlerVisitor {
public:
    virtual void PlainName(const std::string& text, uint32_t parent) = 0;
    virtual void TypedFunctionName(uint32_t name, uint32_t type) = 0;
    virtual void BlockName(uint32_t parent, uint32_t block) = 0;
    virtual void ClassInstanceName(uint32_t name, uint32_t parameters,
                                   const OgNameHandlerTemplateArgs& args) = 0;
    virtual void ClassMemberInstanceName(uint32_t name, uint32_t parameters, uint32_t signature,
                                         uint32_t classInstance,
                                         const OgNameHandlerTemplateArgs& args) = 0;
    virtual void FunctionInstanceName(uint32_t name, uint32_t parameters, uint32_t signature,
                                      const OgNameHandlerTemplateArgs& args) = 0;
    virtual void MarkedName(uint32_t name) = 0;
    virtual void SignatureName(const OgNameHandlerTemplateSignature& signature) = 0;
    virtual void ParameterListName(const OgNameHandlerTemplateParameterList& parameters) = 0;
    virtual ~OgNameHandlerVisitor() = default;
};

class OgNameHandler {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit OgNameHandler(OgTypeHandler& types);
    ~OgNameHandler();
    OgNameHandler(const OgNameHandler&) = delete;
    OgNameHandler& operator=(const OgNameHandler&) = delete;

    OgTypeHandler& TypeHandler() const { return types_; }
    uint32_t Count() const { return static_cast<uint32_t>(holders_.size()); }
    void ForEachHolder(OgNameHandlerVisitor& visitor) const;

    // Get: a missing entry is made. Find: every entry on the way must exist
    // ("Unexpected key" otherwise).
    uint32_t GetPlainName(const std::string& text, uint32_t parent);
    uint32_t FindPlainName(const std::string& text, uint32_t parent);
    uint32_t GetKeyName(const OgNameKey& key);
    uint32_t FindKeyName(const OgNameKey& key);
    uint32_t GetTypeName(PaType* type);
    uint32_t FindTypeName(PaType* type);
    uint32_t GetTypeScopeName(PaType* type);
    uint32_t FindTypeScopeName(PaType* type);
    uint32_t GetBlockName(DiBlock* scope);
    // The tag name of a structure, union, fixed-point or enumeration type.
    static std::string TagName(PaType* type);

private:
    uint32_t PlainName(const std::string& text, uint32_t parent, bool mustExist);
    uint32_t KeyName(const OgNameKey& key, bool mustExist);
    uint32_t SymbolName(PaSymbol* symbol, bool mustExist);
    uint32_t TypeName(PaType* type, bool mustExist);
    uint32_t TypeScopeName(PaType* type, bool mustExist);
    uint32_t BlockName(DiBlock* scope, bool mustExist);
    uint32_t NamespaceName(a_namespace* ns, bool mustExist);
    uint32_t TypedFunctionName(PaSymbol* function, uint32_t name, bool mustExist);
    uint32_t ClassInstanceName(PaType* type, uint32_t name, bool mustExist);
    uint32_t FunctionInstanceName(PaSymbol* function, uint32_t parent, bool mustExist);
    uint32_t ParameterListName(a_template* templ);
    uint32_t SignatureName(a_template* templ);
    OgNameHandlerTemplateArgs TemplateArgs(const PaTemplateArgList& args);
    uint32_t Marked(uint32_t name, bool mustExist);
    // The next index, with its slot.
    uint32_t Take();
    bool Missing(bool mustExist);
    template <class... Params, class... Args>
    void Store(uint32_t index, void (OgNameHandlerVisitor::*operation)(Params...),
               const Args&... args) {
        holders_[index] =
            std::make_unique<OgHolder<OgNameHandlerVisitor, Params...>>(operation, args...);
    }

    OgTypeHandler& types_;
    std::vector<std::unique_ptr<OgHolderInterface<OgNameHandlerVisitor>>> holders_;
    std::map<std::pair<std::string, uint32_t>, uint32_t> plainNames_;
    // Keyed by the scope's block number chain (parent index, block number).
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> blocks_;
    std::map<uint32_t, uint32_t> markedNames_;
    // Keyed by the symbol's and the type's creation serial numbers.
    std::map<uint32_t, uint32_t> typedFunctions_;
    std::map<uint64_t, uint32_t> classInstances_;
    std::map<uint32_t, uint32_t> functionInstances_;
    std::map<const a_template*, uint32_t> parameterLists_;
    std::map<const a_template*, uint32_t> signatures_;
};
