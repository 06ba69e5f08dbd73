// Promotion of the entities C++ declares inside classes and namespaces into
// the lists of the enclosing C scopes: member types move in front of their
// class, the types of a namespace to where its placeholder stood in the
// file scope's types list, and the constants, variables, routines, asm
// entries and pragmas of classes and namespaces to the file scope's lists.

#include "parser/qor/lower_il.h"

#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void promotion_assertion(const char* routine, const char* detail) {
    assertion_failed(__FILE__, __LINE__, routine, detail);
}

a_scope* file_scope_of_unit() {
    return curr_trans_unit != nullptr ? curr_trans_unit->file_scope : nullptr;
}

a_scope* member_scope_of(a_type* type) {
    if (!is_class_kind_type(type))
        return nullptr;
    a_class_type_supplement* extra = type->variant.class_struct_union.extra_info;
    return extra != nullptr ? extra->assoc_scope : nullptr;
}

// Appends a list to the end of a list whose last element is *tail (or is
// found when *tail is null), and returns the new last element.
template <typename T> void append_list(T*& head, T** tail, T* list) {
    if (list == nullptr)
        return;
    T* last = tail != nullptr ? *tail : nullptr;
    if (last == nullptr || last->next != nullptr || head == nullptr) {
        last = head;
        while (last != nullptr && last->next != nullptr)
            last = last->next;
    }
    if (last == nullptr)
        head = list;
    else
        last->next = list;
    T* end = list;
    while (end->next != nullptr)
        end = end->next;
    if (tail != nullptr)
        *tail = end;
}

a_scope_list_tails* file_scope_tails() {
    a_scope* file_scope = file_scope_of_unit();
    return file_scope != nullptr && file_scope->scope_stack_depth >= 0
               ? get_pointers_block_for_scope(file_scope)
               : nullptr;
}

// The constants, variables, routines and asm entries of a class or
// namespace scope go to the file scope's lists; the scope's lists are
// emptied.
void move_entities_to_file_scope(a_scope* scope, a_boolean asm_entries) {
    a_scope* file_scope = file_scope_of_unit();
    if (file_scope == nullptr || scope == file_scope)
        return;
    a_scope_list_tails* tails = file_scope_tails();
    append_list(file_scope->constants, tails != nullptr ? &tails->constants : nullptr,
                scope->constants);
    scope->constants = nullptr;
    append_list(file_scope->variables, tails != nullptr ? &tails->variables : nullptr,
                scope->variables);
    scope->variables = nullptr;
    append_list(file_scope->routines, tails != nullptr ? &tails->routines : nullptr,
                scope->routines);
    scope->routines = nullptr;
    if (asm_entries) {
        append_list<an_asm_entry>(file_scope->asm_entries, nullptr, scope->asm_entries);
        scope->asm_entries = nullptr;
    }
    if (a_scope_list_tails* own = get_pointers_block_for_scope(scope)) {
        own->constants = nullptr;
        own->variables = nullptr;
        own->routines = nullptr;
    }
}

void link_type_after(a_scope* destination, a_type** tail, a_type* type) {
    if (*tail == nullptr) {
        type->next = destination->types;
        destination->types = type;
    } else {
        type->next = (*tail)->next;
        (*tail)->next = type;
    }
    *tail = type;
    type->flags2 &= uint8_t(~tf2_has_placeholder);
}

a_boolean is_out_of_class_placeholder(a_type* type) {
    return type->kind == tk_typeref && type->byte_1 == placeholder_out_of_class_definition;
}

a_boolean is_defined_outside_class(a_type* type) {
    return is_class_kind_type(type) && (type->flags2 & tf2_defined_outside_class);
}

