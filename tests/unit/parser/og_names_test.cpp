// The name handler over C++ entities: namespaces, overloads told apart by
// type, internal names of each translation unit, member types and class
// and function template instances. Lowered entities keep the name the linker matches (the
// mangled name) as their text; the entries around it give the structure.

#include "output/OgNameHandler.h"
#include "output/OgTypeHandler.h"
#include "parser/pa_test_support.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Replays the entries and spells each one: a plain name as its parents'
// texts and its own joined by "/", a typed name as "typed(" the name ", "
// type index ")", a class instance with its parameter list and arguments.
class Spelling : public OgNameHandlerVisitor {
public:
    // Each visitor call appends exactly one closure, so a position here equals the handler's index
    // as long as the entries are replayed in index order. The text is built late because an entry
    // may refer to a higher index: a class instance comes before its parameter list. The closures
    // capture this, so the object must stay in place while they are used.
    std::vector<std::function<std::string()>> entries;
    // Spells an entry by running its closure, which calls back here for the names it refers to. No
    // name gives "-", and an index past the end gives "?" with the number, so a wrong reference
    // shows up in the failed comparison instead of reading outside the vector.
    std::string Of(uint32_t index) const {
        return index == OgNameHandler::kNone ? "-"
               : index < entries.size()      ? entries[index]()
                                             : "?" + std::to_string(index);
    }
    // A name without a parent is returned alone, since going through Of would put "-/" in front of
    // it.
    void PlainName(const std::string& text, uint32_t parent) override {
        entries.push_back([this, text, parent] {
            return parent == OgNameHandler::kNone ? text : Of(parent) + "/" + text;
        });
    }
    // The type stays a number because it indexes the type handler's entries, not these. A test
    // gets the expected number from GetTypeIndex.
    void TypedFunctionName(uint32_t name, uint32_t type) override {
        entries.push_back(
            [this, name, type] { return "typed(" + Of(name) + ", " + std::to_string(type) + ")"; });
    }
    void BlockName(uint32_t parent, uint32_t block) override {
        entries.push_back(
            [this, parent, block] { return Of(parent) + "{" + std::to_string(block) + "}"; });
    }
    // Arguments are written as kind:operand, so a type argument int with type index 6 reads "0:6".
    // The list is captured by value, because the closure runs after this call has returned.
    void ClassInstanceName(uint32_t name, uint32_t parameters,
                           const OgNameHandlerTemplateArgs& args) override {
        entries.push_back([this, name, parameters, args] {
            std::string text = "instance(" + Of(name) + ", #" + std::to_string(parameters);
            for (const auto& a : args.args)
                text += ", " + std::to_string(a.kind) + ":" + std::to_string(a.operand);
            return text + ")";
        });
    }
    // The operands are ignored, but an entry is still appended; without it the later entries would
    // move down one index and be spelled wrongly.
    void ClassMemberInstanceName(uint32_t, uint32_t, uint32_t, uint32_t,
                                 const OgNameHandlerTemplateArgs&) override {
        entries.push_back([] { return std::string("member instance"); });
    }
    // The parameter list and the signature are shown as "#index" rather than spelled out, so a
    // test can see whether two instances share the same entries.
    void FunctionInstanceName(uint32_t name, uint32_t parameters, uint32_t signature,
                              const OgNameHandlerTemplateArgs& args) override {
        entries.push_back([this, name, parameters, signature, args] {
            std::string text = "function(" + Of(name) + ", #" + std::to_string(parameters) + ", #" +
                               std::to_string(signature);
            for (const auto& a : args.args)
                text += ", " + std::to_string(a.kind) + ":" + std::to_string(a.operand);
            return text + ")";
        });
    }
    void MarkedName(uint32_t name) override {
        entries.push_back([this, name] { return "marked(" + Of(name) + ")"; });
    }
    void SignatureName(const OgNameHandlerTemplateSignature& signature) override {
        entries.push_back([this, signature] {
            std::string text = "signature(" + Of(signature.name);
            for (uint32_t type : signature.types)
                text += ", " + std::to_string(type);
            return text + ")";
        });
    }
    // The text "params(" is 7 characters long, so a longer text means that a parameter has been
    // written and a separator is due: one parameter gives "params(0:T)".
    void ParameterListName(const OgNameHandlerTemplateParameterList& list) override {
        entries.push_back([this, list] {
            std::string text = "params(";
            for (const auto& p : list.parameters)
                text += (text.size() > 7 ? ", " : "") + std::to_string(p.kind) + ":" + Of(p.name);
            return text + ")";
        });
    }
};

