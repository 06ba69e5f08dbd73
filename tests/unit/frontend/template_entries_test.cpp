// The IL template entries of template declarations: their kind, linkage,
// the entry of the template a declaration declares, the entry of the
// declaration that defined it, the entry a member template of a class
// instance was copied from, and the positions of the definition's body.

#include "frontend/unit_fixture.h"
#include "parser/qor/il.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_unit.h"

#include <cstring>
#include <string>

namespace {

class TemplateEntriesTest : public WholeUnitTest {
protected:
    TemplateEntriesTest() : WholeUnitTest("unit.cpp") { remarks_ = false; }

    // Parses the unit, whose first line is an error that keeps its IL as
    // the front end made it (not lowered).
    void ParseUnlowered(const std::string& text) {
        Parse(CPlusPlus, "int keep_unlowered = ;\n" + text);
    }

    // The entry of the template the named entity of the scope (or of its
    // classes) was made from: a routine that is a template instance, or a
    // class instance.
    static a_template* EntryOf(a_scope* scope, const char* name) {
        for (a_routine* r = scope->routines; r != nullptr; r = r->next) {
            if (r->template_entry != nullptr && r->source_corresp.name != nullptr &&
                std::strcmp(r->source_corresp.name, name) == 0)
                return r->template_entry;
        }
        for (a_type* t = scope->types; t != nullptr; t = t->next) {
            if (!is_class_kind_type(t) || t->variant.class_struct_union.extra_info == nullptr)
                continue;
            a_class_type_supplement* extra = t->variant.class_struct_union.extra_info;
            if (extra->template_entry != nullptr && t->source_corresp.name != nullptr &&
                std::strcmp(t->source_corresp.name, name) == 0)
                return extra->template_entry;
            if (extra->assoc_scope != nullptr) {
                if (a_template* found = EntryOf(extra->assoc_scope, name))
                    return found;
            }
        }
        return nullptr;
    }

    // "k<kind> <linkage> p=<prototype> d=<definition of the prototype>",
    // then "member a<access>", "copied" and "body" when the entry has them.
    static std::string Describe(a_template* entry) {
        if (entry == nullptr)
            return "none";
        auto which = [entry](a_template* other) {
            return other == nullptr ? "none" : other == entry ? "self" : "other";
        };
        std::string text = "k" + std::to_string(entry->kind);
        text += (entry->source_corresp.flags1 & 0x03) == nlk_internal ? " int" : " ext";
        text += std::string(" p=") + which(entry->prototype_entry);
        text += std::string(" d=") +
                which(entry->prototype_entry != nullptr ? entry->prototype_entry->definition_entry
                                                        : nullptr);
        if (entry->source_corresp.flags2 & scf2_class_member)
            text += " member a" + std::to_string(entry->source_corresp.flags3 & scf3_access);
        if (entry->copied_from_entry != nullptr && entry->copied_from_entry != entry)
            text += " copied";
        const a_source_range& body = entry->range;
        if (body.start.seq != 0 && (body.end.seq > body.start.seq ||
                                    (body.end.seq == body.start.seq &&
                                     body.end.column > body.start.column)))
            text += " body";
        return text;
    }
};

TEST_F(TemplateEntriesTest, EntriesRecordTheDeclarationsOfTheirTemplate) {
    struct Case {
        const char* text;
        const char* name;
        const char* entry;
    };
    const Case cases[] = {
        // Declared, then defined: the one entry is its own prototype and
        // definition.
        {"template<class T> T id(T t);\ntemplate<class T> T id(T t) { return t; }\n"
         "int u() { return id(1); }",
         "id", "k2 ext p=self d=self body"},
        // Never defined.
        {"template<class T> T dec(T t);\nint u() { return dec(1); }", "dec", "k2 ext p=self d=none"},
        // A static function template has internal linkage.
        {"template<class T> static T sid(T t) { return t; }\nint u() { return sid(1); }", "sid",
         "k2 int p=self d=self body"},
        // A class template's definition declares the template its first
        // declaration declared.
        {"template<class T> struct B;\ntemplate<class T> struct B { T m; };\nB<int> b;", "B",
         "k1 ext p=other d=self body"},
        // A member template of a class instance is copied from the class
        // template's.
        {"template<class T> struct C { template<class U> U g(U u) { return u; } };\n"
         "int u() { C<int> c; return c.g(2); }",
         "g", "k2 ext p=self d=self member a0 copied body"},
        // A private member template of a class.
        {"class P { template<class U> U h(U u) { return u; } friend int u(); };\n"
         "int u() { P p; return p.h(2); }",
         "h", "k2 ext p=self d=self member a2 body"},
        // Defined outside its class: still private.
        {"class Q { template<class U> U k(U u); friend int u(); };\n"
         "template<class U> U Q::k(U u) { return u; }\nint u() { Q q; return q.k(2); }",
         "k", "k2 ext p=self d=self member a2 body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParseUnlowered(c.text);
        EXPECT_EQ(Describe(EntryOf(primary_trans_unit->file_scope, c.name)), c.entry);
        Reset();
    }
}

} // namespace
