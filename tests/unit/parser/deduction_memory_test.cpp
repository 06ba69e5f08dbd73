// Deduction of a function template's arguments from a call's arguments with
// the MAXQ description installed as the compiler installs it, C++ with the
// extensions on: whether a pointer into one memory converts to a pointer into
// another is the target's answer, so the memory of a pointed-to object is
// left out of the deduced type exactly where the compiler leaves it out.

#include "frontend/call_arguments.h"
#include "frontend/expression_context.h"
#include "parser/PaTargetHooks.h"
#include "parser/maxq_description_support.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/overload.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaTargetControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds front-end types and a function template with one parameter by hand, runs the call
// deduction on them and compares the deduced T with the expected type. Start installs the MAXQ
// description before it opens the expression context, because the answers about pointer
// conversions come from the installed target control. Deduce turns one of the parameter makers,
// such as ByPointer, into a fresh template, passes it the list from Args and keeps T and the
// routine type. The argument entries stay in entries_ until TearDown, which closes the context
// before the base class drops the description.
class MaxqDeductionTest : public MaxqDescriptionTest {
protected:
    // The memories of the description, by their numbers.
    static constexpr int io = 2;
    static constexpr int data8 = 9;
    static constexpr int data16 = 11;

    // Installs the configuration of the options, as "--c++ -e" with them.
    void Start(const std::string& options = "") {
        Install(options);
        // Language 3 is C++ with neither embedded mode, and the leading true turns the extensions
        // on.
        settings_->SetLanguage(true, false, false, 3, false, false);
        ASSERT_TRUE(PaQor::HasTargetControl());
        overload_reset();
        OpenExpressionContext(entry_);
    }

    void TearDown() override {
        CloseExpressionContext();
        entries_.clear();
        MaxqDescriptionTest::TearDown();
    }

    static a_type* Int() { return get_integer_type(ik_int); }
    static a_type* Const(a_type* type) { return make_qualified_type(type, tq_const); }
    static a_type* Ptr(a_type* type) { return make_pointer_type(type); }
    // The type of an object declared in the memory, as a declaration makes it.
    static a_type* In(int memory, a_type* type) {
        // The flag says that a memory is given and bits 8 to 15 say which one: __data16, number
        // 11, adds 0xB00 to tq_memory_attribute. MemoryOf unpacks the same layout, so the two must
        // change together.
        return vyr_qualified_type_processing(type, a_type_qualifier_set(tq_memory_attribute) |
                                                       (a_type_qualifier_set(memory) << 8));
    }
    static a_type* Array(a_type* element, uint64_t count) {
        a_type* array = alloc_type(tk_array);
        array->variant.array.element_type = element;
        array->variant.array.number_of_elements = count;
        // The size follows from the element type and the count, so it is set only after both are
        // filled in.
        set_type_size(array);
        return array;
    }
    static a_type* Routine(a_type* result, std::vector<a_type*> params) {
        a_type* type = alloc_type(tk_routine);
        type->variant.routine.return_type = result;
        // tail points at the link to fill next, first the list head and then the next field of the
        // newest entry. The parameters so keep the order of the vector, and an empty vector leaves
        // the head as it was allocated.
        a_param_type** tail = &type->variant.routine.extra_info->param_type_list;
        for (a_type* p : params) {
            *tail = alloc_param_type(p);
            tail = &(*tail)->next;
        }
        type->variant.routine.extra_info->flags3 |= rtf3_prototyped;
        return type;
    }

    // template<class T> int f(params), the parameters made from T.
    static a_symbol* Template(std::vector<a_type*> (*params)(a_type* t)) {
        a_type* t = alloc_type(tk_template_param);
        t->variant.template_param.extra_info->word_1 = 1;
        t->variant.template_param.extra_info->word_2 = 1;
        a_symbol* symbol = alloc_symbol(sk_type, nullptr, null_source_position);
        // The symbol in the parameter list and the types made by params(t) share this one node,
        // which ties the T in the signature to its entry in the list.
        symbol->variant.type.ptr = t;
        template_param_record* record = alloc_template_param_symbol_info(symbol);
        record->position = 1;
        template_param_list* list = alloc_template_param_info();
        list->parameters = record;
        a_symbol* templ = alloc_symbol(sk_function_template, nullptr, null_source_position);
        templ->variant.template_info->param_list = list;
        a_routine* routine = alloc_routine();
        routine->type = Routine(Int(), params(t));
        templ->variant.template_info->prototype_routine = routine;
        return templ;
    }

    an_operand_list_entry* Args(std::vector<a_type*> types) {
        // The entries belong to entries_ and not to the caller, so the returned pointer must not
        // be used after TearDown has cleared it.
        return MakeCallArguments(types, entries_);
    }

    // The deduced T of f called with arguments of the types (null when the
    // deduction fails), and the specialization's routine type.
    struct Deduced {
        a_type* t = nullptr;
        a_type* routine = nullptr;
    };
    // A new template is made on each call, so the result cannot depend on a specialization found
    // for an earlier row. T is read only when a routine type came back, so a failed deduction
    // leaves it null even if part of the argument list was filled in. One list entry is enough, as
    // the template has T alone.
    Deduced Deduce(std::vector<a_type*> (*params)(a_type* t), std::vector<a_type*> args) {
        a_symbol* templ = Template(params);
        a_template_arg* deduced = nullptr;
        Deduced result;
        result.routine = function_template_call_argument_deduction(
            templ->variant.template_info->prototype_routine->type, templ, Args(args), &deduced);
        if (result.routine != nullptr && deduced != nullptr)
            result.t = deduced->variant.type;
        return result;
    }

