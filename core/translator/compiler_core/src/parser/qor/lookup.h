#pragma once

// Name lookup. Only the initialisation the front end's start-up calls exists
// so far.

void lookup_one_time_init();
