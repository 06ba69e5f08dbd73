#pragma once

// The rest of the compiler sees the front end's named entities (variables,
// constants used as objects, routines, typedefs, labels and any other symbol)
// only through PaSymbol: one view object per IL entity, made by the symbol
// factory PaAllSymbolsQor. Interfaces and implementations join by virtual
// inheritance, so that each object holds one PaSymbol part.

#include "parser/DiSourcePosition.h"
#include "parser/qor/il_def.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct a_symbol;
class PaType;
class PaStructureType;
class PaDataSymbol;
class PaInitializer;
class PaInitializerQor;
class PaVariableSymbol;
class PaVariableSymbolExpanded;
class PaFunctionSymbol;
class PaFunctionSymbolExpanded;
class PaLabelSymbol;
class PaTypedefSymbol;
class PaSymbolExpanded;
class PaSymbolPragmaIterator;
class DiBlock;

class PaSymbol {
public:
    virtual ~PaSymbol();
    PaSymbol(const PaSymbol&) = delete;
    PaSymbol& operator=(const PaSymbol&) = delete;

    virtual PaDataSymbol* AsDataSymbol() { return nullptr; }
    virtual PaVariableSymbol* AsVariableSymbol() { return nullptr; }
    virtual PaFunctionSymbol* AsFunctionSymbol() { return nullptr; }
    virtual PaLabelSymbol* AsLabelSymbol() { return nullptr; }
    virtual PaTypedefSymbol* AsTypedefSymbol() { return nullptr; }
    virtual PaType* Type() { return nullptr; }
    virtual bool IsGlobal() { return false; }
    virtual bool IsStatic() { return false; }
    virtual bool IsExternal() { return false; }
    virtual const char* Name();
    virtual const char* DisplayName() { return Name(); }
    virtual bool HasNoEntity() { return true; }
    virtual bool IsDefined() { return false; }
    virtual bool IsCompilerSpecial() { return false; }
    virtual void DeclarationText(std::string& text) { text += Name(); }
    virtual DiSourceRange Position() { return DiSourceRange(); }
    virtual DiSourceRange VisibilityRange() { return DiSourceRange(); }
    virtual const char* AttributeNameText(unsigned n);
    virtual const char* FunctionAttributeNameText(unsigned n);
    virtual bool HasAssociatedPragmas() { return false; }
    virtual PaSymbolPragmaIterator PragmasBegin();
    virtual PaSymbolExpanded* AsExpanded() { return nullptr; }

    // The front end's symbol table entry behind the view (null for none).
    virtual a_symbol* IlSymbol() const { return il_; }
    // Creation order of the symbol objects: orders symbols without looking at
    // addresses.
    uint32_t Serial() const { return serial_; }
    // The living symbol with that serial; null for none.
    static PaSymbol* FromSerial(uint32_t serial);

protected:
    PaSymbol();
    explicit PaSymbol(a_symbol* symbol);

private:
    a_symbol* il_;
    uint32_t serial_;
};

class PaSymbolExpanded : public virtual PaSymbol {
public:
    virtual int Access() { return 0; }
    virtual PaStructureType* MemberClass() { return nullptr; }
    virtual DiBlock* BlockScope();
    virtual bool IsLocal() { return false; }
};

class PaDataSymbol : public virtual PaSymbol {
public:
    PaDataSymbol* AsDataSymbol() override { return this; }
    virtual PaType* SetType(PaType* type) { return type; }
    virtual uint64_t AlignedSize() { return 0; }
    virtual uint64_t Alignment() { return 1; }
    virtual bool IsLocal() { return false; }
    virtual bool HasFlagA6() { return false; }
    virtual bool IsStaticStorage() { return false; }
    virtual bool IsAutomatic() { return false; }
    virtual bool HasAllocation() { return false; }
    // The static initial value (null when the symbol has none to walk).
    virtual PaInitializer* Initializer() { return nullptr; }
};

