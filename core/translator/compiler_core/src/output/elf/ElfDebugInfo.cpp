// DWARF 2 debugging information entries and the type entries.
#include "output/elf/ElfDebugInfo.h"

#include "console/MsConsole.h"
#include "output/elf/ElfOutput.h"
#include "output/pelix/OgPelixFields.h"
#include "parser/DiSourcePosition.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "optimizer/SsValue.h"
#include "parser/qor/il_def.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeFreshStack.h"

namespace {

enum : uint32_t {
    kFormAddr = 0x01, kFormBlock = 0x09, kFormData1 = 0x0b, kFormData4 = 0x06,
    kFormSdata = 0x0d, kFormString = 0x08, kFormUdata = 0x0f, kFormRefAddr = 0x10,
    kFormRef4 = 0x13, kFormRefUdata = 0x15, kFormIndirect = 0x16,
};

constexpr uint32_t kHeaderSize = 11;

} // namespace

// --- Entries ------------------------------------------------------------------------

void ElfDebugInfoWriter::Entry::Add(uint32_t attribute, uint32_t form, Value value) {
    pairs_.emplace_back(attribute, form);
    values_.push_back(std::move(value));
}

void ElfDebugInfoWriter::Entry::AddByte(uint32_t attribute, uint8_t value) {
    Add(attribute, kFormData1, Value{Kind::Byte, value, {}, {}, {}});
}
void ElfDebugInfoWriter::Entry::AddUnsigned(uint32_t attribute, uint64_t value) {
    Add(attribute, kFormUdata, Value{Kind::Unsigned, value, {}, {}, {}});
}
void ElfDebugInfoWriter::Entry::AddSigned(uint32_t attribute, int64_t value) {
    Add(attribute, kFormSdata, Value{Kind::Signed, static_cast<uint64_t>(value), {}, {}, {}});
}
void ElfDebugInfoWriter::Entry::AddString(uint32_t attribute, const std::string& value) {
    Add(attribute, kFormString, Value{Kind::String, 0, value, {}, {}});
}
void ElfDebugInfoWriter::Entry::AddExpression(uint32_t attribute,
                                              const std::vector<uint8_t>& bytes) {
    Add(attribute, kFormBlock, Value{Kind::Block, 0, {}, bytes, {}});
}
void ElfDebugInfoWriter::Entry::AddAddressExpression(uint32_t attribute, ElfValuePair pair) {
    Add(attribute, kFormBlock, Value{Kind::AddressExpr, 0, {}, {}, pair});
}
void ElfDebugInfoWriter::Entry::AddLocationList(uint32_t attribute,
                                                const std::vector<uint8_t>& bytes) {
    Add(attribute, kFormData4, Value{Kind::LocList, 0, {}, bytes, {}});
}
void ElfDebugInfoWriter::Entry::AddLineTableReference(uint32_t attribute) {
    Add(attribute, kFormData4, Value{Kind::LineRef, 0, {}, {}, {}});
}
void ElfDebugInfoWriter::Entry::AddMacroTableReference(uint32_t attribute) {
    Add(attribute, kFormData4, Value{Kind::MacroRef, 0, {}, {}, {}});
}
void ElfDebugInfoWriter::Entry::AddAddress(uint32_t attribute, ElfValuePair pair,
                                           uint32_t addend) {
    Add(attribute, kFormAddr, Value{Kind::Address, addend, {}, {}, pair});
}
void ElfDebugInfoWriter::Entry::AddSibling() {
    Add(ElfDw::AtSibling, kFormRef4, Value{Kind::Sibling, 0, {}, {}, {}});
}
void ElfDebugInfoWriter::Entry::AddReference(uint32_t attribute, uint32_t identity) {
    Add(attribute, kFormIndirect, Value{Kind::Reference, identity, {}, {}, {}});
}

// --- The writer -----------------------------------------------------------------------

ElfDebugInfoWriter::ElfDebugInfoWriter(ElfObjectFile& file, uint8_t relocationType,
                                       bool littleEndian)
    : file_(file), relocationType_(relocationType), littleEndian_(littleEndian) {}

ElfDebugInfoWriter::~ElfDebugInfoWriter() = default;

