#pragma once

// Errors of the whole compilation, counted by the console for every error and
// fatal message it sends, whichever subsystem reported it.
extern int front_end_error_count;
