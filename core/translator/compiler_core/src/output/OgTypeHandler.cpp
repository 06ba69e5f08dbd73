#include "output/OgTypeHandler.h"

#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "output/OgNameHandler.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"
#include "util/GeFreshStack.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// Type name "levels": 7 no names, 8 names and typedefs, 9 also virtual bases.
bool NamesOn(int level) { return level >= 8; }

// One named typedef level removed; unnamed (qualifier) levels skipped down to
// the first named level or a type that is not a typeref.
PaType* StripTypedefLevel(PaType* type) {
    a_type* t = type->IlType();
    if (t->kind == tk_typeref && t->source_corresp.name && t->variant.typeref.type)
        return PaTypeOf(t->variant.typeref.type);
    while (t->kind == tk_typeref && !t->source_corresp.name && t->variant.typeref.type)
        t = t->variant.typeref.type;
    // A pointer to member stands for what lowering made it.
    if (t == type->IlType())
        if (PaType* lowered = type->LoweredPtrToMember())
            return lowered;
    return PaTypeOf(t);
}

} // namespace

class OgTypeHandlerImpl : public PaTypeVisitor {
public:
    explicit OgTypeHandlerImpl(int level) : types_(PaTypeLess{level >= 8 ? 1 : 0}), level_(level) {}

    uint32_t Index(PaType* type);
    uint32_t IndexHere(PaType* type);
    PaType* UnloweredPointerToMember(PaType* type, PaType* base);
    uint32_t BitfieldIndex(const PaFieldIterator& field, bool create);

    void VisitInteger(PaIntegerType* type) override { Primitive(type); }
    void VisitEnum(PaEnumType* type) override;
    void VisitFloat(PaFloatType* type) override { Primitive(type); }
    void VisitFixedPoint(PaFixedPointType* type) override;
    void VisitPointer(PaPointerType* type) override;
    void VisitArray(PaArrayType* type) override;
    void VisitStruct(PaStructType* type) override { Structure(type); }
    void VisitUnion(PaUnionType* type) override { Structure(type); }
    void VisitFunction(PaFunctionType* type) override;
    void VisitVoid(PaVoidType* type) override { types_[type] = 12; }
    void VisitPtrToMember(PaPtrToMemberType* type) override;

    uint32_t Take(PaType* type) {
        uint32_t index = next_++;
        types_[type] = index;
        return index;
    }
    template <class... Params, class... Args>
    void Defer(void (OgTypeHandlerVisitor::*operation)(Params...), const Args&... args) {
        pending_.push_back(
            std::make_unique<OgHolder<OgTypeHandlerVisitor, Params...>>(operation, args...));
    }
    void Primitive(PaType* type) { types_[type] = OgTypeHandler::PrimitiveTypeCode(type, level_ == 7); }
    void Structure(PaStructureType* type);

    // The answer cache, by the view's creation serial.
    std::map<uint64_t, uint32_t> answers_;
    std::map<PaType*, uint32_t, PaTypeLess> types_;
    std::map<std::tuple<uint32_t, uint16_t, uint16_t>, uint32_t> bitfields_;
    int level_;
    OgNameHandler* names_ = nullptr;
    uint32_t next_ = 100;
    std::vector<std::unique_ptr<OgHolderInterface<OgTypeHandlerVisitor>>> pending_;
    int32_t depth_ = 0;
};

// A structure's index needs its fields' first, so a chain of structures each
// holding the one before nests as deep as the chain is long: every so many
// levels the walk goes on on a fresh stack.
uint32_t OgTypeHandlerImpl::Index(PaType* type) {
    constexpr int32_t kLevelsPerStack = 1000;
    uint32_t answer = 0;
    auto body = [&] { answer = IndexHere(type); };
    if (!GeRunOneLevelDeeper(depth_, kLevelsPerStack, size_t(32) << 20, body))
        throw MsConsole::BadAlloc();
    return answer;
}