// Builds IL entities by hand, in the state the lowering would leave them, and asks the name
// handler for their names. The helpers return symbols or IL entries; Key registers a name and
// Spell shows the structure behind its index.
class OgNamesTest : public PaIlTest {
protected:
    void SetUp() override {
        PaIlTest::SetUp();
        dialect_ = language_dialect;
        language_dialect = ld_cplusplus;
        // The two handlers refer to each other: names_ receives types_ when it is constructed, and
        // the link back is made here, before a test asks for a type or a name.
        types_.SetNameHandler(&names_);
    }
    void TearDown() override {
        language_dialect = dialect_;
        // A test may point this global at a record on its own stack, which must not stay current
        // after the test.
        curr_trans_unit = primary_trans_unit;
        PaIlTest::TearDown();
    }

    // Gives an entity a source name and a symbol in the current scope_. The text is not copied:
    // both the header and the entity point at the caller's string, so it must outlive them, as a
    // literal does. The caller still has to set the symbol's variant to the entity.
    a_symbol* Named(a_source_corresp* h, const char* name, a_symbol_kind kind) {
        auto* s = static_cast<a_symbol*>(alloc_in_region(0, sizeof(a_symbol)));
        *s = a_symbol{};
        auto* header = static_cast<symbol_header*>(alloc_in_region(0, sizeof(symbol_header)));
        *header = symbol_header{};
        header->text = const_cast<char*>(name);
        header->length = uint32_t(std::strlen(name));
        s->header = header;
        s->kind = kind;
        s->scope_number = scope_;
        h->symbol = s;
        h->name = const_cast<char*>(name);
        return s;
    }
    // The lowering keeps the source name aside and gives the linker's.
    static void Mangle(a_source_corresp* h, const char* linkerName) {
        // The source name must be saved before the next line overwrites it, so this runs after the
        // entity got its name from Named.
        h->alternate_name = h->name;
        h->name = const_cast<char*>(linkerName);
        h->flags2 |= scf2_use_alternate_name;
        h->flags4 |= scf4_mangled;
    }
    a_namespace* Namespace(const char* name, a_namespace* parent = nullptr) {
        a_namespace* ns = alloc_namespace(FALSE);
        ns->source_corresp.name = const_cast<char*>(name);
        ns->source_corresp.parent.namespace_entry = parent;
        return ns;
    }
    // Makes a routine that takes one parameter and returns int, so overloads differ in the
    // parameter alone. Without a linker name the source name stays the entity's text.
    PaSymbol* Function(const char* name, const char* linkerName, a_namespace* parent, a_type* param,
                       bool cLinkage = false) {
        a_routine* r = alloc_routine();
        r->type = alloc_type(tk_routine);
        r->type->variant.routine.return_type = get_integer_type(ik_int);
        a_param_type* p = alloc_param_type(param);
        r->type->variant.routine.extra_info->param_type_list = p;
        // The linkage kind is stored above the lowest bit, hence the shift. The whole field is
        // replaced, which is fine for a type created just above.
        if (cLinkage)
            r->type->variant.routine.extra_info->linkage_flags = uint8_t(nlk_c << 1);
        r->storage_kind = 3;
        Named(&r->source_corresp, name, sk_routine)->variant.routine.ptr = r;
        r->source_corresp.parent.namespace_entry = parent;
        if (linkerName)
            Mangle(&r->source_corresp, linkerName);
        return PaAllSymbolsQor::Instance().Routine(r);
    }
    // The tests use storage 3 for external variables and 1 for internal ones; the latter are
    // expected below "<internal>".
    PaSymbol* Variable(const char* name, a_namespace* parent, uint8_t storage,
                       const char* linkerName = nullptr) {
        a_variable* v = alloc_variable(storage);
        v->type = get_integer_type(ik_int);
        Named(&v->source_corresp, name, sk_variable)->variant.variable.ptr = v;
        v->source_corresp.parent.namespace_entry = parent;
        if (linkerName)
            Mangle(&v->source_corresp, linkerName);
        return PaAllSymbolsQor::Instance().Variable(v);
    }
    // Replays the whole table on each call, so entries registered since the last call are seen
    // too.
    std::string Spell(uint32_t index) {
        Spelling spelling;
        names_.ForEachHolder(spelling);
        return spelling.Of(index);
    }
    // The key has an empty text and is identified by its symbol. Asking may add entries: the name
    // itself and the names it is built on.
    uint32_t Key(PaSymbol* symbol) { return names_.GetKeyName(OgNameKey{std::string(), symbol}); }

