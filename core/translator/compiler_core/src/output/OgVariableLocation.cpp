#include "output/OgVariableLocation.h"

#include "output/OgModuleFunctions.h"
#include "util/GeCheck.h"

OgVariableLocation::OgVariableLocation() : impl_(new Impl) {}

OgVariableLocation::OgVariableLocation(const OgVariableLocation& other)
    : impl_(other.impl_->Clone()) {}

OgVariableLocation& OgVariableLocation::operator=(const OgVariableLocation& other) {
    if (this != &other) {
        Impl* copy = other.impl_->Clone();
        delete impl_;
        impl_ = copy;
    }
    return *this;
}

OgVariableLocation::~OgVariableLocation() { delete impl_; }

OgVariableLocation OgVariableLocation::MakeFrame(OgSymbolRef cell, const OgFrameKind* stack,
                                                 uint32_t offset, CfiNameRef base) {
    return OgVariableLocation(new Impl::Frame(cell, stack, offset, base));
}

OgVariableLocation OgVariableLocation::MakeRegister(const OgRegisterRef& resource) {
    return OgVariableLocation(new Impl::Register(resource));
}

OgVariableLocation OgVariableLocation::MakeStatic(OgAsmLabelConcrete* label) {
    return OgVariableLocation(new Impl::Static(label));
}

namespace {

template <class View> const View& Checked(const View* view, const char* query) {
    GeCheck(view != nullptr, "OgVariableLocation::%s - wrong kind of location", query);
    return *view;
}

} // namespace

OgAsmLabelConcrete* OgVariableLocation::GetStaticLabel() const {
    return Checked(impl_->AsStatic(), "GetStaticLabel").label;
}

OgSymbolRef OgVariableLocation::GetFrameCell() const {
    return Checked(impl_->AsFrame(), "GetFrameCell").cell;
}

const OgFrameKind* OgVariableLocation::GetFrameStack() const {
    return Checked(impl_->AsFrame(), "GetFrameStack").stack;
}

CfiNameRef OgVariableLocation::GetFrameBase() const {
    return Checked(impl_->AsFrame(), "GetFrameBase").base;
}

uint32_t OgVariableLocation::GetFrameValue() const {
    return Checked(impl_->AsFrame(), "GetFrameValue").offset;
}

OgRegisterRef OgVariableLocation::GetRegister() const {
    return Checked(impl_->AsRegister(), "GetRegister").resource;
}

SsValue OgVariableLocation::GetConstantValue() const {
    return Checked(impl_->AsConstant(), "GetConstantValue").value;
}

bool OgVariableLocation::Equals(const OgVariableLocation& other) const {
    if (Kind() != other.Kind())
        return false;
    switch (Kind()) {
    case kStatic:
        return impl_->AsStatic()->label == other.impl_->AsStatic()->label;
    case kFrame: {
        const Impl::Frame& a = *impl_->AsFrame();
        const Impl::Frame& b = *other.impl_->AsFrame();
        bool sameOwner = a.stack == b.stack ||
                         (a.stack && b.stack && a.stack->Owner() == b.stack->Owner());
        return a.cell == b.cell && sameOwner && a.offset == b.offset;
    }
    case kRegister: {
        const OgRegisterRef& a = impl_->AsRegister()->resource;
        const OgRegisterRef& b = other.impl_->AsRegister()->resource;
        return a.Get() == b.Get() || (a && b && a->Equals(*b));
    }
    case kConstant:
        return impl_->AsConstant()->value == other.impl_->AsConstant()->value;
    default:
        return true;
    }
}
