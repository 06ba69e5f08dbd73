// Exception-handling lowering that only runs with the front end's switch
// on: its entry points refuse to run with the switch off.

#include "frontend/il_test_support.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/lower_eh.h"

namespace {

TEST(ExceptionHandlingLowering, CleanupStateIsAnInternalErrorWithTheSwitchOff) {
    a_boolean saved = exception_handling_enabled;
    exception_handling_enabled = FALSE;
    an_insert_location location{};
    ExpectInternalError([&] { insert_code_to_indicate_cleanup_state(nullptr, &location); },
                        "insert_code_to_indicate_cleanup_state: called with exceptions disabled");
    exception_handling_enabled = saved;
}

} // namespace