uint32_t ElfDebugInfoWriter::NewIdentity(CompilationUnit& unit) {
    uint32_t identity = static_cast<uint32_t>(identities_.size());
    identities_.push_back(Identity{false, identity, &unit});
    return identity;
}

void ElfDebugInfoWriter::AddDeclPosition(CompilationUnit& unit, Entry& entry,
                                         const DiSourcePosition& position) {
    if (position.IsNone() || !position.Sequence())
        return;
    entry.AddUnsigned(ElfDw::AtDeclFile, unit.Lines().FileNumber(position.File()));
    entry.AddUnsigned(ElfDw::AtDeclLine, position.Line());
    entry.AddUnsigned(ElfDw::AtDeclColumn, position.Column());
}

uint32_t ElfDebugInfoWriter::AbbreviationCode(const Key& key) {
    auto [at, added] = abbreviations_.try_emplace(key, 0);
    if (added)
        at->second = static_cast<uint32_t>(abbreviations_.size());
    return at->second;
}

ElfSection* ElfDebugInfoWriter::AbbrevSection() {
    if (!abbrev_)
        abbrev_ = file_.AddSection(".debug_abbrev", 1, false, 0, 0);
    return abbrev_;
}

void ElfDebugInfoWriter::WriteAbbreviations() {
    ElfByteStream& out = AbbrevSection()->contents;
    for (const auto& [key, code] : abbreviations_) {
        out.Uleb(code);
        out.Uleb(std::get<0>(key));
        out.Byte(std::get<1>(key) ? 1 : 0);
        for (const auto& [attribute, form] : std::get<2>(key)) {
            out.Uleb(attribute);
            out.Uleb(form);
        }
        out.Byte(0);
        out.Byte(0);
    }
    out.Byte(0);
    out.PadTo(4);
}

// --- Compilation units ---------------------------------------------------------------

ElfDebugInfoWriter::CompilationUnit::CompilationUnit(ElfDebugInfoWriter& writer,
                                                     ElfOutput& output, const std::string& name,
                                                     const std::string& producer,
                                                     uint8_t language, bool hasCodeRange,
                                                     ElfOutputLineInfoHolder& lines)
    : writer_(writer), output_(output), name_(name), producer_(producer), language_(language),
      hasCodeRange_(hasCodeRange), lines_(lines), body_(writer.littleEndian_),
      publicNames_(writer.littleEndian_) {
    unitIdentity_ = writer_.NewIdentity(*this);
    Entry unit = UnitEntry(ElfValuePair{}, 0);
    placeholder_ = true;
    Insert(unit);
    placeholder_ = false;
    placeholderSize_ = body_.Size();
}

ElfDebugInfoWriter::CompilationUnit::~CompilationUnit() = default;

ElfSection* ElfDebugInfoWriter::CompilationUnit::InfoSection() {
    if (!info_)
        info_ = writer_.file_.AddSection(".debug_info", 1, false, 0, 0);
    return info_;
}

ElfDebugInfoWriter::Entry ElfDebugInfoWriter::CompilationUnit::UnitEntry(ElfValuePair start,
                                                                          uint32_t size) const {
    Entry unit(unitIdentity_, ElfDw::TagCompileUnit, true);
    unit.AddString(ElfDw::AtName, name_);
    unit.AddString(ElfDw::AtProducer, producer_);
    unit.AddByte(ElfDw::AtLanguage, language_);
    if (hasCodeRange_) {
        unit.AddAddress(ElfDw::AtLowPc, start, 0);
        unit.AddAddress(ElfDw::AtHighPc, start, size);
    }
    unit.AddLineTableReference(ElfDw::AtStmtList);
    if (!hasCodeRange_)
        unit.AddMacroTableReference(ElfDw::AtMacroInfo);
    return unit;
}

