#pragma once

// The rest of the compiler sees front-end types only through PaType: one
// read-only view object per IL type entry, made and cached by PaAllTypesQor.
// The type tables that the target description fills (integer relations,
// pointer index types) live here too.

#include "parser/qor/il_def.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SsAbstractType;
class SsValue;
class PaSymbol;
class PaDataType;
class PaScalarType;
class PaIntegerType;
class PaEnumType;
class PaFloatType;
class PaFixedPointType;
class PaPointerType;
class PaAggregateType;
class PaArrayType;
class PaStructureType;
class PaStructType;
class PaUnionType;
class PaVoidType;
class PaPtrToMemberType;
class PaFunctionType;
class PaErrorType;
class PaTypeVisitor;
class PaFieldIterator;
class PaEnumeratorIterator;
class PaBaseClassIterator;
class PaSourceName;

class PaType {
public:
    explicit PaType(a_type* type);
    virtual ~PaType() = default;
    PaType(const PaType&) = delete;
    PaType& operator=(const PaType&) = delete;

    virtual PaIntegerType* AsInteger() const { return nullptr; }
    virtual PaFloatType* AsFloat() const { return nullptr; }
    virtual PaFixedPointType* AsFixedPoint() const { return nullptr; }
    virtual PaPointerType* AsPointer() const { return nullptr; }
    virtual PaDataType* AsData() const { return nullptr; }
    virtual PaScalarType* AsScalar() const { return nullptr; }
    virtual PaArrayType* AsArray() const { return nullptr; }
    virtual PaStructType* AsStruct() const { return nullptr; }
    virtual PaUnionType* AsUnion() const { return nullptr; }
    virtual PaStructureType* AsStructure() const { return nullptr; }
    virtual PaAggregateType* AsAggregate() const { return nullptr; }
    virtual PaFunctionType* AsFunction() const { return nullptr; }
    virtual PaVoidType* AsVoid() const { return nullptr; }
    // The target scalar type of the type (null when the target registered
    // none).
    virtual const SsAbstractType* SsType() const;
    virtual void Accept(PaTypeVisitor& visitor) = 0;

    // Creation order of the views: orders types without looking at addresses.
    uint64_t Serial() const { return serial_; }

    a_type* IlType() const { return type_; }
    uint64_t Size() const;
    unsigned Alignment() const;
    bool IsConst() const;
    bool IsVolatile() const;
    bool IsRestrict() const;
    bool HasMemoryAttribute() const;
    unsigned MemoryAttribute() const;
    bool HasAttribute(unsigned n) const;
    bool HasExtendedAttribute(unsigned n) const;
    bool HasAttribute0() const;
    bool HasAttribute1() const;
    bool HasAttribute2() const;
    bool HasAttribute3() const;
    static unsigned AttributeCount() { return 31; }
    bool IsPlainInteger() const;
    int SsTypeByteProperty() const;
    int BasicKind() const;
    uint16_t Parst() const;
    unsigned PackedMaxAlignment() const;
    uint64_t ElementCount() const;
    bool IsClass() const;
    bool IsReference() const;
    const char* Name() const;
    std::string NameText() const;
    std::string DeclarationText(const std::string& name) const;
    unsigned DeclaredParamCount() const;
    // A function type with a prototype.
    bool HasPrototype() const;
    unsigned ParamCount() const;
    static a_param_type* FindParam(unsigned n, a_param_type* list);
    PaType* ParamType(unsigned n) const;
    PaType* ParamTypeAdjusted(unsigned n) const;
    bool ExtraInfoFlag0() const;
    bool ExtraInfoFlag1() const;
    bool IsConstMember() const;
    bool IsVolatileMember() const;
    unsigned MemberCount() const;
    const char* MemberName(unsigned n) const;
    uintptr_t MemberOffsetWord(unsigned n) const;
    PaType* Member(unsigned n) const;
    PaSymbol* TypedefSymbol() const;
    PaType* TyperefSecondaryType() const;
    // What lowering makes a pointer to member of a C++ unit (null for any
    // other type).
    PaType* LoweredPtrToMember() const;
    PaType* PtrToMemberClass() const;
    PaType* PtrToMemberMember() const;
    bool TargetCompare(const PaType* other) const;
    bool IsIdentical(const PaType* other) const;
    PaType* PtrToMemberTarget();
    PaType* StripTypedef() const;

