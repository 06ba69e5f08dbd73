#include "output/OgNameHandler.h"

#include "console/MsConsole.h"
#include "parser/DiBlock.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

OgNameHandler::OgNameHandler(OgTypeHandler& types) : types_(types) {}

OgNameHandler::~OgNameHandler() = default;

void OgNameHandler::ForEachHolder(OgNameHandlerVisitor& visitor) const {
    for (const auto& holder : holders_)
        if (holder)
            holder->Apply(visitor);
}

uint32_t OgNameHandler::Take() {
    holders_.emplace_back();
    return static_cast<uint32_t>(holders_.size() - 1);
}

bool OgNameHandler::Missing(bool mustExist) {
    if (mustExist)
        MsConsole::Instance().ReportInternalError("OgNameHandlerFind", "Unexpected key");
    return mustExist;
}

uint32_t OgNameHandler::PlainName(const std::string& text, uint32_t parent, bool mustExist) {
    auto found = plainNames_.find({text, parent});
    if (found != plainNames_.end())
        return found->second;
    if (Missing(mustExist))
        return kNone;
    uint32_t index = Take();
    plainNames_[{text, parent}] = index;
    Store(index, &OgNameHandlerVisitor::PlainName, text, parent);
    return index;
}

uint32_t OgNameHandler::Marked(uint32_t name, bool mustExist) {
    auto found = markedNames_.find(name);
    if (found != markedNames_.end())
        return found->second;
    if (Missing(mustExist))
        return kNone;
    uint32_t index = Take();
    markedNames_[name] = index;
    Store(index, &OgNameHandlerVisitor::MarkedName, name);
    return index;
}

uint32_t OgNameHandler::GetPlainName(const std::string& text, uint32_t parent) {
    return PlainName(text, parent, false);
}

uint32_t OgNameHandler::FindPlainName(const std::string& text, uint32_t parent) {
    return PlainName(text, parent, true);
}

uint32_t OgNameHandler::KeyName(const OgNameKey& key, bool mustExist) {
    if (!key.symbol) {
        // A key without a symbol cannot be named: an internal check, not a crash.
        MsConsole::Instance().ReportInternalError("OgNameHandler",
                                                  "Name key without a symbol: " + key.text);
        return kNone;
    }
    uint32_t symbolName = SymbolName(key.symbol, mustExist);
    if (key.text.empty())
        return symbolName;
    return PlainName(key.text, symbolName, mustExist);
}

uint32_t OgNameHandler::GetKeyName(const OgNameKey& key) { return KeyName(key, false); }

uint32_t OgNameHandler::FindKeyName(const OgNameKey& key) { return KeyName(key, true); }

uint32_t OgNameHandler::SymbolName(PaSymbol* symbol, bool mustExist) {
    uint32_t parent = kNone;
    PaSymbolExpanded* expanded = symbol->AsExpanded();
    PaStructureType* memberClass = expanded ? expanded->MemberClass() : nullptr;
    PaDataSymbol* data = symbol->AsDataSymbol();
    bool local = data && data->IsLocal();
    PaFunctionSymbol* function = symbol->AsFunctionSymbol();
    bool plain = function && PaFunctionHasPlainLinkage(symbol);
    if (memberClass) {
        parent = TypeName(memberClass, mustExist);
    } else if (!local) {
        if (a_namespace* ns = PaSymbolNamespace(symbol); ns && !plain)
            parent = NamespaceName(ns, mustExist);
        if (symbol->IsStatic() && !symbol->AsTypedefSymbol()) {
            // Internal linkage: names of the unit never meet those of another
            // unit, nor those of another source file of the same module.
            parent = PlainName("<internal>", parent, mustExist);
            if (PaSymbolInSecondaryUnit(symbol))
                parent = PlainName("<internal namespace " + PaSymbolUnitName(symbol) + ">", parent,
                                   mustExist);
        }
    }
    // The text is the symbol's name, which for a lowered C++ entity is the
    // name the linker matches (its mangled name): the structure around it is
    // what the debugger reads.
    uint32_t name;
    if (function && PaFunctionTemplate(symbol))
        name = FunctionInstanceName(symbol, parent, mustExist);
    else
        name = PlainName(symbol->Name() ? symbol->Name() : "", parent, mustExist);
    if (function && !plain && !PaFunctionTemplate(symbol) && !PaFunctionTypedNameExcluded(symbol))
        name = TypedFunctionName(symbol, name, mustExist);
    PaVariableSymbol* variable = symbol->AsVariableSymbol();
    if (variable && variable->IsMarked())
        name = Marked(name, mustExist);
    return name;
}