class PaVariableSymbol : public virtual PaDataSymbol {
public:
    PaVariableSymbol* AsVariableSymbol() override { return this; }
    virtual bool HasAttribute(unsigned) { return false; }
    virtual void SetAttribute(unsigned) {}
    virtual void ClearAttribute(unsigned) {}
    virtual unsigned AttributeCount() { return 0; }
    virtual bool HasFlagC1() { return false; }
    virtual bool IsReadOnly() { return false; }
    virtual bool IsMarked() { return false; }
    virtual bool HasAbsoluteAddress() { return false; }
    virtual uint64_t AbsoluteAddress() { return 0; }
    virtual void SetAbsoluteAddress(bool, uint64_t) {}
    virtual const char* SegmentName() { return nullptr; }
    virtual void SetSegmentName(const char*) {}
    virtual bool HasAttributeNoInit() { return false; }
    virtual void ClearAttributeNoInit() {}
    virtual void SetAttributeNoInit() {}
    virtual bool HasAttributeRoot() { return false; }
    virtual void ClearAttributeRoot() {}
    virtual void SetAttributeRoot() {}
    virtual bool HasFlagA5() { return false; }
    virtual bool MayBeRemoved() { return false; }
    virtual PaVariableSymbolExpanded* AsVariableExpanded() { return nullptr; }
    // An initial value given by a constant (not zeros, not run-time code).
    virtual bool HasInitializer() { return false; }
    // The variable's address may be null (a weak declaration, or a placement
    // at address 0).
    virtual bool MayLackStorage() { return false; }
};

class PaVariableSymbolExpanded : public virtual PaVariableSymbol {
public:
    virtual bool HasFlagW0OrB7() { return false; }
    virtual bool IsThisParameter() { return false; }
};

class PaFunctionSymbol : public virtual PaSymbol {
public:
    PaFunctionSymbol* AsFunctionSymbol() override { return this; }
    virtual PaType* SetType(PaType* type) { return type; }
    virtual bool IsRecordedRoutine() { return false; }
    virtual bool IsStaticInitializer() { return false; }
    virtual bool HasAttribute(unsigned) { return false; }
    virtual void SetAttribute(unsigned) {}
    virtual void ClearAttribute(unsigned) {}
    virtual unsigned AttributeCount() { return 28; }
    virtual bool HasAbsoluteAddress() { return false; }
    virtual uint64_t AbsoluteAddress() { return 0; }
    virtual void SetAbsoluteAddress(bool, uint64_t) {}
    virtual const char* SegmentName() { return nullptr; }
    virtual void SetSegmentName(const char*) {}
    virtual bool HasVectors() { return false; }
    // The vectors as pairs of words, sorted.
    virtual std::vector<std::pair<uint32_t, uint32_t>> Vectors() { return {}; }
    virtual void SetVectors(const std::vector<std::pair<uint32_t, uint32_t>>&) {}
    virtual bool HasAttribute0() { return false; }
    virtual void SetAttribute0() {}
    virtual void ClearAttribute0() {}
    virtual bool TargetAcceptsCall(int) { return false; }
    virtual bool HasAttribute1() { return false; }
    virtual void SetAttribute1() {}
    virtual void ClearAttribute1() {}
    virtual bool HasAttribute2() { return false; }
    virtual void SetAttribute2() {}
    virtual void ClearAttribute2() {}
    virtual bool IsAddressTaken() { return false; }
    virtual int MemoryForTemps() { return 255; }
    virtual bool IsInlineRequested() { return false; }
    virtual bool IsInlineForced() { return false; }
    virtual bool MayBeRemoved() { return false; }
    virtual bool TargetAcceptsCallSite(int) { return false; }
    // Defined by every unit that uses it (a C++ inline function, a template
    // instance, a member the compiler writes): its code goes into a weak
    // part of its own, so that linking keeps one copy.
    virtual bool HasVagueLinkage() { return false; }
    virtual PaFunctionSymbolExpanded* AsFunctionExpanded() { return nullptr; }
};

