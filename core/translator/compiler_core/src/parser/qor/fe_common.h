#pragma once

// Basic types shared by every file of the front end.

#include <cstddef>
#include <cstdint>

typedef int a_boolean;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// A place in the source: a sequence number (0: no position) and a column.
struct a_source_position {
    uint32_t seq;
    uint16_t column;
};