void ElfDebugInfoWriter::CompilationUnit::Encode(Entry& entry, ElfByteStream& out, size_t base,
                                                 bool relocate) {
    auto& identities = writer_.identities_;
    Key key{entry.tag_, entry.children_, entry.pairs_};
    out.Uleb(writer_.AbbreviationCode(key));
    for (size_t i = 0; i < entry.values_.size(); ++i) {
        Entry::Value& v = entry.values_[i];
        uint32_t form = entry.pairs_[i].second;
        size_t at = base + out.Size();
        switch (v.kind) {
        case Entry::Kind::Byte: out.Byte(static_cast<uint8_t>(v.number)); break;
        case Entry::Kind::Unsigned: out.Uleb(v.number); break;
        case Entry::Kind::Signed: out.Sleb(static_cast<int64_t>(v.number)); break;
        case Entry::Kind::String: out.String(v.text); break;
        case Entry::Kind::Block:
            out.Uleb(v.bytes.size());
            out.Bytes(v.bytes);
            break;
        case Entry::Kind::AddressExpr:
            if (v.pair.kindWord == 0 && v.pair.value == 0) {
                out.Uleb(0);
            } else {
                out.Uleb(5);
                out.Byte(0x03);
                if (relocate)
                    pairRelocations_.emplace_back(base + out.Size(), v.pair);
                out.Word32(0);
            }
            break;
        case Entry::Kind::LocList: {
            if (!loc_)
                loc_ = writer_.file_.AddSection(".debug_loc", 1, false, 0, 0);
            if (relocate)
                sectionRelocations_.emplace_back(at, loc_);
            out.Word32(static_cast<uint32_t>(loc_->contents.Size()));
            loc_->contents.Bytes(v.bytes);
            break;
        }
        case Entry::Kind::LineRef:
            if (relocate)
                sectionRelocations_.emplace_back(at, lines_.LineSection());
            out.Word32(0);
            break;
        case Entry::Kind::MacroRef:
            if (relocate)
                sectionRelocations_.emplace_back(at, output_.MacInfoSection());
            out.Word32(0);
            break;
        case Entry::Kind::Address:
            if (relocate)
                pairRelocations_.emplace_back(at, v.pair);
            out.Word32(static_cast<uint32_t>(v.number));
            break;
        case Entry::Kind::Sibling:
            siblingAt_ = at + 1;
            if (form != kFormRef4)
                MsInternalError("ElfDebugInfoWriter::CompilationUnit::Impl::Insert: unexpected attribute form");
            out.Word32(0);
            break;
        case Entry::Kind::Reference: {
            uint32_t target = static_cast<uint32_t>(v.number);
            if (target >= identities.size()) {
                MsInternalError("ElfDebugInfoWriter::CompilationUnit::Impl::Insert: unexpected indirect attribute form");
                break;
            }
            Identity& id = identities[target];
            if (id.unit == this && id.defined) {
                out.Uleb(kFormRefUdata);
                out.Uleb(id.offset);
            } else if (id.unit == this) {
                out.Uleb(kFormRef4);
                fixups_.emplace_back(base + out.Size(), target);
                out.Word32(0);
            } else {
                out.Uleb(kFormRefAddr);
                if (relocate)
                    sectionRelocations_.emplace_back(base + out.Size(), id.unit->InfoSection());
                if (!id.defined)
                    fixups_.emplace_back(base + out.Size(), target);
                out.Word32(id.defined ? id.offset : 0);
            }
            break;
        }
        }
    }
}

void ElfDebugInfoWriter::CompilationUnit::Insert(Entry& entry, const std::string& name) {
    auto& identities = writer_.identities_;
    size_t position = body_.Size();
    if (entry.identity_ < identities.size()) {
        identities[entry.identity_].defined = true;
        identities[entry.identity_].offset = static_cast<uint32_t>(position + kHeaderSize);
    }
    ElfByteStream encoded(writer_.littleEndian_);
    siblingAt_ = 0;
    Encode(entry, encoded, position, !placeholder_);
    size_t sibling = siblingAt_;
    body_.Bytes(encoded.Data());
    open_.push_back(Open{position, name, sibling});
    if (!entry.children_)
        Close();
}

void ElfDebugInfoWriter::CompilationUnit::Close() {
    if (open_.empty())
        return;
    Open top = open_.back();
    if (top.sibling)
        body_.Put32At(top.sibling - 1, static_cast<uint32_t>(body_.Size() + kHeaderSize));
    if (open_.size() == 2 && !top.name.empty()) {
        publicNames_.Word32(static_cast<uint32_t>(top.position + kHeaderSize));
        publicNames_.String(top.name);
    }
    open_.pop_back();
}

void ElfDebugInfoWriter::CompilationUnit::EndChildren() {
    body_.Byte(0);
    Close();
}