class PaFunctionSymbolExpanded : public virtual PaFunctionSymbol {
public:
    virtual bool LinkageRule() { return false; }
    virtual int SpecialKind() { return 0; }
    virtual bool HasFlagS2() { return false; }
    virtual bool IsMemberFunction() { return false; }
    virtual bool IsFlaggedMember() { return false; }
    virtual bool HasFlagF6() { return false; }
};

class PaTypedefSymbol : public virtual PaSymbol {
public:
    PaTypedefSymbol* AsTypedefSymbol() override { return this; }
    // False for a typedef the front end marks whose named type carries a
    // name the compiler made: the debug information shows the type itself.
    static bool NeedsRecord(PaSymbol* typedefSymbol);
};

class PaLabelSymbol : public virtual PaSymbol {
public:
    PaLabelSymbol* AsLabelSymbol() override { return this; }
};

// ---------------------------------------------------------------------------
// The implementations over the front end's entities

class PaFunctionSymbolQor;

class PaSymbolQor : public virtual PaSymbolExpanded {
public:
    // The symbol table entry of the entity; an internal error when it has
    // none.
    virtual a_symbol* SymbolEntry();
    virtual void* Entity() = 0;
    virtual const char* RawName();
    // What Name() asks of the symbol's kind, answered without a cast: the
    // function symbol, and the entity kind that names are formed for.
    virtual PaFunctionSymbolQor* FunctionQor() { return nullptr; }
    virtual int NameEntityKind() { return 7; }
    a_symbol* IlSymbol() const override;

    bool IsGlobal() override;
    bool IsStatic() override;
    bool IsExternal() override;
    const char* Name() override;
    const char* DisplayName() override;
    bool HasNoEntity() override;
    void DeclarationText(std::string& text) override;
    DiSourceRange Position() override;
    DiSourceRange VisibilityRange() override;
    bool HasAssociatedPragmas() override;
    PaSymbolPragmaIterator PragmasBegin() override;
    PaSymbolExpanded* AsExpanded() override { return this; }
    int Access() override;
    PaStructureType* MemberClass() override;
    DiBlock* BlockScope() override;
    bool IsLocal() override;

    // The entity's correspondence header (null when it has none).
    virtual a_source_corresp* Header();
    // The name the name rules give before the entity's own rules ("this",
    // "<Constant ...>"); empty when none.
    virtual std::string SpecialName() { return std::string(); }

protected:
    PaSymbolQor() = default;

    std::string name_;
    std::string displayName_;
};

class PaDataSymbolQor : public virtual PaSymbolQor, public virtual PaDataSymbol {
public:
    bool IsLocal() override { return PaSymbolQor::IsLocal(); }
};

