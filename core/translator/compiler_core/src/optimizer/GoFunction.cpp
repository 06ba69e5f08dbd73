// Stand-in: the per-function object until the optimizer main builds it.

#include "optimizer/GoFunction.h"

#include "optimizer/GoMaker.h"

GoFunctionImpl::GoFunctionImpl(PaSymbol* symbol)
    : symbol_(symbol), maker_(std::make_unique<GoSimpleMaker>(this)) {}

GoFunctionImpl::~GoFunctionImpl() {
    statements_.Clear();
}