    // Derived types.
    PaType* Unqualified() const;
    PaType* WithMemoryAttribute(unsigned memory) const;
    PaType* WithoutMemoryAttribute() const;
    PaDataType* WithConst() const;
    PaDataType* WithVolatile() const;
    PaDataType* WithRestrict() const;
    PaDataType* WithoutConst() const;
    PaDataType* WithoutVolatile() const;
    PaDataType* WithAttribute(unsigned n) const;
    PaFunctionType* WithExtendedAttribute(unsigned n) const;
    PaFunctionType* WithAttribute0() const;
    PaFunctionType* WithAttribute1() const;
    PaFunctionType* WithAttribute2() const;
    PaFunctionType* WithAttribute3() const;
    PaPointerType* PointerTo() const;
    PaPointerType* PointerToUnqualified() const;
    PaType* ReferencedType() const;
    // The result type of a function type (null for any other type).
    PaType* ResultType() const;
    PaScalarType* PromotedType() const;
    PaIntegerType* PointerIndexType() const;
    int SizeKindOfReferenced() const;
    PaType* AdjustToContainer(PaType* member) const;

    // Integer relations, as methods of every type.
    PaIntegerType* NextLargerInteger() const;
    PaIntegerType* NextLesserInteger() const;
    PaIntegerType* SignedInteger() const;
    PaIntegerType* UnsignedInteger() const;

    PaFieldIterator FieldsBegin() const;
    PaEnumeratorIterator EnumeratorsBegin() const;
    PaBaseClassIterator BaseClassesBegin() const;

    static PaVoidType* VoidType();
    // Registers a class the target knows as a fixed-point type.
    static void InsertFixedPointType(PaFixedPointType* type);

protected:
    a_type* Skipped() const;
    a_type_qualifier_set Qualifiers() const;

private:
    a_type* type_;
    uint64_t serial_;
    // The scalar type Find last gave, and the registry generation it held for.
    mutable const SsAbstractType* foundSsType_ = nullptr;
    mutable uint64_t foundGeneration_ = 0;
};

class PaDataType : public PaType {
public:
    using PaType::PaType;
    PaDataType* AsData() const override { return const_cast<PaDataType*>(this); }
};

class PaScalarType : public PaDataType {
public:
    // A visitor over the basic scalar kinds (implemented by the output
    // writers).
    class BasicTypeVisitor {
    public:
        virtual ~BasicTypeVisitor() = default;
        virtual void Visit(PaScalarType* type) = 0;
    };
    using PaDataType::PaDataType;
    PaScalarType* AsScalar() const override { return const_cast<PaScalarType*>(this); }
};

class PaIntegerType : public PaScalarType {
public:
    using PaScalarType::PaScalarType;
    PaIntegerType* AsInteger() const override { return const_cast<PaIntegerType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
    virtual PaEnumType* AsEnum() const { return nullptr; }
    virtual PaIntegerType* IntegerBase() const { return const_cast<PaIntegerType*>(this); }

    // Relations entered by the target description.
    static void InsertRelation(PaIntegerType* type, PaIntegerType* signedType,
                               PaIntegerType* unsignedType);
    static PaIntegerType* Signed(const PaType* type);
    static PaIntegerType* Unsigned(const PaType* type);
    static PaIntegerType* NextLarger(const PaType* type);
    static PaIntegerType* NextLesser(const PaType* type);
    static PaIntegerType* SignedOfSize(uint64_t bytes);
};

class PaEnumType : public PaIntegerType {
public:
    using PaIntegerType::PaIntegerType;
    void Accept(PaTypeVisitor& visitor) override;
    PaEnumType* AsEnum() const override { return const_cast<PaEnumType*>(this); }
    PaIntegerType* IntegerBase() const override;
};

class PaFloatType : public PaScalarType {
public:
    using PaScalarType::PaScalarType;
    PaFloatType* AsFloat() const override { return const_cast<PaFloatType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
};

class PaFixedPointType : public PaScalarType {
public:
    using PaScalarType::PaScalarType;
    PaFixedPointType* AsFixedPoint() const override { return const_cast<PaFixedPointType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
};

class PaPointerType : public PaScalarType {
public:
    using PaScalarType::PaScalarType;
    PaPointerType* AsPointer() const override { return const_cast<PaPointerType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
    // The index type of pointers into memory m.
    static void InsertIndexType(unsigned memory, PaIntegerType* type);
};

class PaAggregateType : public PaDataType {
public:
    using PaDataType::PaDataType;
    PaAggregateType* AsAggregate() const override { return const_cast<PaAggregateType*>(this); }
};

class PaArrayType : public PaAggregateType {
public:
    using PaAggregateType::PaAggregateType;
    PaArrayType* AsArray() const override { return const_cast<PaArrayType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
};

// The fields of a class in declaration order, rebuilt when the class changed
// since the cache was made.
class PaMemberCache {
public:
    explicit PaMemberCache(a_type* type);
    void Refresh();
    unsigned Count() { return unsigned(fields_.size()); }
    a_field* Field(unsigned n) { return fields_[n]; }

private:
    void Build();

