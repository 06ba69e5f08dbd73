#pragma once

// The bridge's dealings with the front end as a whole: its message families,
// the dialect presets, the target's built-in pre-include text, the memory of
// temporaries and the target control the hooks ask.

#include <cstdint>
#include <map>
#include <string>

class PaTargetControl;
class PaType;
class PaFunctionSymbol;
class PaPointerType;
struct a_routine;
struct a_symbol;
struct a_pending_pragma;
struct a_location_record;
struct decl_specifier_info;

// The segments declared with "#pragma segment": their pointed-to type and
// alignment by name.
class PaSegmentTable {
public:
    struct Segment {
        PaType* type = nullptr;
        uint64_t alignment = 1;
    };
    // Null when the name was not declared.
    const Segment* Find(const std::string& name) const;
    // Creates the entry or overwrites both values of an existing one.
    void Set(const std::string& name, PaType* type, uint64_t alignment);
    void Clear() { segments_.clear(); }
    // Every declared segment, by name.
    const std::map<std::string, Segment>& Segments() const { return segments_; }

private:
    std::map<std::string, Segment> segments_;
};

class PaQor {
public:
    enum Dialect { C = 0, EmbeddedCplusplus = 1, ExtendedEmbeddedCplusplus = 2, Cplusplus = 3 };

    // Registers the front end's message families with the console: "Pz" (the
    // front end's own diagnostics), "Pa" (the maker's front-end diagnostics)
    // and "Pm" (the MISRA C rules), and their fixed default levels.
    static void RegisterMessages();

    // The front end's dialect switches for a language: 0 C, 1 Embedded C++,
    // 2 Extended Embedded C++, 3 C++.
    static void SetDialect(int language);
    // String literals are arrays of const char (or not), whatever the
    // dialect presets say.
    static void SetConstStringLiterals(bool value);

    // The target's built-in pre-include text.
    static void InitPreIncludeFile(const char* text);
    static void RewindPreInclude();
    // The next character of the text; -1 at its end, after the end callback.
    static int NextPreIncludeChar();
    // Null installs the switch back to C for a C source behind a pre-include
    // compiled as Embedded C++.
    static void SetPreIncludeEndCallback(void (*callback)());
    static void EndOfPreInclude();
    static bool HasPreInclude();
    // Forgets the text (no pre-include).
    static void ClearPreInclude();

    // The memory of a routine's temporaries, computed on the first call.
    static unsigned MemoryForTemps(PaFunctionSymbol* routine);
    // The pointer type to the type; a type without memory attribute first
    // goes into the memory for temporaries of the routine.
    static PaPointerType* PointerToTemporary(PaType* type, a_routine* routine);
    static PaPointerType* PointerToTemporaryHere(PaType* type);

    // The symbol a pragma names after "=": a function, or a variable with
    // static storage; null (after Pa051) for anything else.
    static a_symbol* PragmaSymbolArgument(a_pending_pragma* pragma);
    // The pending "#pragma location" of a declaration merged into the
    // declaration's own location; false when there is none.
    static bool TakeLocationPragma(a_location_record* record);
    // The pending "#pragma data_alignment": true with a power of two not
    // below the minimum (Pa061 for any other value).
    static bool TakeDataAlignmentPragma(uint64_t* value, uint64_t minimum);
    // The symbols the pending "#pragma required" name, put on the
    // declaration's list.
    static void TakeRequiredPragmas(decl_specifier_info* info);

    static PaSegmentTable& SegmentTable();
    static void EnableFixedPoint();
    static bool FixedPointEnabled();
    static void SetBuildingRuntime(bool value);
    static bool BuildingRuntime();
    static void SetDiscardUnusedPublics(bool value);
    static bool DiscardUnusedPublics();
    [[noreturn]] static void ThrowOutOfMemory();

    // The process-wide target control (set by the target description).
    static void SetTargetControl(PaTargetControl* control);
    static PaTargetControl& TargetControl();
    static bool HasTargetControl();
};

// The names of data object attribute n + 2 and function object attribute
// n + 3; null when there is none.
const char* PaDataAttributeName(unsigned n);
const char* PaFunctionAttributeName(unsigned n);

// The same registration, for the procedural code.
void register_front_end_message_families();