    // Must be declared before names_, whose constructor takes a reference to it; members are
    // constructed in the order of their declaration.
    OgTypeHandler types_{9};
    OgNameHandler names_{types_};
    // Scope number given to the symbols made next. A test changes it to place a symbol in a
    // certain translation unit.
    int32_t scope_ = -1;

private:
    int dialect_ = ld_c;
};

TEST_F(OgNamesTest, NamespacesLinkageAndOverloads) {
    a_namespace* n = Namespace("N");
    a_namespace* m = Namespace("M", n);
    // An alias is a namespace entry of its own that points at the real one. The variable w has the
    // alias as parent but must be spelled under N/M, with no trace of "A".
    a_namespace* alias = alloc_namespace(TRUE);
    alias->source_corresp.name = const_cast<char*>("A");
    alias->variant.namespace_entry = m;
    PaSymbol* fInt = Function("f", "f__1NFi", n, get_integer_type(ik_int));
    PaSymbol* fLong = Function("f", "f__1NFl", n, get_integer_type(ik_long));
    PaSymbol* h = Function("h", nullptr, n, get_integer_type(ik_int), true);
    PaSymbol* v = Variable("v", m, 3, "v__Q2_1N1M");
    PaSymbol* viaAlias = Variable("w", alias, 3, "w__Q2_1N1M");
    PaSymbol* s = Variable("s", n, 1, "s__1N");
    PaSymbol* t = Variable("t", nullptr, 1);
    uint32_t typeInt = types_.GetTypeIndex(fInt->Type());
    uint32_t typeLong = types_.GetTypeIndex(fLong->Type());
    // If both overloads had the same type index, the typed names below could not show that the
    // type tells them apart.
    ASSERT_NE(typeInt, typeLong);
    const struct {
        PaSymbol* symbol;
        std::string spelled;
    } cases[] = {
        {fInt, "typed(N/f__1NFi, " + std::to_string(typeInt) + ")"},
        {fLong, "typed(N/f__1NFl, " + std::to_string(typeLong) + ")"},
        {h, "h"},                     // extern "C": plain, at file level
        {v, "N/M/v__Q2_1N1M"},        // nested namespaces
        {viaAlias, "N/M/w__Q2_1N1M"}, // an alias names the namespace it stands for
        {s, "N/<internal>/s__1N"},    // internal linkage under the namespace
        {t, "<internal>/t"},
    };
    for (const auto& c : cases) {
        uint32_t index = Key(c.symbol);
        EXPECT_EQ(Spell(index), c.spelled);
        // Asked again, or found, it is the same entry.
        EXPECT_EQ(Key(c.symbol), index);
        EXPECT_EQ(names_.FindKeyName(OgNameKey{std::string(), c.symbol}), index);
    }
    // Looking up an unknown name must report an error and leave the table as it was, unlike the
    // Get calls, which add what is missing.
    uint32_t count = names_.Count();
    EXPECT_EQ(Errors([&] { names_.FindPlainName("g", OgNameHandler::kNone); }),
              "[OgNameHandlerFind]: Unexpected key");
    EXPECT_EQ(names_.Count(), count);
}

