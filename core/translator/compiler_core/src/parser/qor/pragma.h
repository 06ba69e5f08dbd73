#pragma once

// Pragmas. Only what the source reader calls exists so far; the pragma
// machinery comes with the preprocessor.

// A "#pragma language = save" still open when a file is entered or left gives
// Pa074, and is forgotten.
void warn_open_language_save();