    static a_boolean Same(a_type* a, a_type* b) {
        // Two null types count as the same here, so a test that compares results has to rule out a
        // failed deduction first.
        return a == b || (a != nullptr && b != nullptr && f_identical_types(a, b, 0));
    }
    // The memory attribute the type carries at its top, or -1.
    static int MemoryOf(a_type* type) {
        const a_type_qualifier_set set = accumulated_type_qualifiers(type, TRUE);
        // The number fills a whole byte, 0 to 255, so no memory at all needs a value outside that
        // range.
        return (set & tq_memory_attribute) ? int((set >> 8) & 0xFF) : -1;
    }

    static std::vector<a_type*> ByValue(a_type* t) { return {t}; }
    static std::vector<a_type*> ByPointer(a_type* t) { return {make_pointer_type(t)}; }
    static std::vector<a_type*> ByConstRef(a_type* t) {
        return {make_reference_type(make_qualified_type(t, tq_const))};
    }
    static std::vector<a_type*> TwoPointers(a_type* t) {
        return {make_pointer_type(t), make_pointer_type(t)};
    }
    static std::vector<a_type*> TwoValues(a_type* t) { return {t, t}; }

    struct Case {
        const char* what;
        std::vector<a_type*> (*params)(a_type*);
        std::vector<a_type*> args;
        a_type* deduced; // null: the deduction fails
    };

    static void Check(const Case& c, a_type* deduced) {
        if (c.deduced == nullptr) {
            EXPECT_EQ(deduced, nullptr) << c.what;
            return;
        }
        // The assertion leaves only Check, so the remaining rows of the table still run.
        ASSERT_NE(deduced, nullptr) << c.what;
        EXPECT_TRUE(f_identical_types(deduced, c.deduced, 0)) << c.what;
    }

    an_expr_stack_entry entry_{};
    std::vector<std::unique_ptr<an_operand_list_entry>> entries_;
};

TEST_F(MaxqDeductionTest, CallArgumentsInTheTargetsMemories) {
    Start();
    a_type* fn = Routine(Int(), {get_integer_type(ik_long)});
    // With two parameters, both arguments must give the same T. From int * and __data16 int * both
    // give int, as the memory is dropped; from int __io * and int * the first gives int in __io
    // and the second plain int, so the deduction fails.
    const std::vector<Case> cases = {
        {"f(T) from int", ByValue, {Int()}, Int()},
        {"f(const T &) from const int", ByConstRef, {Const(Int())}, Int()},
        {"f(T *) from an array decays", ByPointer, {Array(Int(), 3)}, Int()},
        {"f(T *) from a function decays", ByPointer, {fn}, fn},
        {"f(T *) from int *", ByPointer, {Ptr(Int())}, Int()},
        {"f(T *) from __data16 int *", ByPointer, {Ptr(In(data16, Int()))}, Int()},
        {"f(T *) from const __data16 int *",
         ByPointer,
         {Ptr(Const(In(data16, Int())))},
         Const(Int())},
        {"f(T *) from __data8 int *: a pointer into it converts",
         ByPointer,
         {Ptr(In(data8, Int()))},
         Int()},
        {"f(T) from __data16 int *: T is a plain pointer",
         ByValue,
         {Ptr(In(data16, Int()))},
         Ptr(Int())},
        {"f(T *, T *) from int * and __data16 int *",
         TwoPointers,
         {Ptr(Int()), Ptr(In(data16, Int()))},
         Int()},
        {"f(T *, T *) from __data8 int * and int *",
         TwoPointers,
         {Ptr(In(data8, Int())), Ptr(Int())},
         Int()},
        {"f(T *, T *) from __data16 int * and long *",
         TwoPointers,
         {Ptr(In(data16, Int())), Ptr(get_integer_type(ik_long))},
         nullptr},
        {"f(T, T) from int * and __data16 int *",
         TwoValues,
         {Ptr(Int()), Ptr(In(data16, Int()))},
         Ptr(Int())},
        // No pointer into __io converts to a pointer into the default memory.
        {"f(T *) from int __io *: T keeps the memory",
         ByPointer,
         {Ptr(In(io, Int()))},
         In(io, Int())},
        {"f(T) from int __io *", ByValue, {Ptr(In(io, Int()))}, Ptr(In(io, Int()))},
        {"f(T *, T *) from int __io * and int *",
         TwoPointers,
         {Ptr(In(io, Int())), Ptr(Int())},
         nullptr},
        {"f(T, T) from int * and int __io *", TwoValues, {Ptr(Int()), Ptr(In(io, Int()))}, nullptr},
    };
    for (const Case& c : cases) {
        Deduced d = Deduce(c.params, c.args);
        Check(c, d.t);
        // A dropped memory is also looked for directly, so that this does not rest on
        // f_identical_types alone. Rows that expect a failure or a kept memory, such as T in __io,
        // are left out.
        if (d.t != nullptr && c.deduced != nullptr && MemoryOf(c.deduced) < 0) {
            EXPECT_EQ(MemoryOf(d.t), -1) << c.what;
        }
    }
    // A failed deduction is an ordinary outcome and must not report a message, so the rows that
    // expect null are covered here too.
    EXPECT_EQ(Tags(), "");
}

TEST_F(MaxqDeductionTest, PointersIntoTheDefaultMemoryReachOneSpecialization) {
    Start();
    // The two calls use two separate templates, so the results are compared by structure through
    // Same and not by the address of a shared specialization.
    Deduced plain = Deduce(ByPointer, {Ptr(Int())});
    Deduced data = Deduce(ByPointer, {Ptr(In(data16, Int()))});
    ASSERT_NE(plain.routine, nullptr);
    ASSERT_NE(data.routine, nullptr);
    EXPECT_TRUE(Same(plain.t, data.t));
    EXPECT_TRUE(Same(plain.routine, data.routine));
}

} // namespace
