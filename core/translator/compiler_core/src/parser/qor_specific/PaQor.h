#pragma once

// The bridge's dealings with the front end as a whole.
class PaQor {
public:
    // Registers the front end's message families with the console: "Pz" (the
    // front end's own diagnostics), "Pa" (the maker's front-end diagnostics)
    // and "Pm" (the MISRA C rules), and their fixed default levels.
    static void RegisterMessages();
};

// The same registration, for the procedural code.
void register_front_end_message_families();
