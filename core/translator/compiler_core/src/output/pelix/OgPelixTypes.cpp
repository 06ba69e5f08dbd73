#include "output/pelix/OgPelixTypes.h"

#include "optimizer/SsAbstractType.h"
#include "optimizer/SsValue.h"
#include "output/OgNameHandler.h"
#include "output/OgSettings.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <cstring>

namespace {

bool Member(const std::vector<bool>& set, unsigned i) { return i < set.size() && set[i]; }

uint32_t Word(const SsValue& value) { return value.ToWord(0); }

} // namespace

OgPelixTypes::OgPelixTypes(const OgPelixRecords& records, PelixBuffer& types,
                           OgTypeHandler& handler, OgNameHandler* names, int level,
                           const OgSettingsConcrete& settings)
    : records_(records), types_(types), handler_(handler), names_(names), level_(level),
      typeBitsA_(settings.typeBitsA), typeBitsB_(settings.typeBitsB) {}

uint32_t OgPelixTypes::Name(PaType* type) {
    return names_ ? names_->FindTypeName(type) : OgNameHandler::kNone;
}

void OgPelixTypes::Enumeration(uint32_t index, PaEnumType* type, uint32_t underlyingCode) {
    std::vector<std::pair<std::string, uint32_t>> constants;
    for (PaEnumeratorIterator it = type->EnumeratorsBegin(); !it.AtEnd(); it.Next())
        constants.emplace_back(it.Name() ? it.Name() : "", Word(it.Value()));
    if (InlineNames()) {
        records_.TypeRecord(index, 0x2C, types_);
        records_.Index(underlyingCode, types_);
        PelixPutString8(type->NameText(), types_);
        types_ << PelixWord32{constants.size()};
        for (const auto& [name, value] : constants) {
            PelixPutString8(name, types_);
            types_ << PelixWord32{value};
        }
        return;
    }
    records_.TypeRecord(index, 0x33, types_);
    records_.Index(underlyingCode, types_);
    uint32_t enumName = Name(type);
    types_ << PelixWord32{enumName} << PelixWord32{constants.size()};
    for (const auto& [name, value] : constants) {
        uint32_t constantName = names_ ? names_->FindPlainName(name, enumName) : OgNameHandler::kNone;
        types_ << PelixWord32{constantName} << PelixWord32{value};
    }
}

void OgPelixTypes::Typedef(uint32_t index, PaSymbol* typedefSymbol, uint32_t namedIndex) {
    records_.TypeRecord(index, 0x31, types_);
    records_.Index(namedIndex, types_);
    uint32_t name = names_ ? names_->FindKeyName(OgNameKey{std::string(), typedefSymbol})
                           : OgNameHandler::kNone;
    types_ << PelixWord32{name};
    typedefs_.push_back(typedefSymbol);
}

void OgPelixTypes::PointerToMember(uint32_t index, uint32_t classIndex, uint32_t memberIndex,
                                   uint32_t loweredIndex) {
    records_.TypeRecord(index, 0x32, types_);
    records_.Index(classIndex, types_);
    records_.Index(memberIndex, types_);
    records_.Index(loweredIndex, types_);
}

void OgPelixTypes::Qualified(uint32_t index, PaType* qualified, uint32_t baseIndex, PaType* base) {
    bool function = qualified->AsFunction() != nullptr;
    records_.TypeRecord(index, function ? 0x2B : 0x2A, types_);
    uint8_t memory = qualified->HasMemoryAttribute() && !base->HasMemoryAttribute()
                         ? static_cast<uint8_t>(qualified->MemoryAttribute())
                         : 0xFF;
    types_ << PelixByte{memory};
    records_.Index(baseIndex, types_);
    uint32_t flags = 0;
    std::vector<bool> bits;
    auto added = [](bool q, bool b) { return q && !b; };
    if (function) {
        if (added(qualified->HasAttribute2(), base->HasAttribute2()))
            flags |= 0x01;
        if (added(qualified->HasAttribute1(), base->HasAttribute1()))
            flags |= 0x02;
        if (added(qualified->HasAttribute0(), base->HasAttribute0()))
            flags |= 0x04;
        if (added(qualified->HasAttribute3(), base->HasAttribute3()))
            flags |= 0x80;
        if (qualified->ExtraInfoFlag1())
            flags |= 0x08;
        if (qualified->ExtraInfoFlag0())
            flags |= 0x10;
        if (qualified->IsConstMember() || qualified->IsVolatileMember())
            flags |= 0x20;
        for (unsigned i = 0; i <= PaType::AttributeCount(); ++i)
            bits.push_back(added(qualified->HasExtendedAttribute(i), base->HasExtendedAttribute(i)) &&
                           !Member(typeBitsA_, i));
    } else if (qualified->AsData()) {
        if (added(qualified->IsConst(), base->IsConst()))
            flags |= 0x01;
        if (added(qualified->IsVolatile(), base->IsVolatile()))
            flags |= 0x02;
        if (added(qualified->IsRestrict(), base->IsRestrict()))
            flags |= 0x04;
        for (unsigned i = 0; i <= PaType::AttributeCount(); ++i)
            bits.push_back(added(qualified->HasAttribute(i), base->HasAttribute(i)) &&
                           !Member(typeBitsB_, i));
    }
    types_ << PelixWord32{flags};
    PelixPutBitVector(bits, types_);
}

void OgPelixTypes::Pointer(uint32_t index, uint32_t pointee) {
    records_.TypeRecord(index, 0x0F, types_);
    records_.Index(pointee, types_);
}

void OgPelixTypes::Reference(uint32_t index, uint32_t referee) {
    records_.TypeRecord(index, 0x35, types_);
    records_.Index(referee, types_);
}