uint32_t OgNameHandler::NamespaceName(a_namespace* ns, bool mustExist) {
    // The chain of enclosing namespaces, named from the outermost one down
    // without recursion.
    std::vector<a_namespace*> chain;
    for (a_namespace* n = PaNamespaceTarget(ns); n; n = PaNamespaceTarget(PaNamespaceParent(n)))
        chain.push_back(n);
    uint32_t name = kNone;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        name = PlainName(PaNamespaceNameText(*it), name, mustExist);
    return name;
}

uint32_t OgNameHandler::TypedFunctionName(PaSymbol* function, uint32_t name, bool mustExist) {
    auto found = typedFunctions_.find(function->Serial());
    if (found != typedFunctions_.end())
        return found->second;
    if (Missing(mustExist))
        return kNone;
    PaType* type = function->Type();
    uint32_t typeIndex = type ? types_.GetTypeIndex(type) : 0;
    uint32_t index = Take();
    typedFunctions_[function->Serial()] = index;
    Store(index, &OgNameHandlerVisitor::TypedFunctionName, name, typeIndex);
    return index;
}

uint32_t OgNameHandler::ClassInstanceName(PaType* type, uint32_t name, bool mustExist) {
    auto found = classInstances_.find(type->Serial());
    if (found != classInstances_.end())
        return found->second;
    if (Missing(mustExist))
        return kNone;
    // The index comes first: the parameter list and the arguments' names
    // get higher ones, and a reference back to the class finds it.
    uint32_t index = Take();
    classInstances_[type->Serial()] = index;
    uint32_t parameters = ParameterListName(PaClassTemplate(type));
    OgNameHandlerTemplateArgs args = TemplateArgs(PaClassTemplateArgs(type));
    Store(index, &OgNameHandlerVisitor::ClassInstanceName, name, parameters, args);
    return index;
}

uint32_t OgNameHandler::FunctionInstanceName(PaSymbol* function, uint32_t parent, bool mustExist) {
    auto found = functionInstances_.find(function->Serial());
    if (found != functionInstances_.end())
        return found->second;
    if (Missing(mustExist))
        return kNone;
    // As for a class instance, the operands get higher indices.
    uint32_t index = Take();
    functionInstances_[function->Serial()] = index;
    a_template* templ = PaFunctionTemplate(function);
    uint32_t name = PlainName(function->Name() ? function->Name() : "", parent, false);
    uint32_t parameters = ParameterListName(templ);
    uint32_t signature = SignatureName(templ);
    OgNameHandlerTemplateArgs args = TemplateArgs(PaFunctionTemplateArgs(function));
    Store(index, &OgNameHandlerVisitor::FunctionInstanceName, name, parameters, signature, args);
    return index;
}

uint32_t OgNameHandler::SignatureName(a_template* templ) {
    auto found = signatures_.find(templ);
    if (found != signatures_.end())
        return found->second;
    uint32_t index = Take();
    signatures_[templ] = index;
    PaSourceName source = PaTemplateSourceName(templ);
    OgNameHandlerTemplateSignature signature;
    signature.name = PlainName(PaTemplateNameText(templ), kNone, false);
    for (PaType* type : source.types)
        signature.types.push_back(types_.GetTypeIndex(type));
    signature.pairs = source.pairs;
    Store(index, &OgNameHandlerVisitor::SignatureName, signature);
    return index;
}

uint32_t OgNameHandler::ParameterListName(a_template* templ) {
    auto found = parameterLists_.find(templ);
    if (found != parameterLists_.end())
        return found->second;
    uint32_t index = Take();
    parameterLists_[templ] = index;
    OgNameHandlerTemplateParameterList list;
    for (a_template_param* param : PaTemplateParameters(templ)) {
        OgNameHandlerTemplateParameterList::Parameter p;
        p.kind = static_cast<uint32_t>(PaTemplateParameterKind(param));
        p.name = PlainName(PaTemplateParameterName(param), kNone, false);
        if (p.kind == 1) {
            p.operand = ParameterListName(PaTemplateParameterTemplate(param));
        } else if (p.kind == 2) {
            PaType* valueType = PaTemplateParameterType(param);
            p.operand = valueType ? types_.GetTypeIndex(valueType) : 0;
        }
        list.parameters.push_back(p);
    }
    Store(index, &OgNameHandlerVisitor::ParameterListName, list);
    return index;
}

