#include "parser/qor/host_envir.h"

#include "util/GeTracer.h"

#include <sys/stat.h>

unsigned source_files_opened = 0;
unsigned source_file_open_failures = 0;

FILE* OpenSourceFile(const char* name) {
    GeTracerScope* scope = NewTracerScope("open_source_file", 1);
    FILE* file = nullptr;
    if (name && *name) {
        file = std::fopen(name, "rb");
        if (file) {
            struct stat st;
            if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
                std::fclose(file);
                file = nullptr;
            }
        }
    }
    if (file)
        ++source_files_opened;
    else
        ++source_file_open_failures;
    DeleteTracerScope(scope);
    return file;
}

a_boolean is_existing_regular_file(const char* path, time_t* modification_time) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return FALSE;
    if (modification_time)
        *modification_time = st.st_mtime;
    return TRUE;
}

const char* primary_source_file_name = nullptr;
