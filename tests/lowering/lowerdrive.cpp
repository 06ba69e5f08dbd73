// Test driver for the lowering: compiles a file through the real setup and
// front end with a front-end switch on that no option of the compiler sets,
// and prints the lowered IL instead of running the back end. Not part of the
// compiler.
//
//   lowerdrive (--exceptions | --complex | --plain) [compiler options] FILE
//
// --exceptions turns exception handling on (try, throw, handlers and
// exception specifications are lowered); --complex turns on the C99 mode in
// which _Complex, _Imaginary and __I__ are keywords; --plain changes
// nothing.
//
// After the front end's wrap-up (which lowers the unit) the driver prints
// the file scope's named types as "type NAME", its variables as
// "var NAME" (with " = INIT" for a constant initializer), then each routine
// with a body as "routine NAME", its static variables with a constant
// initializer as "static NAME = INIT", then the body on one line, in the
// compact form of the front end's tests: operations in prefix form
// "(op a b)", unnamed variables as t1, t2, ... in order of first
// appearance across the whole unit, "&v" for an address, "@r" for a
// routine. Operations carry their type (":int", ":aggr", ...). The exit
// code is the compiler's.

#include "console/MsConsole.h"
#include "console/MsSubSystem.h"
#include "frontend/il_render_support.h"
#include "optimizer/GoSetup.h"
#include "parser/PaCompileStep.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* EntityName(const a_source_corresp* entity) {
    if ((entity->flags4 & scf4_mangled) && entity->alternate_name != nullptr)
        return entity->alternate_name;
    return entity->name;
}

} // namespace

// The bridge has no view of a complex or imaginary type: the compiler never
// makes one, and the target's checks of declarations and pointers made
// while parsing ask for views. In this driver (linked with this definition
// first) such a type is seen as floating; every other type gets the
// bridge's own view.
PaType* PaTypeOf(a_type* type) {
    a_type* t = type != nullptr ? skip_typerefs(type) : nullptr;
    if (t != nullptr && (t->kind == tk_complex || t->kind == tk_imaginary)) {
        static std::vector<std::unique_ptr<PaType>> views;
        if (pa_object(type) == nullptr) {
            views.emplace_back(new PaFloatType(type));
            set_pa_object(type, views.back().get());
        }
        return pa_object(type);
    }
    return PaAllTypesQor::Instance().Create(type);
}

namespace {

void PrintLoweredUnit() {
    IlRender render;
    render.show_types = true;
    a_scope* file_scope = primary_trans_unit->file_scope;
    for (a_type* t = file_scope->types; t != nullptr; t = t->next) {
        if (t->source_corresp.name != nullptr)
            std::printf("type %s\n", t->source_corresp.name);
    }
    for (a_variable* v = file_scope->variables; v != nullptr; v = v->next) {
        std::string text = "var " + render.Variable(v);
        if (v->init_kind == 1)
            text += " = " + render.Constant(v->initializer.constant);
        std::printf("%s\n", text.c_str());
    }
    for (a_routine* r = file_scope->routines; r != nullptr; r = r->next) {
        if (!(r->flags2 & rf2_has_own_region) || region_block_lists[r->memory_region] == nullptr)
            continue;
        a_scope* scope = region_scopes[r->memory_region];
        if (scope == nullptr || scope->assoc_statement == nullptr)
            continue;
        const char* name = EntityName(&r->source_corresp);
        std::printf("routine %s\n", name != nullptr ? name : "?");
        for (a_variable* v = scope->variables; v != nullptr; v = v->next) {
            if (v->init_kind == 1)
                std::printf("static %s = %s\n", render.Variable(v).c_str(),
                            render.Constant(v->initializer.constant).c_str());
        }
        std::printf("%s\n", render.Statement(scope->assoc_statement).c_str());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 ||
        (std::strcmp(argv[1], "--exceptions") != 0 && std::strcmp(argv[1], "--complex") != 0 &&
         std::strcmp(argv[1], "--plain") != 0)) {
        std::fprintf(stderr, "usage: lowerdrive (--exceptions | --complex | --plain) "
                             "[compiler options] FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    argv[1] = argv[0];
    --argc;
    ++argv;
    static const SuSubSystemFactory factories[] = {MsSubSystemFactory, PaSubSystemFactory,
                                                   GoSetupFactory};
    if (!RunSetup(argc, argv, CreateMaxqTargetSetup, factories, 3))
        return 2;
    // The language mode was set up by the options; the switch goes on after.
    if (mode == "--exceptions") {
        exception_handling_enabled = TRUE;
    } else if (mode == "--complex") {
        c99_mode = TRUE;
        c99_complex_enabled = TRUE;
    }
    PaBackEndCallback = PrintLoweredUnit;
    try {
        PaCompile();
    } catch (const MsConsoleException&) {
    }
    std::ostringstream summary;
    int result = MsConsole::Instance().WriteSummary(summary);
    std::fflush(stdout);
    MsConsole::Instance().WriteText(summary.str());
    return result;
}