// The pointer to member that a typeref carried before the front end lowered
// it (levels 8 and 9); null for any other type.
PaType* OgTypeHandlerImpl::UnloweredPointerToMember(PaType* type, PaType* base) {
    if (!NamesOn(level_) || base == type)
        return nullptr;
    PaType* unlowered = type->TyperefSecondaryType();
    if (!unlowered)
        return nullptr;
    PaType* ptm = unlowered->PtrToMemberTarget();
    GeCheck(ptm != nullptr, "Unknown unlowered type.");
    return ptm;
}

uint32_t OgTypeHandlerImpl::IndexHere(PaType* type) {
    auto cached = answers_.find(type->Serial());
    if (cached != answers_.end() && cached->second != kNoIndex)
        return cached->second;
    uint32_t answer = kNoIndex;
    auto known = types_.find(type);
    if (known != types_.end()) {
        answer = known->second;
    } else {
        PaType* base = NamesOn(level_) ? StripTypedefLevel(type) : type->Unqualified();
        // A pointer to member that lowering made an integer or a structure
        // is no qualified form of it.
        PaType* ptm = UnloweredPointerToMember(type, base);
        if (ptm) {
            // The lowered type stands for a pointer to member: the record says
            // so and names the lowered type.
            answer = Take(type);
            uint32_t classIndex = ptm->PtrToMemberClass() ? Index(ptm->PtrToMemberClass()) : 0;
            uint32_t memberIndex = ptm->PtrToMemberMember() ? Index(ptm->PtrToMemberMember()) : 0;
            Defer(&OgTypeHandlerVisitor::PointerToMember, answer, classIndex, memberIndex,
                  Index(base));
        } else if (!base->IsIdentical(type) ||
                   (base != type && (type->IsConst() != base->IsConst() ||
                                     type->IsVolatile() != base->IsVolatile() ||
                                     type->HasMemoryAttribute() != base->HasMemoryAttribute()))) {
            answer = Take(type);
            uint32_t baseIndex = Index(base);
            Defer(&OgTypeHandlerVisitor::Qualified, answer, type, baseIndex, base);
        } else if (NamesOn(level_) && base != type && type->TypedefSymbol()) {
            PaSymbol* symbol = type->TypedefSymbol();
            if (!PaTypedefSymbol::NeedsRecord(symbol)) {
                answer = Index(base);
            } else {
                answer = Take(type);
                uint32_t baseIndex = Index(base);
                if (names_)
                    names_->GetKeyName(OgNameKey{std::string(), symbol});
                Defer(&OgTypeHandlerVisitor::Typedef, answer, symbol, baseIndex);
            }
        } else {
            type->Accept(*this);
            auto made = types_.find(type);
            answer = made != types_.end() ? made->second : 0;
        }
    }
    answers_[type->Serial()] = answer;
    return answer;
}

void OgTypeHandlerImpl::VisitEnum(PaEnumType* type) {
    uint32_t index = Take(type);
    if (NamesOn(level_) && names_) {
        uint32_t enumName = names_->GetTypeName(type);
        for (PaEnumeratorIterator it = type->EnumeratorsBegin(); !it.AtEnd(); it.Next())
            names_->GetPlainName(it.Name() ? it.Name() : "", enumName);
    }
    Defer(&OgTypeHandlerVisitor::Enumeration, index, type,
          OgTypeHandler::PrimitiveTypeCode(type->IntegerBase(), level_ == 7));
}

void OgTypeHandlerImpl::VisitFixedPoint(PaFixedPointType* type) {
    uint32_t index = Take(type);
    if (NamesOn(level_) && names_)
        names_->GetTypeName(type);
    Defer(&OgTypeHandlerVisitor::FixedPoint, index, type);
}

void OgTypeHandlerImpl::VisitPointer(PaPointerType* type) {
    uint32_t index = Take(type);
    uint32_t pointee = Index(type->ReferencedType());
    if (type->IsReference())
        Defer(&OgTypeHandlerVisitor::Reference, index, pointee);
    else
        Defer(&OgTypeHandlerVisitor::Pointer, index, pointee);
}

