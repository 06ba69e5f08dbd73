#pragma once

// The back end's message family "Be".

#include "console/MsConsole.h"

#include <cstdint>
#include <string>

class PaSymbol;

// Registers the family with the console, once per process: the back end and
// its data generator both ask, whichever is made first registers it.
void RegisterBeMessages();

// The identifier of message n of the family.
MsMessageId BeMessage(uint16_t number);

// Reports message n at the level, at the position, with a text or a symbol
// as its fill-in.
void ReportBeMessage(MsConsole::Level level, uint16_t number, const DiSourceRange& where,
                     const std::string& text = std::string(), PaSymbol* symbol = nullptr);
