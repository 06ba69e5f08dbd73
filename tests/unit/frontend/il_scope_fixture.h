/*
 * Builds the global state that scope-handling code expects, and puts much of it back after each
 * test. SetUp makes a file scope and enters it as level 0; tests then push function and block
 * levels and pop them in reverse order, while curr_scope_depth tracks the top. The global scope
 * stack is the fixture's own vector, so the two always show the same entries.
 */
#pragma once

// A translation unit with its file scope on a small scope stack, for tests
// that enter entities on scope lists, push lifetimes and walk the IL.

#include "frontend/il_test_support.h"
#include "parser/qor/il_walk.h"

#include <vector>

// Runs f, which must end the compilation with a failed front-end assertion
// whose text starts with `text`.
template <typename F> void ExpectAssertion(F f, const std::string& text) {
    ExpectInternalError(f, "assertion failed: " + text);
}

class IlScopeTest : public IlTest {
protected:
    void SetUp() override {
        IlTest::SetUp();
        // The reset clears the type caches and the current region, so it must come before the
        // region is set and the file scope is made below.
        il_per_unit_reset();
        reset_il_walk_state();
        // Sixteen entries with the file at index 0 leave room for 15 pushed levels. The vector
        // must not be resized afterwards, since scope_stack keeps a pointer to its data.
        levels_.assign(16, a_scope_stack_entry{});
        scope_stack = levels_.data();
        scope_stack_allocated = int(levels_.size());
        unit_ = trans_unit_record{};
        unit_.file_scope_region = file_scope_region;
        curr_trans_unit = primary_trans_unit = &unit_;
        set_current_region(file_scope_region);
        file_scope_ = new_il_region(sck_file, next_number_++, nullptr);
        unit_.file_scope = file_scope_;
        a_scope_stack_entry& level = levels_[0];
        level.kind = ssk_file;
        level.assoc_scope = file_scope_;
        level.region = file_scope_region;
        level.list_tails = &unit_.file_scope_tails;
        curr_scope_depth = 0;
        namespace_scope_depth = 0;
        file_scope_->scope_stack_depth = 0;
    }

    void TearDown() override {
        // These globals outlive the fixture object, so a dialect or lifetime set by one test would
        // otherwise carry over into the next.
        macro_entry_list = nullptr;
        local_entity_list = nullptr;
        curr_object_lifetime = nullptr;
        innermost_function_scope = nullptr;
        instantiation_scope_depth = -1;
        language_dialect = ld_c;
        share_string_literals = FALSE;
        eh_dependent_lifetime_tests = FALSE;
        vla_marks_per_function = FALSE;
        keep_walk_enter_all = FALSE;
        reset_il_walk_state();
        IlTest::TearDown();
    }

    // Opens a function scope with a region of its own.
    a_scope* PushFunction(a_routine* routine) {
        // This call also makes the new region current, which is why curr_il_region can be recorded
        // for the routine and the level below.
        a_scope* scope = new_il_region(sck_function, next_number_++, routine);
        if (routine != nullptr) {
            routine->flags2 |= rf2_has_own_region;
            routine->memory_region = curr_il_region;
        }
        a_scope_stack_entry& level = levels_[++curr_scope_depth];
        level = a_scope_stack_entry{};
        level.kind = ssk_function;
        level.number = scope->number;
        level.assoc_scope = scope;
        level.region = curr_il_region;
        scope->scope_stack_depth = curr_scope_depth;
        function_scope_depth = curr_scope_depth;
        innermost_function_scope = scope;
        return scope;
    }

    // Opens a block level without an IL scope (made on demand).
    a_scope_stack_entry& PushLevel(uint8_t kind) {
        // Allocations stay in the region of the enclosing level. The returned entry lets a test
        // set further fields, such as assoc_scope.
        a_scope_stack_entry& level = levels_[++curr_scope_depth];
        level = a_scope_stack_entry{};
        level.kind = kind;
        level.number = next_number_++;
        level.region = curr_il_region;
        return level;
    }

    void PopLevel() {
        a_scope_stack_entry& level = levels_[curr_scope_depth];
        if (level.assoc_scope != nullptr)
            level.assoc_scope->scope_stack_depth = -1;
        // The function globals are reset, not restored to an outer function's values, so function
        // levels are not meant to nest.
        if (level.kind == ssk_function) {
            function_scope_depth = -1;
            innermost_function_scope = nullptr;
            set_current_region(file_scope_region);
        }
        --curr_scope_depth;
    }

    static a_type* IntType(an_integer_kind kind = ik_int) {
        a_type* type = alloc_type(tk_integer);
        type->variant.integer.int_kind = kind;
        return type;
    }

    static a_variable* Variable(uint8_t storage, const char* name = nullptr) {
        a_variable* v = alloc_variable(storage);
        // The pointer is stored, not the characters, so the name must outlive the variable; a
        // string literal does.
        v->source_corresp.name = const_cast<char*>(name);
        return v;
    }

    template <typename T> static std::vector<T*> ListOf(T* head) {
        std::vector<T*> out;
        for (T* e = head; e != nullptr; e = e->next)
            out.push_back(e);
        return out;
    }

    a_scope* file_scope_ = nullptr;
    trans_unit_record unit_{};
    std::vector<a_scope_stack_entry> levels_;
    // Shared by scopes and block levels: the file scope takes 1 and the first level pushed takes
    // 2.
    int32_t next_number_ = 1;
};
