#pragma once

// Internal consistency check. When cond is false the printf-style message is
// reported as an internal error (category "CoreUtil/General"); a message longer
// than 2000 characters cannot be reported and ends the process with exit code 3.
void GeCheck(bool cond, const char* format, ...) __attribute__((format(printf, 2, 3)));