void OgPelixTypes::Array(uint32_t index, PaArrayType* type, uint32_t elementIndex) {
    records_.TypeRecord(index, 0x29, types_);
    records_.Index(elementIndex, types_);
    types_ << PelixWord32{type->Size()} << PelixWord32{type->ElementCount()};
}

void OgPelixTypes::Structure(uint32_t index, PaStructureType* type) {
    struct Entry {
        uint32_t offset;
        uint32_t name;
        std::string text;
        uint32_t type;
        uint32_t kind;
    };
    std::vector<Entry> entries;
    for (PaFieldIterator it = type->FieldsBegin(); !it.AtEnd(); it.Next()) {
        Entry e{static_cast<uint32_t>(field_byte_offset(it.Field())), OgNameHandler::kNone,
                it.Name() ? it.Name() : "", 0, 0};
        PaType* base = nullptr;
        bool isVirtual = false;
        int access = 0;
        bool isBase = it.BaseClassOf(&base, &isVirtual, &access);
        PaType* virtualBase = isBase ? nullptr : it.PointeeOfGeneratedPointer();
        e.type = it.IsBitField() ? handler_.GetBitfieldTypeIndex(it)
                                 : handler_.GetTypeIndex(isBase ? base : it.Type());
        if (isBase)
            e.kind = 12 + (isVirtual ? 4 : 0) + (access == 1 || access == 2 ? access : 0);
        else if (virtualBase)
            e.kind = 10;
        else if (it.IsVirtualTablePointer())
            e.kind = 6;
        else
            e.kind = it.Access() == 1 || it.Access() == 2 ? it.Access() : 0;
        if (it.HasFieldFlag4())
            e.kind += 0x80;
        if (!InlineNames() && names_) {
            if (isBase)
                e.name = names_->FindTypeName(base);
            else if (virtualBase)
                e.name = names_->FindPlainName("__vbase_ptr", names_->FindTypeName(virtualBase));
            else if (it.Name())
                e.name = names_->FindPlainName(it.Name(), OgNameHandler::kNone);
        }
        entries.push_back(std::move(e));
    }
    bool isUnion = type->AsUnion() != nullptr;
    if (InlineNames()) {
        records_.TypeRecord(index, isUnion ? 0x12 : 0x11, types_);
        PelixPutString8(type->NameText(), types_);
        types_ << PelixWord32{type->Size()} << PelixWord16{entries.size()};
        for (const Entry& e : entries) {
            if (!isUnion)
                types_ << PelixWord32{e.offset};
            PelixPutString8(e.text, types_);
            records_.Index(e.type, types_);
        }
        return;
    }
    // Member types follow the fields; the type handler gave them their
    // indices and names when it described the class.
    if (level_ >= 2 && names_)
        for (PaType* member : OgTypeHandler::MemberTypes(type))
            entries.push_back(Entry{0, names_->FindTypeName(member), std::string(),
                                    handler_.GetTypeIndex(member), 20});
    uint32_t category = isUnion ? 2 : type->IsClass() ? 3 : 1;
    if (level_ >= 2)
        category += 8;
    records_.TypeRecord(index, 0x34, types_);
    types_ << PelixWord32{Name(type)} << PelixWord32{category} << PelixWord32{type->Size()}
           << PelixWord32{entries.size()};
    for (const Entry& e : entries) {
        types_ << PelixWord32{e.offset} << PelixWord32{e.name};
        records_.Index(e.type, types_);
        types_ << PelixWord32{e.kind};
    }
}

void OgPelixTypes::FixedPoint(uint32_t index, PaFixedPointType* type) {
    if (InlineNames()) {
        records_.TypeRecord(index, 0x11, types_);
        PelixPutString8(type->NameText(), types_);
        types_ << PelixWord32{type->Size()} << PelixWord16{0};
        return;
    }
    records_.TypeRecord(index, 0x34, types_);
    types_ << PelixWord32{Name(type)} << PelixWord32{4} << PelixWord32{type->Size()}
           << PelixWord32{0};
}

void OgPelixTypes::Bitfield(uint32_t index, uint16_t width, uint16_t offset,
                            uint32_t declaredIndex) {
    records_.TypeRecord(index, 0x13, types_);
    types_ << PelixByte{width} << PelixByte{offset};
    records_.Index(declaredIndex, types_);
}

void OgPelixTypes::Function(uint32_t index, PaFunctionType* type) {
    records_.TypeRecord(index, 0x14, types_);
    PaType* result = type->ResultType();
    records_.Index(result ? handler_.GetTypeIndex(result) : 0, types_);
    uint8_t flags = (type->ExtraInfoFlag1() ? 0x01 : 0) | (type->HasAttribute2() ? 0x10 : 0) |
                    (type->HasAttribute1() ? 0x08 : 0) | (type->HasAttribute0() ? 0x04 : 0);
    bool variadic = type->ExtraInfoFlag0();
    unsigned count = type->ParamCount();
    types_ << PelixByte{flags} << PelixByte{count + (variadic ? 1 : 0)};
    for (unsigned n = 0; n < count; ++n) {
        PaType* parameter = type->ParamTypeAdjusted(n);
        records_.Index(parameter ? handler_.GetTypeIndex(parameter) : 0, types_);
    }
    if (variadic)
        records_.Index(13, types_);
}

void OgPelixTypeSizeHandler::Visit(PaScalarType* type) {
    uint32_t code = OgTypeHandler::PrimitiveTypeCode(type, !level1_);
    if (code == 0 || code > 255 || written_[code])
        return;
    written_[code] = true;
    uint64_t size = type->Size();
    if (code == 0x36 && type->SsType() && type->SsType()->IsSigned())
        size |= 0x80;
    records_.BasicTypeSize(static_cast<uint8_t>(code), static_cast<uint8_t>(size), sizes_);
}