OgNameHandlerTemplateArgs OgNameHandler::TemplateArgs(const PaTemplateArgList& args) {
    OgNameHandlerTemplateArgs result;
    for (unsigned n = 0; n < args.Count(); ++n) {
        OgNameHandlerTemplateArgs::Arg arg;
        arg.flags = args.Flags(n);
        if (PaType* argType = args.TypeArg(n)) {
            arg.kind = 0;
            arg.operand = types_.GetTypeIndex(argType);
        } else if (args.IsTemplateArg(n)) {
            arg.kind = 1;
            PaSymbol* templ = args.TemplateArg(n);
            arg.operand = templ ? SymbolName(templ, false) : kNone;
        } else if (args.IsNonTypeArg(n)) {
            std::string text;
            PaSymbol* symbol = nullptr;
            PaType* memberClass = nullptr;
            switch (PaTemplateArgValue(args.Nth(n), text, symbol, memberClass)) {
            case 0:
                arg.kind = 2;
                arg.operand = PlainName(text, kNone, false);
                break;
            case 1:
            case 2:
                arg.kind = symbol->AsFunctionSymbol() ? 4 : 3;
                arg.operand = KeyName(OgNameKey{std::string(), symbol}, false);
                break;
            case 3:
                // Data members are named as the class records name them.
                arg.kind = 6;
                arg.operand = PlainName(text, kNone, false);
                break;
            case 4:
                arg.kind = 5;
                arg.operand =
                    PlainName(text, memberClass ? TypeName(memberClass, false) : kNone, false);
                break;
            default:
                GeCheck(false, "Unexpected non-type template arg kind");
                break;
            }
        } else {
            GeCheck(false, "Unexpected template arg kind");
        }
        result.args.push_back(arg);
    }
    return result;
}

std::string OgNameHandler::TagName(PaType* type) {
    if (type->AsStructure() || type->AsFixedPoint())
        return type->NameText();
    PaIntegerType* integer = type->AsInteger();
    if (integer && integer->AsEnum())
        return type->NameText();
    MsConsole::Instance().ReportInternalError("OgNameHandler", "TagName on strange type");
    return std::string();
}

uint32_t OgNameHandler::TypeScopeName(PaType* type, bool mustExist) {
    // A member type is named under its class, a type of a namespace under
    // the namespace. Types declared in a block of a function stay at file
    // level: the bridge does not tie types to the function's blocks.
    if (PaStructureType* memberClass = PaTypeMemberClass(type))
        return TypeName(memberClass, mustExist);
    if (a_namespace* ns = PaTypeNamespace(type))
        return NamespaceName(ns, mustExist);
    return kNone;
}

uint32_t OgNameHandler::TypeName(PaType* type, bool mustExist) {
    std::string text = TagName(type);
    if (text.empty())
        return kNone;
    uint32_t name = PlainName(text, TypeScopeName(type, mustExist), mustExist);
    if (type->AsStructure() && PaClassTemplate(type))
        name = ClassInstanceName(type, name, mustExist);
    if (!mustExist)
        types_.GetTypeIndex(type);
    return name;
}

uint32_t OgNameHandler::GetTypeName(PaType* type) { return TypeName(type, false); }

uint32_t OgNameHandler::FindTypeName(PaType* type) { return TypeName(type, true); }

uint32_t OgNameHandler::GetTypeScopeName(PaType* type) { return TypeScopeName(type, false); }

uint32_t OgNameHandler::FindTypeScopeName(PaType* type) { return TypeScopeName(type, true); }

uint32_t OgNameHandler::BlockName(DiBlock* scope, bool mustExist) {
    // The chain up to the function's outermost scope, walked down again
    // without recursion (blocks nest as deep as the source does).
    std::vector<DiBlock*> chain;
    for (DiBlock* b = scope; b; ) {
        chain.push_back(b);
        if (b->AsFunctionBlock())
            break;
        const DiInnerBlock* inner = b->AsInnerBlock();
        b = inner ? inner->Parent() : nullptr;
    }
    uint32_t name = kNone;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (const DiFunctionBlock* function = (*it)->AsFunctionBlock()) {
            name = SymbolName(function->FunctionSymbol(), mustExist);
            continue;
        }
        uint32_t number = (*it)->Scope() ? static_cast<uint32_t>((*it)->Scope()->number) : 0;
        auto found = blocks_.find({name, number});
        if (found != blocks_.end()) {
            name = found->second;
            continue;
        }
        if (Missing(mustExist))
            return kNone;
        uint32_t index = Take();
        blocks_[{name, number}] = index;
        Store(index, &OgNameHandlerVisitor::BlockName, name, number);
        name = index;
    }
    return name;
}

uint32_t OgNameHandler::GetBlockName(DiBlock* scope) { return BlockName(scope, false); }
