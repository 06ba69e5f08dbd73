#include "optimizer/GoFunction.h"

#include "optimizer/GoMain.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetControl.h"

GoFunctionImpl::GoFunctionImpl(PaSymbol* symbol)
    : symbol_(symbol), targetSettings_(GoMain::Instance().TargetSettings()),
      maker_(std::make_unique<GoSimpleMaker>(this)) {}

GoFunctionImpl::~GoFunctionImpl() {
    statements_.Clear();
}

void GoFunctionImpl::SetInput(GoEnterCvm* entry, const std::vector<PaSymbol*>& parameters,
                              const GoOptimizeSettings& settings, uint32_t value,
                              const std::list<std::string>& targetTokens, uint8_t flag) {
    parameters_ = parameters;
    statements_.SetFirst(entry->RootCvm());
    settings_ = settings;
    value_ = value;
    if (&targetTokens != &targetTokens_)
        targetTokens_ = targetTokens;
    targetControl_.reset(targetSettings_.TargetControl().CreateAdvanced(symbol_, settings_.NoGoal(),
                                                                        settings_.BackEndLevel(2)));
    inputFlag_ = flag;
}