class PaVariableSymbolQor : public virtual PaDataSymbolQor,
                            public virtual PaVariableSymbolExpanded {
public:
    PaVariableSymbolQor(a_variable* variable, a_constant* constant);
    ~PaVariableSymbolQor() override;

    void* Entity() override;
    a_source_corresp* Header() override;
    PaType* Type() override;
    bool IsGlobal() override;
    bool IsStatic() override;
    bool IsExternal() override;
    bool HasNoEntity() override;
    bool IsDefined() override;
    bool IsCompilerSpecial() override;
    // A GNU asm name is the variable's name in the object.
    const char* Name() override;
    const char* DisplayName() override;
    std::string SpecialName() override;
    const char* AttributeNameText(unsigned n) override;
    void DeclarationText(std::string& text) override;

    PaType* SetType(PaType* type) override;
    uint64_t AlignedSize() override;
    uint64_t Alignment() override;
    bool IsLocal() override { return PaSymbolQor::IsLocal(); }
    bool HasFlagA6() override;
    bool IsStaticStorage() override;
    bool IsAutomatic() override;
    bool HasAllocation() override;
    PaInitializer* Initializer() override;
    bool HasInitializer() override;
    void SetAlignment(uint64_t alignment);
    bool HasExplicitAlignment();

    bool HasAttribute(unsigned n) override;
    void SetAttribute(unsigned n) override;
    void ClearAttribute(unsigned n) override;
    unsigned AttributeCount() override;
    bool HasFlagC1() override;
    bool IsReadOnly() override;
    bool IsMarked() override { return marked_; }
    void SetMarked(bool marked) { marked_ = marked; }
    bool HasAbsoluteAddress() override;
    uint64_t AbsoluteAddress() override;
    void SetAbsoluteAddress(bool flag, uint64_t address) override;
    bool MayLackStorage() override;
    const char* SegmentName() override;
    void SetSegmentName(const char* text) override;
    bool HasAttributeNoInit() override;
    void ClearAttributeNoInit() override;
    void SetAttributeNoInit() override;
    bool HasAttributeRoot() override;
    void ClearAttributeRoot() override;
    void SetAttributeRoot() override;
    bool HasFlagA5() override;
    bool MayBeRemoved() override;
    PaVariableSymbolExpanded* AsVariableExpanded() override { return this; }
    bool HasFlagW0OrB7() override;
    bool IsThisParameter() override;

    a_variable* Variable() const { return variable_; }
    a_constant* Constant() const { return constant_; }
    // The IL scope the variable was registered from, where the front end
    // keeps the initial value of a static local.
    void SetScope(a_scope* scope) { scope_ = scope; }

private:
    a_variable* variable_;
    a_constant* constant_;
    std::unique_ptr<PaInitializerQor> initializer_;
    bool marked_ = false;
    a_scope* scope_ = nullptr;
};

class PaFunctionSymbolQor : public virtual PaSymbolQor, public virtual PaFunctionSymbolExpanded {
public:
    explicit PaFunctionSymbolQor(a_routine* routine);

    void* Entity() override { return routine_; }
    PaFunctionSymbolQor* FunctionQor() override { return this; }
    int NameEntityKind() override { return 11; }
    a_source_corresp* Header() override;
    PaType* Type() override;
    bool IsGlobal() override;
    bool IsStatic() override;
    bool IsExternal() override;
    bool IsDefined() override;
    bool IsCompilerSpecial() override;
    // A GNU asm name is the routine's name in the object.
    const char* Name() override;
    const char* DisplayName() override;
    std::string SpecialName() override;
    const char* FunctionAttributeNameText(unsigned n) override;
    void DeclarationText(std::string& text) override;

    PaType* SetType(PaType* type) override;
    bool IsRecordedRoutine() override;
    bool IsStaticInitializer() override;
    bool HasAttribute(unsigned n) override;
    void SetAttribute(unsigned n) override;
    void ClearAttribute(unsigned n) override;
    bool HasAbsoluteAddress() override;
    uint64_t AbsoluteAddress() override;
    void SetAbsoluteAddress(bool flag, uint64_t address) override;
    const char* SegmentName() override;
    void SetSegmentName(const char* text) override;
    bool HasVectors() override;
    std::vector<std::pair<uint32_t, uint32_t>> Vectors() override;
    void SetVectors(const std::vector<std::pair<uint32_t, uint32_t>>& vectors) override;
    bool HasAttribute0() override;
    void SetAttribute0() override;
    void ClearAttribute0() override;
    bool TargetAcceptsCall(int n) override;
    bool HasAttribute1() override;
    void SetAttribute1() override;
    void ClearAttribute1() override;
    bool HasAttribute2() override;
    void SetAttribute2() override;
    void ClearAttribute2() override;
    bool IsAddressTaken() override;
    int MemoryForTemps() override;
    bool IsInlineRequested() override;
    bool IsInlineForced() override;
    bool MayBeRemoved() override;
    bool TargetAcceptsCallSite(int n) override;
    bool HasVagueLinkage() override;
    PaFunctionSymbolExpanded* AsFunctionExpanded() override { return this; }
    bool LinkageRule() override;
    int SpecialKind() override;
    bool HasFlagS2() override;
    bool IsMemberFunction() override;
    bool IsFlaggedMember() override;
    bool HasFlagF6() override;

