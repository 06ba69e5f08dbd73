#pragma once

#include <cstdio>

// Source files opened, and failed attempts, for the PA_SOURCE_FILE_COUNT report.
extern unsigned source_files_opened;
extern unsigned source_file_open_failures;

// Opens a source file for reading (binary). Fails for an empty name, a file
// that cannot be opened, and a name that is not a regular file.
FILE* OpenSourceFile(const char* name);
