#include "assembler/AcModuleHandler.h"

#include "assembler/AeExpression.h"

AcModuleHandler::AcModuleHandler() { Reset(); }
AcModuleHandler::~AcModuleHandler() = default;

int AcModuleHandler::AddModule(const std::string& name, int attribute, int kind) {
    Module m;
    m.name = name;
    m.attribute = attribute;
    m.kind = kind;
    modules_.push_back(m);
    return static_cast<int>(modules_.size()) - 1;
}

void AcModuleHandler::SwitchModule(int index, const DiSourceRange& position) {
    current_ = index;
    modules_[static_cast<size_t>(index)].position = position;
}

void AcModuleHandler::SetEndInformation(const std::string& name, const AeExpression* expression,
                                        const DiSourceRange& range) {
    Module& m = modules_[static_cast<size_t>(current_)];
    m.endName = name;
    m.endExpression = expression ? std::make_shared<AeExpression>(*expression) : nullptr;
    m.endRange = range;
}

void AcModuleHandler::Reset() {
    modules_.assign(1, Module());
    mode_ = 0;
    seen_ = false;
    current_ = 0;
}
