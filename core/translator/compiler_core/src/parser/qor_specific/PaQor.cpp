#include "parser/qor_specific/PaQor.h"

#include "console/MsConsole.h"
#include "parser/qor/error.h"

namespace {

// Front-end message numbers: Pz n for n up to 1343, Pa (n - 1343) up to 1433,
// Pm (n - 1433) above. Each family's table starts one entry before its first
// number, so that texts[k] is message k of the family.
constexpr int pz_count = 1343;
constexpr int pa_first_entry = 1343;
constexpr int pa_count = 90;
constexpr int pm_first_entry = 1433;
constexpr int pm_count = 113;

} // namespace

void PaQor::RegisterMessages() {
    MsConsole& console = MsConsole::Instance();
    const char* const* texts = diag_message_texts();
    console.InsertSubSystem("Pz", texts, 1, pz_count, "Pz", nullptr);
    console.InsertSubSystem("Pa", texts + pa_first_entry, 1, pa_count, "Pa", nullptr);
    console.InsertSubSystem("Pm", texts + pm_first_entry, 1, pm_count, "Pm", nullptr);

    // "function %sq declared implicitly" is a warning; the Embedded C++
    // restriction messages are errors that no option can change.
    console.SetLevel(MsMessageId('P', 'z', 223), MsConsole::Warning);
    for (uint16_t n = 875; n <= 882; ++n)
        console.SetLevel(MsMessageId('P', 'z', n), MsConsole::Error);
}

void register_front_end_message_families() {
    PaQor::RegisterMessages();
}