void ElfDebugInfoWriter::CompilationUnit::Finish(ElfValuePair codeStart, uint32_t codeSize) {
    if (finished_)
        return;
    finished_ = true;
    ElfObjectFile& file = writer_.file_;
    ElfSection* info = InfoSection();
    // The unit entry's children end; the entry itself stays open until now.
    body_.Byte(0);
    open_.clear();

    ElfSection* group = nullptr;
    if (!(codeStart.kindWord == 0 && codeStart.value == 0) && codeStart.Kind() == 1) {
        ElfPlacement placement = output_.Placement(codeStart.Index());
        if (placement.section)
            group = placement.section->group;
    }
    auto join = [&](ElfSection* section) {
        if (!group || !section || section->group)
            return;
        section->flags |= 0x200;
        section->group = group;
        group->contents.Word32(section->index);
    };
    join(info);
    join(loc_);

    file.SectionSymbol(lines_.LineSection());
    if (!hasCodeRange_)
        file.SectionSymbol(output_.MacInfoSection());

    // The unit entry again, with the code range and its relocations.
    Entry unit = UnitEntry(codeStart, codeSize);
    ElfByteStream head(writer_.littleEndian_);
    Encode(unit, head, 0, true);

    ElfByteStream& out = info->contents;
    size_t unitStart = out.Size();
    uint32_t length = static_cast<uint32_t>((body_.Size() + 7 + 3) / 4 * 4);
    out.Word32(length);
    out.Word16(2);
    ElfSymbolSpec* abbrev = file.SectionSymbol(writer_.AbbrevSection());
    file.AddRelocation(info, static_cast<uint32_t>(unitStart + 6), writer_.relocationType_, abbrev);
    out.Word32(0);
    out.Byte(4);
    std::vector<uint8_t> bytes = body_.Data();
    for (size_t i = 0; i < head.Size() && i < placeholderSize_; ++i)
        bytes[i] = head.Data()[i];
    ElfByteStream patched(writer_.littleEndian_);
    patched.Bytes(bytes);
    for (const auto& [position, target] : fixups_)
        patched.Put32At(position, writer_.identities_[target].offset);
    out.Bytes(patched.Data());
    out.PadTo(4);

    for (const auto& [position, pair] : pairRelocations_)
        file.AddRelocation(info, static_cast<uint32_t>(unitStart + position + kHeaderSize),
                           writer_.relocationType_, output_.ResolveValue(pair));
    for (const auto& [position, section] : sectionRelocations_)
        file.AddRelocation(info, static_cast<uint32_t>(unitStart + position + kHeaderSize),
                           writer_.relocationType_, section ? file.SectionSymbol(section) : nullptr);

    if (!publicNames_.Empty()) {
        publicNames_.Word32(0);
        ElfSection* pubnames = file.AddSection(".debug_pubnames", 1, false, 0, 0);
        join(pubnames);
        ElfByteStream& p = pubnames->contents;
        p.Word32(static_cast<uint32_t>((publicNames_.Size() + 10 + 3) / 4 * 4));
        p.Word16(2);
        file.AddRelocation(pubnames, 6, writer_.relocationType_, file.SectionSymbol(info));
        p.Word32(static_cast<uint32_t>(unitStart));
        p.Word32(static_cast<uint32_t>(out.Size() - unitStart));
        p.Bytes(publicNames_.Data());
        p.PadTo(4);
    }
}

// --- Type entries ---------------------------------------------------------------------

namespace {

// DWARF base type encodings by the front end's basic kind.
uint8_t Encoding(int kind, bool plainCharSigned) {
    switch (kind) {
    case 0: return 0;
    case 1: return plainCharSigned ? 6 : 8;
    case 2: return 6;
    case 3: return 8;
    case 4: case 6: case 8: case 10: return 5;
    case 5: case 7: case 9: case 11: return 7;
    case 12: case 13: case 14: return 4;
    case 15: return 2;
    case 16: return 7;
    default:
        MsInternalError(("OgElfTypeHandler - Unknown primitive type: " + std::to_string(kind)).c_str());
        return 0;
    }
}

bool IsSignedKind(int kind, bool plainCharSigned) {
    return Encoding(kind, plainCharSigned) == 5 || Encoding(kind, plainCharSigned) == 6;
}

} // namespace

