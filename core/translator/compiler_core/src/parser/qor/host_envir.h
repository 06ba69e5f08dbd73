#pragma once

#include <cstdio>

// Source files opened, and failed attempts, for the PA_SOURCE_FILE_COUNT report.
extern unsigned source_files_opened;
extern unsigned source_file_open_failures;

// Opens a source file for reading (binary). Fails for an empty name, a file
// that cannot be opened, and a name that is not a regular file.
FILE* OpenSourceFile(const char* name);

#include "parser/qor/fe_common.h"

#include <ctime>

// TRUE when path names an existing regular file; its modification time is
// then stored in *modification_time (when given).
a_boolean is_existing_regular_file(const char* path, time_t* modification_time);

// Name of the primary source file as given on the command line (null until
// the compile step sets it).
extern const char* primary_source_file_name;