// Member classes defined outside their class leave the types lists of the
// class scopes in the scope tree: their placeholders put them where they
// were defined.
void unlink_classes_defined_outside(a_scope* root) {
    std::vector<a_scope*> pending{root};
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        a_type* previous = nullptr;
        for (a_type* type = scope->types; type != nullptr;) {
            a_type* next = type->next;
            if (is_defined_outside_class(type)) {
                if (scope->kind != sck_class)
                    promotion_assertion("promote_nested_type_lists:",
                                        "class defined outside its class in a non-class scope");
                (previous == nullptr ? scope->types : previous->next) = next;
                type->next = nullptr;
                if (a_scope_list_tails* own = get_pointers_block_for_scope(scope)) {
                    if (own->types == type)
                        own->types = previous;
                }
            } else {
                previous = type;
            }
            if (a_scope* member = member_scope_of(type))
                pending.push_back(member);
            type = next;
        }
        for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
            if (!ns->is_alias && ns->variant.scope != nullptr)
                pending.push_back(ns->variant.scope);
        }
        for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next) {
            if (child->kind != sck_namespace)
                pending.push_back(child);
        }
    }
}

} // namespace

void append_pragma_list_to_file_scope(a_scope* scope) {
    a_scope* file_scope = file_scope_of_unit();
    if (file_scope == nullptr || scope == file_scope || scope->pragmas == nullptr)
        return;
    a_scope_list_tails* tails = file_scope_tails();
    append_list(file_scope->pragmas, tails != nullptr ? &tails->pragmas : nullptr, scope->pragmas);
    scope->pragmas = nullptr;
}

void promote_type_list(a_type* first, a_type** tail, a_scope* destination);

void promote_class_member_lists(a_type* class_type, a_scope* destination, a_type** tail) {
    a_scope* member = member_scope_of(class_type);
    if (member == nullptr)
        return;
    if (member->kind != sck_class)
        promotion_assertion("promote_class_member_lists:", "member scope is not a class scope");
    move_entities_to_file_scope(member, FALSE);
    a_type* types = member->types;
    member->types = nullptr;
    if (a_scope_list_tails* own = get_pointers_block_for_scope(member))
        own->types = nullptr;
    promote_type_list(types, tail, destination);
    append_pragma_list_to_file_scope(member);
}

void promote_type_list(a_type* first, a_type** tail, a_scope* destination) {
    // Member classes nest: their own member lists are promoted in front of
    // them, by an explicit stack of lists still to be moved.
    struct a_pending_list {
        a_type* next;    // the next type of this list to move
        a_type* current; // the class whose member types are being moved first
    };
    std::vector<a_pending_list> pending{{first, nullptr}};
    while (!pending.empty()) {
        a_pending_list& top = pending.back();
        if (top.current != nullptr) {
            // The members of the class are in place: the class follows.
            a_type* class_type = top.current;
            top.current = nullptr;
            a_scope* member = member_scope_of(class_type);
            if (member != nullptr) {
                move_entities_to_file_scope(member, FALSE);
                append_pragma_list_to_file_scope(member);
            }
            link_type_after(destination, tail, class_type);
            continue;
        }
        a_type* type = top.next;
        if (type == nullptr) {
            pending.pop_back();
            continue;
        }
        top.next = type->next;
        type->next = nullptr;
        if (type->kind == tk_typeref && type->byte_1 == placeholder_class_instantiation) {
            // The class instance it stands for takes its place.
            type = type->variant.typeref.type;
            type->next = nullptr;
        }
        a_scope* member = is_class_kind_type(type) ? member_scope_of(type) : nullptr;
        if (member != nullptr && member->types != nullptr) {
            a_type* types = member->types;
            member->types = nullptr;
            if (a_scope_list_tails* own = get_pointers_block_for_scope(member))
                own->types = nullptr;
            top.current = type;
            pending.push_back({types, nullptr});
            continue;
        }
        if (member != nullptr) {
            move_entities_to_file_scope(member, FALSE);
            append_pragma_list_to_file_scope(member);
        }
        link_type_after(destination, tail, type);
    }
}