    a_routine* Routine() const { return routine_; }

private:
    a_routine* routine_;
};

class PaTypedefSymbolQor : public virtual PaSymbolQor, public virtual PaTypedefSymbol {
public:
    explicit PaTypedefSymbolQor(a_type* type);
    void* Entity() override { return type_; }
    int NameEntityKind() override { return 6; }
    a_source_corresp* Header() override;
    PaType* Type() override;
    bool IsGlobal() override;
    bool IsStatic() override { return false; }
    bool IsExternal() override { return false; }
    bool IsDefined() override { return true; }
    bool IsCompilerSpecial() override { return false; }

private:
    a_type* type_;
};

class PaLabelSymbolQor : public virtual PaSymbolQor, public virtual PaLabelSymbol {
public:
    explicit PaLabelSymbolQor(a_label* label);
    void* Entity() override { return label_; }
    int NameEntityKind() override { return 12; }
    a_source_corresp* Header() override;
    PaType* Type() override;
    bool IsGlobal() override { return false; }
    bool IsStatic() override { return false; }
    bool IsExternal() override { return false; }
    bool IsDefined() override { return true; }
    bool IsCompilerSpecial() override { return false; }

private:
    a_label* label_;
};

class PaOtherSymbolQor : public PaSymbolQor {
public:
    explicit PaOtherSymbolQor(a_symbol* symbol);
    void* Entity() override { return entity_; }
    a_source_corresp* Header() override { return header_; }
    a_symbol* SymbolEntry() override { return symbol_; }
    a_symbol* IlSymbol() const override { return symbol_; }
    bool IsGlobal() override { return false; }
    bool IsStatic() override;
    bool IsExternal() override;
    bool HasNoEntity() override;
    bool IsDefined() override { return false; }
    bool IsCompilerSpecial() override { return false; }

private:
    a_symbol* symbol_;
    void* entity_;
    a_source_corresp* header_;
};

// ---------------------------------------------------------------------------
// The symbol factory

class PaAllSymbolsQor {
public:
    static PaAllSymbolsQor& Instance();
    PaVariableSymbolQor* Variable(a_variable* variable);
    PaVariableSymbolQor* Constant(a_constant* constant);
    PaFunctionSymbolQor* Routine(a_routine* routine);
    PaLabelSymbolQor* Label(a_label* label);
    PaTypedefSymbolQor* Typedef(a_type* type);
    PaOtherSymbolQor* Other(a_symbol* symbol);
    // The symbol of a symbol table entry, by its kind.
    PaSymbol* OfSymbol(a_symbol* symbol);

private:
    PaAllSymbolsQor() = default;
    ~PaAllSymbolsQor();

    // Each map keeps its objects in creation order; the lookups go by entry.
    template <class Entry, class Object> struct Map {
        std::map<Entry*, Object*> byEntry;
        std::vector<std::unique_ptr<Object>> objects;
    };
    Map<a_variable, PaVariableSymbolQor> variables_;
    Map<a_constant, PaVariableSymbolQor> constants_;
    Map<a_routine, PaFunctionSymbolQor> routines_;
    Map<a_label, PaLabelSymbolQor> labels_;
    Map<a_type, PaTypedefSymbolQor> types_;
    Map<a_symbol, PaOtherSymbolQor> others_;
};

PaSymbol* PaSymbolOfVariable(a_variable* variable);
PaSymbol* PaSymbolOfConstant(a_constant* constant);
PaSymbol* PaSymbolOfRoutine(a_routine* routine);
PaSymbol* PaSymbolOfLabel(a_label* label);
PaSymbol* PaSymbolOfTypedef(a_type* type);
PaSymbol* PaSymbolOfSymbol(a_symbol* symbol);

// ---------------------------------------------------------------------------
// Pragmas attached to an entity