TEST_F(OgNamesTest, InternalNamesOfAnotherUnitLiveInTheirOwnNamespace) {
    trans_unit_record second{};
    second.file_name = const_cast<char*>("b.cpp");
    // The scope number is drawn while the second unit is current, which ties it to that unit. The
    // primary unit is current again before the variable is made, so the scope number of the symbol
    // is what leads to b.cpp.
    curr_trans_unit = &second;
    scope_ = new_scope_number();
    curr_trans_unit = primary_trans_unit;
    PaSymbol* other = Variable("s", nullptr, 1);
    // Same name and storage as the other variable; the fresh scope number, drawn in the primary
    // unit, is the difference between them.
    scope_ = new_scope_number();
    PaSymbol* primary = Variable("s", nullptr, 1);
    uint32_t a = Key(primary), b = Key(other);
    EXPECT_NE(a, b);
    EXPECT_EQ(Spell(a), "<internal>/s");
    EXPECT_EQ(Spell(b), "<internal>/<internal namespace b.cpp>/s");
    // An external variable of that unit keeps its plain name.
    EXPECT_EQ(Spell(Key(Variable("e", nullptr, 3))), "e");
}

TEST_F(OgNamesTest, MemberTypesAndClassTemplateInstances) {
    // class K { enum E { e1 }; };
    a_type* k = alloc_type(tk_class);
    k->source_corresp.name = const_cast<char*>("K");
    k->size = 2;
    a_type* e = alloc_type(tk_integer);
    e->variant.integer.int_kind = ik_int;
    e->variant.integer.int_flags |= itf_enum;
    e->source_corresp.name = const_cast<char*>("E");
    // Marks the parent as a class, so that class_type is the member of the parent union to read,
    // not namespace_entry.
    e->source_corresp.flags2 |= scf2_class_member;
    e->source_corresp.parent.class_type = k;
    uint32_t eName = names_.GetTypeName(PaTypeOf(e));
    EXPECT_EQ(Spell(eName), "K/E");
    // K was never asked for by name. That the lookup succeeds shows that naming E has registered
    // its class as well.
    EXPECT_EQ(names_.FindTypeScopeName(PaTypeOf(e)), names_.FindTypeName(PaTypeOf(k)));

    // template <class T> struct Pair; Pair<int>
    a_template* templ = alloc_template();
    templ->params = alloc_template_param_list();
    a_template_param* param = alloc_template_param();
    param->kind = tpk_type;
    param->source_corresp.name = const_cast<char*>("T");
    templ->params->first = param;
    a_type* pair = alloc_type(tk_struct);
    pair->source_corresp.name = const_cast<char*>("Pair");
    pair->size = 4;
    a_template_arg* arg = alloc_template_arg(tak_type);
    arg->variant.type = get_integer_type(ik_int);
    // The template entry and the argument list turn this plain struct into an instance; its own
    // name remains just "Pair".
    pair->variant.class_struct_union.extra_info->template_entry = templ;
    pair->variant.class_struct_union.extra_info->template_args_1 = arg;
    uint32_t instance = names_.GetTypeName(PaTypeOf(pair));
    uint32_t plain = names_.FindPlainName("Pair", OgNameHandler::kNone);
    // The instance takes its index before its parameter list; int is 6.
    EXPECT_LT(plain, instance);
    EXPECT_EQ(Spell(instance), "instance(Pair, #" + std::to_string(instance + 1) + ", 0:6)");
    EXPECT_EQ(Spell(instance + 1), "params(0:T)");
    EXPECT_EQ(names_.FindTypeName(PaTypeOf(pair)), instance);
    // A second instance shares the template's parameter list.
    a_type* pairLong = alloc_type(tk_struct);
    // Same name and template as the first struct, but with long as argument. The expected text
    // below therefore repeats the first instance's parameter list index and differs in the
    // argument, 0:8 instead of 0:6.
    pairLong->source_corresp.name = const_cast<char*>("Pair");
    pairLong->size = 8;
    a_template_arg* argLong = alloc_template_arg(tak_type);
    argLong->variant.type = get_integer_type(ik_long);
    pairLong->variant.class_struct_union.extra_info->template_entry = templ;
    pairLong->variant.class_struct_union.extra_info->template_args_1 = argLong;
    uint32_t second = names_.GetTypeName(PaTypeOf(pairLong));
    EXPECT_EQ(Spell(second), "instance(Pair, #" + std::to_string(instance + 1) + ", 0:8)");
}