void promote_nested_type_lists(a_scope* root) {
    if (root->kind == sck_file || root->kind == sck_function)
        unlink_classes_defined_outside(root);
    std::vector<a_scope*> pending{root};
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        if (scope->kind == sck_file || scope->kind == sck_function || scope->kind == sck_block ||
            scope->kind == sck_namespace) {
            // Each class of the list has its member lists moved in front of
            // it.
            a_type* tail = nullptr;
            a_type* type = scope->types;
            while (type != nullptr) {
                a_type* next = type->next;
                a_scope* member = member_scope_of(type);
                if (is_out_of_class_placeholder(type)) {
                    // The class defined here, with its own member types in
                    // front of it, takes the placeholder's place; a
                    // namespace keeps the placeholder behind it.
                    (tail == nullptr ? scope->types : tail->next) = next;
                    type->next = nullptr;
                    a_type* defined = type->variant.typeref.type;
                    defined->next = nullptr;
                    promote_type_list(defined, &tail, scope);
                    if (scope->kind == sck_namespace)
                        link_type_after(scope, &tail, type);
                } else if (member != nullptr && member->types != nullptr) {
                    // Unlink the class, promote its members behind the tail,
                    // and put the class back after them; a namespace class
                    // still waits for its place in the file scope.
                    if (tail == nullptr)
                        scope->types = next;
                    else
                        tail->next = next;
                    type->next = nullptr;
                    uint8_t placeholder_mark = type->flags2 & tf2_has_placeholder;
                    promote_type_list(type, &tail, scope);
                    type->flags2 |= placeholder_mark;
                } else {
                    if (member != nullptr) {
                        move_entities_to_file_scope(member, FALSE);
                        append_pragma_list_to_file_scope(member);
                    }
                    tail = type;
                }
                type = next;
            }
            if (a_scope_list_tails* pointers = get_pointers_block_for_scope(scope))
                pointers->types = tail;
        }
        for (a_namespace* ns = scope->namespaces; ns != nullptr; ns = ns->next) {
            if (!ns->is_alias && ns->variant.scope != nullptr)
                pending.push_back(ns->variant.scope);
        }
        for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next) {
            if (child->kind != sck_namespace)
                pending.push_back(child);
        }
    }
}

void promote_namespace_members(a_namespace* ns) {
    // Nested namespaces first, by an explicit stack.
    std::vector<a_namespace*> order;
    std::vector<a_namespace*> pending{ns};
    while (!pending.empty()) {
        a_namespace* n = pending.back();
        pending.pop_back();
        if (n->is_alias)
            promotion_assertion("promote_namespace_members:", "namespace is an alias");
        order.push_back(n);
        if (n->variant.scope == nullptr)
            continue;
        for (a_namespace* inner = n->variant.scope->namespaces; inner != nullptr;
             inner = inner->next) {
            if (!inner->is_alias)
                pending.push_back(inner);
        }
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        a_scope* scope = (*it)->variant.scope;
        if (scope == nullptr)
            continue;
        move_entities_to_file_scope(scope, TRUE);
        append_pragma_list_to_file_scope(scope);
    }
}

