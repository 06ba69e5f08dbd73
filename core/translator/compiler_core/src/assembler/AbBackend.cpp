/*
 * Forwards the assembler's message setup and reserved-word test to free functions.
 */
#include "assembler/AbBackend.h"

#include "assembler/AbReservedWords.h"
#include "assembler/AsMessages.h"

void AbBackend::RegisterMessages() { AbRegisterMessages(); }

bool AbBackend::IsReservedWord(const std::string& word) { return AbIsReservedWord(word.c_str()); }