class PaSymbolPragmaIterator {
public:
    PaSymbolPragmaIterator() = default;
    PaSymbolPragmaIterator(PaSymbolQor* symbol, a_scope* scope);
    bool AtEnd() const { return pragma_ == nullptr; }
    void Next();
    const char* Name() const;
    const char* Content() const;
    // The text of any pragma that keeps one (from its name to the line end);
    // null for none.
    const char* FullText() const;
    DiSourceRange Range() const;

private:
    PaSymbolQor* symbol_ = nullptr;
    a_scope* scope_ = nullptr;
    a_pragma* pragma_ = nullptr;
};

// ---------------------------------------------------------------------------
// The table of IL scopes

// The IL scope of a scope number (null when none): the table the front end's
// scope allocation fills.
a_scope* PaScopeOfNumber(int32_t number);

// ---------------------------------------------------------------------------
// Queries for the optimizer, the back end and the output

a_symbol* PaSymbolQorSymbolEntry(PaSymbol* symbol);
PaStructureType* PaSymbolQorVirtualForward(PaSymbol* symbol);
int PaSymbolAccess(PaSymbol* symbol);
bool PaSymbolIsNonMemberWithParent(PaSymbol* symbol);
void* PaSymbolParentScope(PaSymbol* symbol);
bool PaSymbolInOtherUnit(PaSymbol* symbol);
const char* PaSymbolRawText(PaSymbol* symbol);
bool PaSymbolLess(const PaSymbol* a, const PaSymbol* b);
bool PaTypedefIsFlagged(PaSymbol* symbol);
bool PaFunctionSymbolQorVirtualForward(PaSymbol* symbol);
bool PaFunctionLinkageRule(PaSymbol* symbol);
int PaFunctionSpecialKind(PaSymbol* symbol);
bool PaFunctionHasFlagS2(PaSymbol* symbol);
bool PaFunctionIsFlaggedMember(PaSymbol* symbol);
bool PaFunctionHasFlagF6(PaSymbol* symbol);
bool PaFunctionSymbolIsInline(PaSymbol* symbol);
bool PaFunctionHasFlag7(PaSymbol* symbol);
bool PaFunctionHasLinkWord(PaSymbol* symbol);
uintptr_t PaFunctionLinkWord(PaSymbol* symbol);
bool PaSymbolIsFlaggedObject(PaSymbol* symbol);
bool PaMemberClassIsPlain(PaSymbol* symbol);
// A class member whose own linkage is external (the linkage of its class).
bool PaMemberHasExternalLinkage(PaSymbol* symbol);
bool PaVariableHasFlagW0OrB7(PaSymbol* symbol);
bool PaVariableIsThisParameter(PaSymbol* symbol);
bool PaIsSegmentSymbol(PaSymbol* symbol);
unsigned PaTargetSymbolQuery(PaSymbol* symbol);
// Declares a routine that no source declares, at file scope with C linkage,
// and answers its function symbol (null when the front end refuses it).
PaFunctionSymbol* PaDeclareBuiltinRoutine(const char* name, a_type* returnType,
                                          const std::vector<a_type*>& parameterTypes,
                                          bool variadic);
std::string PaSymbolDisplayNameText(PaSymbol* symbol);
std::string PaSymbolOwnerFileName(PaSymbol* symbol);

// The number an unnamed symbol is shown with: given in the order the symbols
// are first named, kept for the run.
unsigned long PaUnnamedSymbolNumber(const PaSymbol* symbol);

// ---------------------------------------------------------------------------
// C++ names for debug information and listings

struct a_namespace;
struct a_template;
struct a_template_arg;
struct a_template_param;