    std::vector<a_field*> fields_;
    a_type* type_;
    bool modeBit_ = false;
    bool zeroSize_ = false;
};

class PaStructureType : public PaAggregateType {
public:
    explicit PaStructureType(a_type* type);
    ~PaStructureType() override;
    PaStructureType* AsStructure() const override { return const_cast<PaStructureType*>(this); }
    PaMemberCache& Members() const { return *members_; }

private:
    PaMemberCache* members_;
};

class PaStructType : public PaStructureType {
public:
    using PaStructureType::PaStructureType;
    PaStructType* AsStruct() const override { return const_cast<PaStructType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
};

class PaUnionType : public PaStructureType {
public:
    using PaStructureType::PaStructureType;
    PaUnionType* AsUnion() const override { return const_cast<PaUnionType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
};

class PaVoidType : public PaDataType {
public:
    using PaDataType::PaDataType;
    PaVoidType* AsVoid() const override { return const_cast<PaVoidType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
};

class PaPtrToMemberType : public PaDataType {
public:
    using PaDataType::PaDataType;
    void Accept(PaTypeVisitor& visitor) override;
};

class PaFunctionType : public PaType {
public:
    using PaType::PaType;
    PaFunctionType* AsFunction() const override { return const_cast<PaFunctionType*>(this); }
    void Accept(PaTypeVisitor& visitor) override;
};

class PaErrorType : public PaType {
public:
    using PaType::PaType;
    void Accept(PaTypeVisitor& visitor) override;
};

class PaTypeVisitor {
public:
    virtual void VisitInteger(PaIntegerType* type) = 0;
    virtual void VisitEnum(PaEnumType* type) = 0;
    virtual void VisitFloat(PaFloatType* type) = 0;
    virtual void VisitFixedPoint(PaFixedPointType* type) = 0;
    virtual void VisitPointer(PaPointerType* type) = 0;
    virtual void VisitArray(PaArrayType* type) = 0;
    virtual void VisitStruct(PaStructType* type) = 0;
    virtual void VisitUnion(PaUnionType* type) = 0;
    virtual void VisitFunction(PaFunctionType* type) = 0;
    virtual void VisitVoid(PaVoidType* type) = 0;
    virtual void VisitPtrToMember(PaPtrToMemberType* type) = 0;
    virtual ~PaTypeVisitor() = default;
};

// Records the pointer-to-member type it visits; ignores every other kind.
class PaPtrToMemberDetector : public PaTypeVisitor {
public:
    void VisitInteger(PaIntegerType*) override {}
    void VisitEnum(PaEnumType*) override {}
    void VisitFloat(PaFloatType*) override {}
    void VisitFixedPoint(PaFixedPointType*) override {}
    void VisitPointer(PaPointerType*) override {}
    void VisitArray(PaArrayType*) override {}
    void VisitStruct(PaStructType*) override {}
    void VisitUnion(PaUnionType*) override {}
    void VisitFunction(PaFunctionType*) override {}
    void VisitVoid(PaVoidType*) override {}
    void VisitPtrToMember(PaPtrToMemberType* type) override { found = type; }
    PaPtrToMemberType* found = nullptr;
};

// ---------------------------------------------------------------------------
// Iterators

class PaFieldIterator {
public:
    PaFieldIterator(const PaType* container, bool allFields);
    bool AtEnd() const { return field_ == nullptr; }
    a_field* Field() const { return field_; }
    void Next();
    bool Equals(const PaFieldIterator& other) const { return field_ == other.field_; }

