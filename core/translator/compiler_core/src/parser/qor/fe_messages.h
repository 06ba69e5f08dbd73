#pragma once

// The front end's message table: the text of every front-end message, indexed
// by its front-end number. Entry 0 is the text of the number that internal
// errors carry; numbers that are not used, and the last entry, are null.
//
// Front-end numbers 1 to 1343 are the messages Pz001 to Pz1343, 1344 to 1433
// are Pa001 to Pa090 and 1434 to 1545 are Pm001 to Pm112. Registered with the
// console as "Pz" from entry 0 (count 1343), "Pa" from entry 1343 (count 90)
// and "Pm" from entry 1433 (count 113), texts[n] of each family is its
// message n; the 113th Pm number reaches the null entry 1546.

inline constexpr int fe_message_table_size = 1547;

extern const char* const fe_message_texts[fe_message_table_size];

// The front-end numbers of the maker's (Pa) and the MISRA C (Pm) messages.
inline constexpr int pa_message(int n) {
    return 1343 + n;
}
inline constexpr int pm_message(int n) {
    return 1433 + n;
}
