#include "parser/PaMessageBridge.h"

#include "console/MsConsole.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/fe_init.h"
#include "parser/qor_specific/PaQorViews.h"

namespace {

// The message being built by a front-end issuing routine, not yet sent.
MsMessage* open_message = nullptr;

// Stream of the line being written by write_front_end_message_line.
std::ostream* line_stream = nullptr;

void put_line_char(char c) { line_stream->put(c); }

} // namespace

MsTextRef* MsTextRefAddRef(MsTextRef* ref) {
    ++ref->count;
    return ref;
}

void MsTextRefRelease(MsTextRef* ref) {
    if (--ref->count == 0) {
        free_message_segments(ref->segments);
        delete ref;
    }
}

MsMessageId map_diag_number_to_message_id(uint32_t number) {
    if (number >= 0x10000)
        return MsMessageId::FromInt(number);
    if (number < 1344)
        return MsMessageId('P', 'z', static_cast<uint16_t>(number));
    if (number < 1434)
        return MsMessageId('P', 'a', static_cast<uint16_t>(number - 1343));
    return MsMessageId('P', 'm', static_cast<uint16_t>(number - 1433));
}

const char* front_end_message_text(uint32_t number) {
    return MsConsole::Instance().MessageText(map_diag_number_to_message_id(number));
}

void vyr_diag_message(uint32_t number, a_source_position* position, int severity,
                      a_boolean primary, a_boolean open, int indentation, a_type* type1,
                      a_type* type2, a_symbol* symbol1, a_symbol* symbol2, const char* string1,
                      const char* string2, a_source_position* position1,
                      uintptr_t context_entry, const char* reason) {
    MsConsole& console = MsConsole::Instance();
    MsMessageId id = map_diag_number_to_message_id(number);
    DiSourceRange range = ToDiSourceRange(position, position);
    if (primary && (severity == 8 || severity < 2 || severity > 8)) {
        if (severity == 8)
            console.ReportInternalErrorAt("Front end", string1 ? string1 : "", range);
        else
            console.ReportInternalErrorAt("vyr_diag_message", "Unexpected severity", range);
        return;
    }
    MsFillIns fillIns(pa_type_for_il_type(type1), pa_type_for_il_type(type2),
                      pa_symbol_for_il_symbol(symbol1), pa_symbol_for_il_symbol(symbol2), string1,
                      string2, ToDiSourcePosition(position1), context_entry, severity == 7);
    if (reason)
        fillIns.reason = new std::string(reason);
    if (primary) {
        MsConsole::Level level = MsConsole::Remark;
        switch (severity) {
        case 2: level = MsConsole::Remark; break;
        case 3: level = MsConsole::Warning; break;
        case 4: level = MsConsole::SoftError; break;
        case 5: level = MsConsole::Error; break;
        default: level = MsConsole::Fatal; break; // 6 catastrophe, 7 command-line error
        }
        open_message = console.CreateMessage(level, id, range, fillIns);
    } else if (open_message && open) {
        console.AddSubMessage(*open_message, id, range, fillIns, static_cast<int16_t>(indentation));
    }
    if (open_message && !open) {
        MsMessage* message = open_message;
        open_message = nullptr;
        console.Report(message);
    }
}

MsTextRef* build_front_end_message_text(const char* text, const DiSourceRange& range,
                                        const MsFillIns& fillIns) {
    a_source_position position = ToFrontEndPosition(range.Start());
    // A position fill-in in a line hidden from the numbering (the internal
    // pre-include text) arrives as no position; it is then described as
    // nothing rather than reported as missing.
    a_source_position position1 = ToFrontEndPosition(fillIns.position);
    const char* s1 = fillIns.string1 ? fillIns.string1->c_str() : nullptr;
    const char* s2 = fillIns.string2 ? fillIns.string2->c_str() : nullptr;
    const char* format = text ? text : "";
    if (fillIns.verbatim) {
        // The text is printed as it is, followed by the string.
        s2 = s1;
        s1 = format;
        format = s2 ? "%s1%s2" : "%s1";
    }
    message_segment* segments = diag_message(
        format, &position, il_type_of_pa_type(fillIns.type1), il_type_of_pa_type(fillIns.type2),
        il_symbol_of_pa_symbol(fillIns.symbol1), il_symbol_of_pa_symbol(fillIns.symbol2), s1, s2,
        &position1, fillIns.contextEntry);
    if (fillIns.reason)
        append_message_text(segments, (": " + *fillIns.reason).c_str());
    return new MsTextRef{segments, 1};
}

void write_front_end_message_line(const MsSubMessage& line, uint16_t& column, uint16_t width,
                                  bool keepTags, std::ostream& os) {
    std::ostream* saved = line_stream;
    line_stream = &os;
    int col = column;
    write_message_indented(line.Text()->segments, col, width, line.Indentation(), put_line_char,
                           keepTags ? TRUE : FALSE);
    column = static_cast<uint16_t>(col);
    line_stream = saved;
}

void count_front_end_error() { ++front_end_error_count; }

void vyr_pragma_message(const char* text) {
    MsConsole::Instance().WriteUserMessage(text ? text : "");
}
