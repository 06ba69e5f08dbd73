#pragma once

// A translation unit's file scope with an expression context on top, operands
// made by the real makers, and the tags of the messages issued.

#include "console/MsConsoleConcrete.h"
#include "frontend/expression_context.h"
#include "frontend/il_scope_fixture.h"
#include "parser/PaMisra.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/folding.h"
#include "parser/qor/lexical.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Keeps the tag of every message the console sends.
class TagRecorder : public MsMessageHandler {
public:
    std::vector<std::string> tags;
    void Handle(const MsMessage& m) override {
        tags.push_back(MsConsole::Instance().TagText(m.Id()));
        if (getenv("SHOW_MESSAGES")) {
            uint16_t column = 0;
            m.Render(column, 0, false, std::cerr);
        }
    }
};

// The families must be known before anything starts the console.
inline const bool operand_fixture_families_registered = (PaQor::RegisterMessages(), true);

class OperandTest : public IlScopeTest {
protected:
    void SetUp() override {
        IlScopeTest::SetUp();
        MsConsoleConcrete& console = MsConsoleConcrete::TheConsole();
        console.SetErrorLimit(0);
        console.SetRemarksOn(true);
        // The console keeps the handler after the test: it must outlive it.
        static TagRecorder recorder;
        recorder_ = &recorder;
        console.SetMessageHandler(recorder_);
        console.Start();
        recorder_->tags.clear();
        OpenExpressionContext(entry_);
    }

    void TearDown() override {
        CloseExpressionContext();
        language_dialect = ld_c;
        gnu_c_mode = gnu_cplusplus_mode = gnu_mode = FALSE;
        strict_mode = FALSE;
        bool_is_keyword_type = FALSE;
        misra_enabled_rules = ClMisrac::RuleSet();
        targ_sizeof_long = 4;
        targ_has_long_long = FALSE;
        MsConsoleConcrete::TheConsole().SetRemarksOn(false);
        IlScopeTest::TearDown();
    }

    // The expression context of kind 0 to 5.
    void Context(an_expr_stack_kind kind) {
        entry_.kind = kind;
        entry_.constant_required = kind <= esk_constant;
    }

    // The tags issued since the last call.
    std::vector<std::string> Tags() {
        std::vector<std::string> tags = recorder_->tags;
        recorder_->tags.clear();
        return tags;
    }

    static a_type* Int(an_integer_kind kind = ik_int) { return get_integer_type(kind); }
    static a_type* Const(a_type* type) { return make_qualified_type(type, tq_const); }
    static a_type* Pointer(a_type* type) { return make_pointer_type(type); }
    static a_type* Array(a_type* element, uint64_t count) {
        a_type* array = alloc_type(tk_array);
        array->variant.array.element_type = element;
        array->variant.array.number_of_elements = count;
        set_type_size(array);
        return array;
    }
    // A struct with one int member (named when a name is given) of the given
    // type; incomplete when complete is FALSE.
    static a_type* Struct(a_type* member_type, a_boolean complete = TRUE) {
        a_type* type = alloc_type(tk_struct);
        if (!complete) {
            type->flags |= tf_incomplete;
            return type;
        }
        type->flags &= uint8_t(~tf_incomplete);
        a_field* field = alloc_field();
        field->type = member_type;
        type->variant.class_struct_union.field_list = field;
        type->size = 2;
        type->alignment = 2;
        return type;
    }

    static an_operand IntOperand(int64_t value, an_integer_kind kind = ik_int) {
        an_operand operand;
        a_constant constant;
        set_integer_constant(&constant, uint32_t(value), uint32_t(uint64_t(value) >> 32), kind);
        make_constant_operand(&constant, &operand);
        return operand;
    }

    // A variable of static storage at file scope.
    static a_variable* StaticVariable(a_type* type, const char* name = "s") {
        a_variable* variable = make_variable(type, 1, 0);
        variable->source_corresp.name = const_cast<char*>(name);
        return variable;
    }

    // A local variable of the innermost function (one is opened when needed).
    a_variable* LocalVariable(a_type* type, uint8_t storage = 2) {
        if (function_scope_depth < 0)
            PushFunction(nullptr);
        return make_variable(type, storage, curr_scope_depth);
    }

    static an_operand VariableOperand(a_variable* variable) {
        an_operand operand;
        make_variable_operand(variable, &operand, nullptr);
        return operand;
    }

    an_expr_stack_entry entry_{};
    TagRecorder* recorder_ = nullptr;
};