    const char* Name() const;
    bool IsBitField() const;
    uint64_t BitFieldUnitOffset() const;
    uint64_t BitPosition() const;
    unsigned BitSize() const;
    int Access() const;
    bool HasFieldFlag4() const;
    bool IsVirtualTablePointer() const;
    PaType* Type() const;
    // For a base-class subobject field: the base class's type, its virtual
    // flag and its access; false for any other field.
    bool BaseClassOf(PaType** type, bool* isVirtual, int* access) const;
    PaType* PointeeOfGeneratedPointer() const;

private:
    void SkipGenerated();

    const PaType* container_;
    a_field* field_;
    bool allFields_;
};

class PaEnumeratorIterator {
public:
    explicit PaEnumeratorIterator(const PaType* type);
    bool AtEnd() const { return constant_ == nullptr; }
    void Next();
    SsValue Value() const;
    const char* Name() const;

private:
    const PaType* type_;
    a_constant* constant_;
};

class PaBaseClassIterator {
public:
    explicit PaBaseClassIterator(const PaType* type);
    bool AtEnd() const { return base_ == nullptr; }
    void Next();
    PaStructType* Base() const;

private:
    void Skip();
    a_base_class* base_;
};

// ---------------------------------------------------------------------------
// The type factory

class PaAllTypesQor {
public:
    static PaAllTypesQor& Instance();
    PaType* Create(a_type* type);
    // A pointer to member as declared, before lowering made it an integer or
    // a structure (the view Create gives).
    PaType* Unlowered(a_type* type);

private:
    PaAllTypesQor() = default;
    PaType* Keep(PaType* view);

    // Typerefs whose view was made again once.
    std::set<a_type*> recreated_;
    // Every view made, in creation order; they live until exit.
    std::vector<std::unique_ptr<PaType>> views_;
    std::map<const a_type*, PaType*> unlowered_;
};

// The view of an IL type (the function all other code calls).
PaType* PaTypeOf(a_type* type);
PaIntegerType* PaBoolType();

// Strict order of IL types for maps keyed by type. Mode 0 looks through
// typedefs; mode 1 compares them.
bool type_less(a_type* a, a_type* b, int mode);

struct PaTypeLess {
    int mode = 0;
    bool operator()(const PaType* a, const PaType* b) const;
};
bool PaTypeLessNullFirst(const PaType* a, const PaType* b);

// The integer type the target configures as the global type (null until set).
PaIntegerType*& PaGlobalType();

// Attribute names and memory names of the target.
const char* PaAttributeName(unsigned n);
const char* PaExtendedAttributeName(unsigned n);
const char* PaMemoryAttributeName(unsigned memory);
// The IL type with type attribute (space, n) added; unchanged when the
// attribute has no bit.
PaType* PaTypeWithAttribute(a_type* type, int space, unsigned n);

// Other IL entries as the back end and the output writers see them.
bool PaMemoryAttributesCompatible(unsigned m1, unsigned m2);
PaIntegerType* PaBoolIntegerType();
unsigned PaDefaultFunctionMemoryAttribute();
int PaEntityAccess(const a_source_corresp* entity);
void* PaEntityParentScope(const a_source_corresp* entity);
PaStructureType* PaEntityMemberClass(const a_source_corresp* entity);
PaSymbol* PaConstantAddressedSymbol(a_constant* constant);
PaSymbol* PaConstantAddressedSymbolOfPointer(a_constant* constant);
PaSymbol* PaConstantAddressedSymbolOfReference(a_constant* constant);
SsValue PaConstantValue(a_constant* constant);
bool PaConstantIsInteger(const a_constant* constant);
PaType* PaTemplateArgType(const a_template_arg* arg);
PaSymbol* PaTemplateArgSymbol(const a_template_arg* arg);
bool PaTemplateArgIsNonType(const a_template_arg* arg);
uintptr_t PaClassInfoWord1(const PaType* type);
uintptr_t PaClassInfoWord2(const PaType* type);
bool PaClassHasInfo1(const PaType* type);
bool PaClassHasInfo2(const PaType* type);
bool PaClassFlag6(const PaType* type);
PaType* PaBasicKindType(int kind);
bool PaIsSpecialParst(uint16_t parst);
void PaForEachBasicScalarType(PaScalarType::BasicTypeVisitor& visitor);

// The bridge's slot in an IL type entry: the type's view once made.
inline PaType* pa_object(const a_type* type) { return static_cast<PaType*>(type->aux_2); }
inline void set_pa_object(a_type* type, PaType* view) { type->aux_2 = view; }

// Empties the integer relations and index types (a new description, and
// tests).
void PaClearTypeTables();