TEST_F(OgNamesTest, FunctionTemplateInstances) {
    // template <class U> U larger(U, int); larger<long> and larger<int>
    a_type* u = alloc_type(tk_template_param);
    u->source_corresp.name = const_cast<char*>("U");
    a_routine* prototype = alloc_routine();
    prototype->type = alloc_type(tk_routine);
    prototype->type->variant.routine.return_type = u;
    a_param_type* first = alloc_param_type(u);
    first->next = alloc_param_type(get_integer_type(ik_int));
    prototype->type->variant.routine.extra_info->param_type_list = first;
    prototype->source_corresp.name = const_cast<char*>("larger");
    a_template* templ = alloc_template();
    templ->kind = 2;
    templ->entity.routine = prototype;
    templ->params = alloc_template_param_list();
    a_template_param* param = alloc_template_param();
    param->kind = tpk_type;
    param->source_corresp.name = const_cast<char*>("U");
    templ->params->first = param;
    // Function returns the wrapped symbol, so the routine is fetched back from it to add the
    // template, its argument and the instance flag. This has to happen before the first Key call,
    // which would otherwise name an ordinary function.
    auto instance = [&](const char* linkerName, an_integer_kind kind) {
        PaSymbol* f = Function("larger", linkerName, nullptr, get_integer_type(kind));
        a_routine* routine = dynamic_cast<PaFunctionSymbolQor*>(f)->Routine();
        routine->template_entry = templ;
        routine->template_args = alloc_template_arg(tak_type);
        routine->template_args->variant.type = get_integer_type(kind);
        routine->flags7 |= rf7_template_instance;
        return f;
    };
    PaSymbol* ofLong = instance("larger__tm__2_l", ik_long);
    PaSymbol* ofInt = instance("larger__tm__2_i", ik_int);
    uint32_t longName = Key(ofLong);
    // The instance is no typed name: its index comes before its operands'
    // (its own plain name, the parameter list, the signature); long is 8.
    uint32_t plain = names_.FindPlainName("larger__tm__2_l", OgNameHandler::kNone);
    EXPECT_GT(plain, longName);
    // The sums below fix the order of registration: the instance at longName, its parameter list
    // two entries later and its signature four entries later. Registering the operands in another
    // order would break them.
    std::string params = "#" + std::to_string(longName + 2);
    std::string signature = "#" + std::to_string(longName + 4);
    EXPECT_EQ(Spell(longName), "function(larger__tm__2_l, " + params + ", " + signature + ", 0:8)");
    EXPECT_EQ(Spell(longName + 2), "params(0:U)");
    // The signature names the template and the types of its declaration
    // that name no parameter (int, 6).
    EXPECT_EQ(Spell(longName + 4), "signature(larger, 6)");
    EXPECT_EQ(names_.FindKeyName(OgNameKey{std::string(), ofLong}), longName);
    // A second instance shares the parameter list and the signature.
    uint32_t intName = Key(ofInt);
    // The expected text reuses the indexes computed from the long instance, so it fails if the
    // second instance registers a parameter list or signature of its own.
    EXPECT_EQ(Spell(intName), "function(larger__tm__2_i, " + params + ", " + signature + ", 0:6)");
}

} // namespace