uint32_t OgElfTypeHandler::TypeReference(PaType* type) {
    if (!type)
        return 0;
    auto found = byType_.find(type);
    if (found != byType_.end())
        return found->second;
    // A typedef is its own entry; other types are shared with an equal one.
    if (!type->TypedefSymbol())
        for (const auto& [known, identity] : known_)
            if (!known->TypedefSymbol() && known->IsIdentical(type) &&
                known->IsConst() == type->IsConst() && known->IsVolatile() == type->IsVolatile()) {
            byType_[type] = identity;
            return identity;
        }
    uint32_t answer = 0;
    auto body = [&] { answer = Describe(type); };
    if (!GeRunOneLevelDeeper(depth_, 1000, size_t(32) << 20, body))
        throw MsConsole::BadAlloc();
    return answer;
}

uint32_t OgElfTypeHandler::Describe(PaType* type) {
    using Entry = ElfDebugInfoWriter::Entry;
    ElfDebugInfoWriter& writer = unit_.Writer();
    // A type that differs from its unqualified form by more than const and
    // volatile (a memory attribute) is described by that form.
    if (!type->TypedefSymbol() && !type->IsConst() && !type->IsVolatile()) {
        PaType* plain = type->Unqualified();
        if (plain && plain != type) {
            uint32_t plainId = TypeReference(plain);
            byType_[type] = plainId;
            return plainId;
        }
    }
    // Recorded first, so that a type can refer to itself through a pointer.
    uint32_t identity = writer.NewIdentity(unit_);
    byType_[type] = identity;
    known_.emplace_back(type, identity);

    if (PaSymbol* typedefSymbol = type->TypedefSymbol()) {
        // Every typedef of a chain refers to the final type.
        PaType* target = type->StripTypedef();
        while (target->TypedefSymbol() && target->StripTypedef() != target)
            target = target->StripTypedef();
        uint32_t targetId = TypeReference(target);
        Entry e(identity, ElfDw::TagTypedef, false);
        e.AddString(ElfDw::AtName, typedefSymbol->Name() ? typedefSymbol->Name() : "");
        e.AddReference(ElfDw::AtType, targetId);
        writer.AddDeclPosition(unit_, e, typedefSymbol->Position().Start());
        unit_.Insert(e);
        return identity;
    }
    if (type->IsConst() || type->IsVolatile()) {
        bool isConst = type->IsConst();
        PaType* inner = isConst ? static_cast<PaType*>(type->WithoutConst())
                                : static_cast<PaType*>(type->WithoutVolatile());
        if (inner && inner != type) {
            uint32_t innerId = TypeReference(inner);
            Entry e(identity, isConst ? ElfDw::TagConstType : ElfDw::TagVolatileType, false);
            e.AddReference(ElfDw::AtType, innerId);
            unit_.Insert(e);
            return identity;
        }
    }
    if (type->AsVoid()) {
        Entry e(identity, ElfDw::TagBaseType, false);
        e.AddString(ElfDw::AtName, "void");
        e.AddUnsigned(ElfDw::AtByteSize, 0);
        e.AddByte(ElfDw::AtEncoding, 5);
        unit_.Insert(e);
        return identity;
    }
    if (PaPointerType* pointer = type->AsPointer()) {
        uint32_t target = TypeReference(pointer->ReferencedType());
        Entry e(identity, ElfDw::TagPointerType, false);
        e.AddReference(ElfDw::AtType, target);
        unit_.Insert(e);
        return identity;
    }
    if (PaIntegerType* integer = type->AsInteger()) {
        if (PaEnumType* enumeration = integer->AsEnum()) {
            PaIntegerType* base = enumeration->IntegerBase();
            bool isSigned = base && IsSignedKind(base->BasicKind(), plainCharSigned_);
            Entry e(identity, ElfDw::TagEnumerationType, true);
            e.AddSibling();
            std::string name = type->NameText();
            if (type->Name() && *type->Name())
                e.AddString(ElfDw::AtName, name);
            e.AddUnsigned(ElfDw::AtByteSize, type->Size());
            unit_.Insert(e);
            for (PaEnumeratorIterator it = type->EnumeratorsBegin(); !it.AtEnd(); it.Next()) {
                Entry c(writer.NewIdentity(unit_), ElfDw::TagEnumerator, false);
                c.AddString(ElfDw::AtName, it.Name() ? it.Name() : "");
                uint32_t low = it.Value().ToWord(0);
                if (isSigned)
                    c.AddSigned(ElfDw::AtConstValue, static_cast<int32_t>(low));
                else
                    c.AddUnsigned(ElfDw::AtConstValue, low);
                unit_.Insert(c);
            }
            unit_.EndChildren();
            return identity;
        }
    }
    if (type->AsInteger() || type->AsFloat()) {
        Entry e(identity, ElfDw::TagBaseType, false);
        std::string name = type->DeclarationText(std::string());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        e.AddString(ElfDw::AtName, name);
        e.AddUnsigned(ElfDw::AtByteSize, type->Size());
        e.AddByte(ElfDw::AtEncoding, Encoding(type->BasicKind(), plainCharSigned_));
        unit_.Insert(e);
        return identity;
    }
    if (type->AsArray()) {
        uint32_t element = TypeReference(type->ReferencedType());
        Entry e(identity, ElfDw::TagArrayType, true);
        e.AddSibling();
        e.AddReference(ElfDw::AtType, element);
        unit_.Insert(e);
        Entry range(writer.NewIdentity(unit_), ElfDw::TagSubrangeType, false);
        range.AddUnsigned(ElfDw::AtUpperBound, type->ElementCount() - 1);
        unit_.Insert(range);
        unit_.EndChildren();
        return identity;
    }
    if (PaStructureType* structure = type->AsStructure()) {
        struct Member {
            std::string name;
            uint32_t type;
            uint64_t offset;
            bool bitField;
            uint64_t byteSize;
            unsigned width;
            uint64_t position;
        };
        std::vector<Member> members;
        for (PaFieldIterator it = structure->FieldsBegin(); !it.AtEnd(); it.Next()) {
            PaType* fieldType = it.Type();
            Member m{it.Name() ? it.Name() : "", TypeReference(fieldType),
                     static_cast<uint64_t>(field_byte_offset(it.Field())),
                     it.IsBitField(), fieldType ? fieldType->Size() : 0,
                     it.IsBitField() ? it.BitSize() : 0, it.IsBitField() ? it.BitPosition() : 0};
            members.push_back(m);
        }
        Entry e(identity, type->AsUnion() ? ElfDw::TagUnionType : ElfDw::TagStructureType, true);
        e.AddSibling();
        if (type->Name() && *type->Name())
            e.AddString(ElfDw::AtName, type->NameText());
        e.AddUnsigned(ElfDw::AtByteSize, type->Size());
        unit_.Insert(e);
        for (const Member& m : members) {
            Entry f(writer.NewIdentity(unit_), ElfDw::TagMember, false);
            f.AddString(ElfDw::AtName, m.name);
            f.AddReference(ElfDw::AtType, m.type);
            std::vector<uint8_t> location{0x23};
            PelixPutLeb(m.offset, location);
            f.AddExpression(ElfDw::AtDataMemberLocation, location);
            if (m.bitField) {
                f.AddUnsigned(ElfDw::AtByteSize, m.byteSize);
                f.AddUnsigned(ElfDw::AtBitSize, m.width);
                f.AddUnsigned(ElfDw::AtBitOffset, m.byteSize * 8 - m.width - m.position);
            }
            unit_.Insert(f);
        }
        unit_.EndChildren();
        return identity;
    }
    if (type->AsFunction()) {
        std::vector<uint32_t> parameters;
        for (unsigned i = 0; i < type->ParamCount(); ++i)
            parameters.push_back(TypeReference(type->ParamType(i)));
        PaType* result = type->ResultType();
        uint32_t resultId = result && !result->AsVoid() ? TypeReference(result) : 0;
        Entry e(identity, ElfDw::TagSubroutineType, true);
        e.AddSibling();
        if (result && !result->AsVoid())
            e.AddReference(ElfDw::AtType, resultId);
        unit_.Insert(e);
        for (uint32_t parameter : parameters) {
            Entry p(writer.NewIdentity(unit_), ElfDw::TagFormalParameter, false);
            p.AddReference(ElfDw::AtType, parameter);
            unit_.Insert(p);
        }
        unit_.EndChildren();
        return identity;
    }
    // Fixed-point and pointer-to-member types have no entry: the unit's.
    byType_[type] = 0;
    known_.back().second = 0;
    return 0;
}