// The name with its qualifiers and, for a C++ function without C linkage,
// its parameter list ("N::f(int)"); for C the symbol's name.
std::string PaSymbolQualifiedText(PaSymbol* symbol);
// The namespace a symbol that is no class member is declared in (null at
// file level).
a_namespace* PaSymbolNamespace(PaSymbol* symbol);
// The namespace a type is declared in (null at file level and for a member
// type); the class of a member type (null for any other).
a_namespace* PaTypeNamespace(const PaType* type);
PaStructureType* PaTypeMemberClass(const PaType* type);
// A namespace with its aliases followed; its enclosing namespace (null at
// file level); its name text.
a_namespace* PaNamespaceTarget(a_namespace* ns);
a_namespace* PaNamespaceParent(a_namespace* ns);
std::string PaNamespaceNameText(a_namespace* ns);
// A function named plainly, with no namespace parent and no type: C linkage,
// or a name the lowering kept (main); never a member function.
bool PaFunctionHasPlainLinkage(PaSymbol* symbol);
// Functions that are never told apart by type: unnamed or compiler-made.
bool PaFunctionTypedNameExcluded(PaSymbol* symbol);
// The symbol belongs to a translation unit other than the primary one, and
// that unit's name text (empty when none).
bool PaSymbolInSecondaryUnit(PaSymbol* symbol);
std::string PaSymbolUnitName(PaSymbol* symbol);

// Template argument list of a template instance.
class PaTemplateArgList {
public:
    unsigned Count() const { return unsigned(args_.size()); }
    const a_template_arg* Nth(unsigned n) const { return args_[n]; }
    bool IsNonTypeArg(unsigned n) const;
    bool IsTemplateArg(unsigned n) const;
    // The argument's type for a type argument, else null.
    PaType* TypeArg(unsigned n) const;
    // The template of a template argument.
    PaSymbol* TemplateArg(unsigned n) const;
    uint8_t Flags(unsigned n) const;

protected:
    explicit PaTemplateArgList(const a_template_arg* first);

private:
    std::vector<const a_template_arg*> args_;
};

// The arguments of a class template instance.
class PaClassTemplateArgs : public PaTemplateArgList {
public:
    explicit PaClassTemplateArgs(const PaType* classType);
};

// The arguments of a function template instance.
class PaFunctionTemplateArgs : public PaTemplateArgList {
public:
    explicit PaFunctionTemplateArgs(PaSymbol* function);
};

// The function template a function is an instance of (null when none).
a_template* PaFunctionTemplate(PaSymbol* function);

// A source-name record: a text with the marker "%n" where the name goes,
// the types it refers to (each once, in order of first reference) and the
// (position, depth difference) pairs of its nested names.
class PaSourceName {
public:
    unsigned depth = 0;
    std::string text;
    std::vector<PaType*> types;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
};
// The source name of a function template's declaration: its type written
// around "%n", the types of its return value and parameters that name no
// template parameter.
PaSourceName PaTemplateSourceName(a_template* templ);
// The template's name text.
std::string PaTemplateNameText(a_template* templ);

// The template a class type is an instance of (null when none).
a_template* PaClassTemplate(const PaType* classType);
// A class template's parameters, in order.
std::vector<a_template_param*> PaTemplateParameters(a_template* templ);
// Parameter kinds: 0 type, 1 template, 2 value.
int PaTemplateParameterKind(const a_template_param* param);
std::string PaTemplateParameterName(const a_template_param* param);
// A value parameter's type; a template parameter's own template.
PaType* PaTemplateParameterType(const a_template_param* param);
a_template* PaTemplateParameterTemplate(const a_template_param* param);
// The value of a non-type argument: 0 integer (decimal text in text),
// 1 address of a variable, 2 address of a function (symbol), 3 pointer to a
// data member (the member's text), 4 other pointer to member (the member's
// text, "0" for a null one), each with the member's class; 5 other.
int PaTemplateArgValue(const a_template_arg* arg, std::string& text, PaSymbol*& symbol,
                       PaType*& memberClass);

// The types a class declares as its members, in declaration order (found
// once per compilation; PaClearMemberTypeIndex forgets them).
std::vector<PaType*> PaClassMemberTypes(const PaType* classType);
void PaClearMemberTypeIndex();
