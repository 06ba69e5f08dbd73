#include "output/OgNameHandler.h"

#include "console/MsConsole.h"
#include "parser/DiBlock.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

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
    if (memberClass) {
        parent = TypeName(memberClass, mustExist);
    } else if (!local && symbol->IsStatic() && !symbol->AsTypedefSymbol()) {
        // Internal linkage: names of the unit never meet those of another one.
        parent = PlainName("<internal>", parent, mustExist);
    }
    uint32_t name = PlainName(symbol->Name() ? symbol->Name() : "", parent, mustExist);
    PaVariableSymbol* variable = symbol->AsVariableSymbol();
    if (variable && variable->IsMarked())
        name = Marked(name, mustExist);
    return name;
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

uint32_t OgNameHandler::TypeScopeName(PaType*, bool) {
    // Types of C live at file level or in a block of a function; blocks are
    // named with the function's scopes, which the bridge does not report for
    // types yet.
    return kNone;
}

uint32_t OgNameHandler::TypeName(PaType* type, bool mustExist) {
    std::string text = TagName(type);
    if (text.empty())
        return kNone;
    uint32_t name = PlainName(text, TypeScopeName(type, mustExist), mustExist);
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
