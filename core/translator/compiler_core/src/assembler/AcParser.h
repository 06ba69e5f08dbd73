#pragma once

#include "assembler/AcSourcePos.h"
#include "assembler/ApAction.h"

#include <memory>
#include <string>

class OgAsmSource;

// Parses the attached input; 0 when it was accepted, 1 when the parse was
// given up.
int AcParse();

// The range of the production whose action runs; items made without a range
// take it.
DiSourceRange AcParserCurrentRange();

// Parses the record's text at the position: wraps it as one blank, the text
// and a newline, and runs the parser with the phase word at 2.
void AcParseSourceText(OgAsmSource& source, const DiSourcePosition& position);

// Makes the input of a text: the compiler's texts give every character the
// text's position; the test driver numbers the lines of its files.
class AcInputBuffer;
using AcTextInputMaker = std::unique_ptr<AcInputBuffer> (*)(const std::string& text,
                                                            const DiSourcePosition& position);
// Null restores the compiler's own.
void AcSetTextInputMaker(AcTextInputMaker maker);

// Called with the name of each Create function the grammar calls and the lists
// it hands over (null when none is set).
using AcCreateTrace = void (*)(const char* name, const ApAction* const* lists, int count);
void AcSetCreateTrace(AcCreateTrace trace);
