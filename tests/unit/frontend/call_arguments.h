#pragma once

// Call arguments made from types, for the deduction fixtures.

#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"

#include <memory>
#include <vector>

// One argument per type: a function type is a function designator, anything
// else a static variable of the type. The entries are kept in `owned`.
inline an_operand_list_entry*
MakeCallArguments(const std::vector<a_type*>& types,
                  std::vector<std::unique_ptr<an_operand_list_entry>>& owned) {
    an_operand_list_entry* first = nullptr;
    an_operand_list_entry** tail = &first;
    for (a_type* type : types) {
        auto* entry = new an_operand_list_entry{};
        owned.emplace_back(entry);
        if (type->kind == tk_routine) {
            a_routine* routine = alloc_routine();
            routine->type = type;
            init_operand(ok_constant, &entry->operand);
            set_routine_address_constant(routine, &entry->operand.variant.constant, FALSE);
            entry->operand.type = type;
            entry->operand.value_kind = vk_function;
        } else {
            a_variable* variable = make_variable(type, 1, 0);
            variable->source_corresp.name = const_cast<char*>("v");
            make_variable_operand(variable, &entry->operand, nullptr);
        }
        *tail = entry;
        tail = &entry->next;
    }
    return first;
}
