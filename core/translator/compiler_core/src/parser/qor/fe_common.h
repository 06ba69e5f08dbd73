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

// A stretch of source: where it starts and where it ends.
struct a_source_range {
    a_source_position start;
    a_source_position end;
};

// The position that stands for "no position" (sequence 0).
inline constexpr a_source_position null_source_position = {0, 0};
inline constexpr a_source_range null_source_range = {{0, 0}, {0, 0}};