void do_all_namespace_member_promotion() {
    a_scope* file_scope = file_scope_of_unit();
    if (file_scope == nullptr)
        return;
    // Each placeholder of a namespace type is replaced by the namespace's
    // types up to that one.
    a_type* previous = nullptr;
    a_type* type = file_scope->types;
    while (type != nullptr) {
        a_type* next = type->next;
        if (!(type->kind == tk_typeref && type->byte_1 == placeholder_namespace_type)) {
            previous = type;
            type = next;
            continue;
        }
        a_type* target = type->variant.typeref.type;
        if (!(target->flags2 & tf2_has_placeholder)) {
            // Moved already with an earlier run: the placeholder goes.
            (previous == nullptr ? file_scope->types : previous->next) = next;
            type = next;
            continue;
        }
        if (target->source_corresp.flags2 & scf2_class_member)
            promotion_assertion("do_all_namespace_member_promotion:", "type is a class member");
        a_namespace* ns = target->source_corresp.parent.namespace_entry;
        if (ns == nullptr || ns->is_alias || ns->variant.scope == nullptr)
            promotion_assertion("do_all_namespace_member_promotion:", "type not in a namespace");
        a_scope* scope = ns->variant.scope;
        if (scope->types == nullptr)
            internal_error("do_all_namespace_member_promotion: namespace type not found");
        // The run ends at the target (with its subobject type, when that
        // follows); when no later type of the namespace waits for its own
        // placeholder, all of the namespace's types go.
        a_type* run_last = target;
        a_boolean later_marked = FALSE;
        for (a_type* t = target->next; t != nullptr; t = t->next) {
            if (t->flags2 & tf2_has_placeholder)
                later_marked = TRUE;
        }
        // Unlink the placeholder, then move the types one by one behind
        // previous.
        (previous == nullptr ? file_scope->types : previous->next) = next;
        a_type* tail = previous;
        a_boolean done = FALSE;
        // The placeholders of member classes defined in the namespace stay
        // in its list.
        a_type* staying = nullptr;
        a_type* staying_tail = nullptr;
        while (scope->types != nullptr && !done) {
            a_type* moved = scope->types;
            scope->types = moved->next;
            done = later_marked && moved == run_last;
            moved->next = nullptr;
            if (is_out_of_class_placeholder(moved)) {
                (staying_tail == nullptr ? staying : staying_tail->next) = moved;
                staying_tail = moved;
                continue;
            }
            if (tail == nullptr) {
                moved->next = file_scope->types;
                file_scope->types = moved;
            } else {
                moved->next = tail->next;
                tail->next = moved;
            }
            tail = moved;
            moved->flags2 &= uint8_t(~tf2_has_placeholder);
        }
        if (staying_tail != nullptr) {
            staying_tail->next = scope->types;
            scope->types = staying;
        }
        if (a_scope_list_tails* own = get_pointers_block_for_scope(scope)) {
            a_type* last = scope->types;
            while (last != nullptr && last->next != nullptr)
                last = last->next;
            own->types = last;
        }
        previous = tail;
        type = next;
    }
    // The translation unit's last type is the last of the file scope's list.
    a_type* last = file_scope->types;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    if (a_scope_list_tails* tails = file_scope_tails())
        tails->types = last;
    for (a_namespace* ns = file_scope->namespaces; ns != nullptr; ns = ns->next) {
        if (!ns->is_alias)
            promote_namespace_members(ns);
    }
}

a_boolean routine_locals_need_promotion(a_routine* routine) {
    if (routine == nullptr || language_dialect != ld_cplusplus)
        return FALSE;
    return (routine->flags1 & rf1_inline) && routine->storage_kind == sc_unspecified;
}

void name_shared_local_statics(a_scope* function_scope) {
    a_routine* routine =
        function_scope->kind == sck_function ? function_scope->assoc.assoc_routine : nullptr;
    if (!routine_locals_need_promotion(routine))
        return;
    a_type* type = routine->type != nullptr ? skip_typerefs(routine->type) : nullptr;
    if (type == nullptr || type->kind != tk_routine ||
        type->variant.routine.extra_info == nullptr || routine_linkage_kind(type) != nlk_cplusplus)
        return;
    // Scopes in source order (a scope before the scopes nested in it), so
    // that every unit numbers the statics of one routine alike.
    std::vector<a_scope*> pending{function_scope};
    std::vector<const char*> seen;
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        for (a_variable* v = scope->variables; v != nullptr; v = v->next) {
            const char* name = v->source_corresp.name;
            if (v->storage_kind != sc_static || name == nullptr)
                continue;
            unsigned long number = 1;
            for (const char* earlier : seen)
                number += std::strcmp(earlier, name) == 0;
            seen.push_back(name);
            mangle_shared_local_static(v, routine, number);
        }
        size_t mark = pending.size();
        for (a_scope* child = scope->nested_scopes; child != nullptr; child = child->next)
            pending.push_back(child);
        std::reverse(pending.begin() + std::ptrdiff_t(mark), pending.end());
    }
}