void OgTypeHandlerImpl::VisitArray(PaArrayType* type) {
    uint32_t index = Take(type);
    uint32_t element = Index(type->ReferencedType());
    Defer(&OgTypeHandlerVisitor::Array, index, type, element);
}

void OgTypeHandlerImpl::VisitFunction(PaFunctionType* type) {
    uint32_t index = Take(type);
    if (PaType* result = type->ResultType())
        Index(result);
    for (unsigned n = 0, count = type->ParamCount(); n < count; ++n)
        if (PaType* parameter = type->ParamTypeAdjusted(n))
            Index(parameter);
    Defer(&OgTypeHandlerVisitor::Function, index, type);
}

void OgTypeHandlerImpl::VisitPtrToMember(PaPtrToMemberType* type) {
    uint32_t index = Take(type);
    uint32_t classIndex = type->PtrToMemberClass() ? Index(type->PtrToMemberClass()) : 0;
    uint32_t memberIndex = type->PtrToMemberMember() ? Index(type->PtrToMemberMember()) : 0;
    Defer(&OgTypeHandlerVisitor::PointerToMember, index, classIndex, memberIndex, uint32_t{0});
}

void OgTypeHandlerImpl::Structure(PaStructureType* type) {
    uint32_t index = Take(type);
    std::vector<PaType*> virtualBases = OgTypeHandler::CollectTypes(type);
    bool names = NamesOn(level_) && names_;
    if (names)
        names_->GetTypeName(type);
    for (PaFieldIterator it = type->FieldsBegin(); !it.AtEnd(); it.Next()) {
        if (it.IsBitField())
            BitfieldIndex(it, true);
        else if (PaType* fieldType = it.Type())
            Index(fieldType);
        if (!names)
            continue;
        PaType* base = nullptr;
        bool isVirtual = false;
        int access = 0;
        if (it.BaseClassOf(&base, &isVirtual, &access)) {
            names_->GetTypeName(base);
        } else if (PaType* pointee = it.PointeeOfGeneratedPointer()) {
            names_->GetPlainName("__vbase_ptr", names_->GetTypeName(pointee));
        } else if (it.Name()) {
            names_->GetPlainName(it.Name(), kNoIndex);
        }
    }
    if (level_ >= 9)
        for (PaType* base : virtualBases)
            Index(base);
    // The records list the member types of a class: they need their indices
    // and names before the records are written.
    // A member typedef lists under its plain name, which its own record
    // (named by its qualified name) does not give it.
    if (names)
        for (PaType* member : OgTypeHandler::MemberTypes(type)) {
            Index(member);
            if (member->TypedefSymbol())
                names_->GetTypeName(member);
        }
    Defer(&OgTypeHandlerVisitor::Structure, index, type);
}

uint32_t OgTypeHandlerImpl::BitfieldIndex(const PaFieldIterator& field, bool create) {
    uint32_t declared = Index(field.Type());
    auto key = std::make_tuple(declared, static_cast<uint16_t>(field.BitSize()),
                               static_cast<uint16_t>(field.BitPosition()));
    auto found = bitfields_.find(key);
    if (found != bitfields_.end() && found->second != kNoIndex)
        return found->second;
    if (!create) {
        MsConsole::Instance().ReportInternalError("OgTypeHandler", "Unexpected bitfield type");
        return 0;
    }
    uint32_t index = next_++;
    bitfields_[key] = index;
    Defer(&OgTypeHandlerVisitor::Bitfield, index, std::get<1>(key), std::get<2>(key), declared);
    return index;
}

OgTypeHandler::OgTypeHandler(int level) : impl_(std::make_unique<OgTypeHandlerImpl>(level)) {}

OgTypeHandler::~OgTypeHandler() = default;

int OgTypeHandler::Level() const { return impl_->level_; }

void OgTypeHandler::SetNameHandler(OgNameHandler* names) { impl_->names_ = names; }

OgNameHandler* OgTypeHandler::NameHandler() const { return impl_->names_; }

