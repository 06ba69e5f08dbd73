#pragma once

// The bridge between the front end's numbered diagnostics and the console.

#include "console/MsMessage.h"
#include "console/MsMessageId.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_common.h"

#include <cstdint>
#include <ostream>

// The expanded text of one message line, shared by copies of a message.
struct MsTextRef {
    message_segment* segments;
    int count;
};

MsTextRef* MsTextRefAddRef(MsTextRef* ref);
void MsTextRefRelease(MsTextRef* ref);

// Front-end number to message identifier: numbers below 1344 are Pz, 1344 to
// 1433 Pa, from 1434 Pm; 0x10000 and above already are packed identifiers.
MsMessageId map_diag_number_to_message_id(uint32_t number);

const char* front_end_message_text(uint32_t number);

// Reports a front-end diagnostic. primary starts a message, open keeps it open
// for further lines; a call with primary and open both false sends it. A
// reason (why a file could not be used) follows the line's text.
void vyr_diag_message(uint32_t number, a_source_position* position, int severity,
                      a_boolean primary, a_boolean open, int indentation, a_type* type1,
                      a_type* type2, a_symbol* symbol1, a_symbol* symbol2, const char* string1,
                      const char* string2, a_source_position* position1, uintptr_t context_entry,
                      const char* reason = nullptr);

MsTextRef* build_front_end_message_text(const char* text, const DiSourceRange& range,
                                        const MsFillIns& fillIns);

void write_front_end_message_line(const MsSubMessage& line, uint16_t& column, uint16_t width,
                                  bool keepTags, std::ostream& os);

void count_front_end_error();

void vyr_pragma_message(const char* text);