uint32_t OgTypeHandler::GetTypeIndex(PaType* type) { return impl_->Index(type); }

uint32_t OgTypeHandler::GetKnownTypeIndex(PaType* type) const {
    auto found = impl_->answers_.find(type->Serial());
    if (found == impl_->answers_.end() || found->second == kNoIndex) {
        MsConsole::Instance().ReportInternalError("OgTypeHandler", "Unexpected type");
        return 0;
    }
    return found->second;
}

uint32_t OgTypeHandler::GetBitfieldTypeIndex(const PaFieldIterator& field) {
    return impl_->BitfieldIndex(field, false);
}

void OgTypeHandler::ForEachPending(OgTypeHandlerVisitor& visitor) const {
    // By position: a replayed record may still describe a type on the way.
    for (size_t i = 0; i < impl_->pending_.size(); ++i)
        impl_->pending_[i]->Apply(visitor);
}

namespace {

// The code of each basic kind (0 none ... 16 wchar_t).
constexpr uint32_t kCodes[17] = {0, 54, 2, 1, 4, 3, 6, 5, 8, 7, 46, 45, 9, 10, 11, 47, 48};

// Finds the first basic scalar type with a given target type whose code is
// neither bool's nor wchar_t's.
class FindScalar : public PaScalarType::BasicTypeVisitor {
public:
    explicit FindScalar(const SsAbstractType* target) : target_(target) {}
    void Visit(PaScalarType* type) override {
        if (found || type->SsType() != target_)
            return;
        int kind = type->BasicKind();
        uint32_t code = kind >= 0 && kind <= 16 ? kCodes[kind] : 0;
        if (code != 47 && code != 48)
            found = code;
    }
    uint32_t found = 0;

private:
    const SsAbstractType* target_;
};

// Plain char's code at level 7: 2 when the target's char is signed, else 1.
uint32_t NarrowChar() {
    PaType* plain = PaBasicKindType(1);
    const SsAbstractType* target = plain ? plain->SsType() : nullptr;
    return target && target->IsSigned() ? 2 : 1;
}

} // namespace

uint32_t OgTypeHandler::PrimitiveTypeCode(const PaType* type, bool narrow) {
    int kind = type->BasicKind();
    if (kind < 0 || kind > 16) {
        MsConsole::Instance().ReportInternalError("Output Generator",
                                                  "Unknown primitive type: " + std::to_string(kind));
        return 0;
    }
    uint32_t code = kCodes[kind];
    if (!narrow)
        return code;
    if (code == 54)
        return NarrowChar();
    if (code == 47 || code == 48) {
        FindScalar finder(type->SsType());
        PaForEachBasicScalarType(finder);
        return finder.found;
    }
    return code;
}

std::vector<PaType*> OgTypeHandler::MemberTypes(PaType* structure) {
    std::vector<PaType*> members = PaClassMemberTypes(structure);
    std::vector<const PaType*> bases;
    for (PaBaseClassIterator it = structure->BaseClassesBegin(); !it.AtEnd(); it.Next())
        bases.push_back(it.Base());
    std::erase_if(members, [&](PaType* member) {
        return std::find(bases.begin(), bases.end(), member) != bases.end();
    });
    return members;
}

std::vector<PaType*> OgTypeHandler::CollectTypes(PaType* structure) {
    std::vector<PaType*> bases;
    for (PaBaseClassIterator it = structure->BaseClassesBegin(); !it.AtEnd(); it.Next())
        if (PaStructType* base = it.Base())
            bases.push_back(base);
    for (PaFieldIterator it = structure->FieldsBegin(); !it.AtEnd(); it.Next()) {
        PaType* base = nullptr;
        bool isVirtual = false;
        int access = 0;
        if (!it.BaseClassOf(&base, &isVirtual, &access))
            continue;
        for (size_t i = 0; i < bases.size(); ++i)
            if (bases[i]->IlType() == base->IlType()) {
                bases.erase(bases.begin() + static_cast<long>(i));
                break;
            }
    }
    return bases;
}
