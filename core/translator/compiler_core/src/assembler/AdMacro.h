#pragma once
// Text macros and repeat blocks. MACRO collects the lines of a body up to
// ENDM; a call splits its argument text, substitutes the arguments into a
// copy of the body and feeds the copy back into the input as an expansion,
// which the body's own ENDM line ends. REPT, REPTC and REPTI collect a body up
// to ENDR and feed all its copies back at once, followed by a closing ENDR
// line. Expansions nest through one stack of kinds (1 macro, 0 repeat block).

#include "assembler/AdDirective.h"
#include "assembler/ApAction.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class AcInputManager;

// Ends the parsing of the current text (a body without its end line).
class ScanFailure : public std::runtime_error {
public:
    ScanFailure() : std::runtime_error("Scan failed") {}
};

// Lines with the source range each one came from.
using AdMacroLines = std::vector<std::pair<std::string, DiSourceRange>>;

// A macro, or the body of a REPTC or REPTI block with its one formal.
struct AdMacroDefinition {
    std::string name;
    std::vector<std::string> formals;
    // The collected lines, the end line included.
    AdMacroLines body;
    // The body with each formal replaced by its argument reference.
    AdMacroLines preparedBody;
};

// The MACRO line; it carries the range of the definition's last line.
class AdMacro : public AcAsmListItem {
public:
    AdMacro();

    // MACRO: label (the name, or empty), dir, the formals or '%' and a name.
    static ApAction Create(ApAction label, ApAction dir, ApAction args);

    // Cuts an argument text into actual arguments: a macro-quoted argument
    // without its quotes, a quoted string with its quotes, or the text up to
    // a comma or semicolon, each trimmed. A semicolon ends the arguments.
    // Misplaced text after a quoted argument is reported just after the range.
    static void GetActualArguments(const std::string& text, std::vector<std::string>& out,
                                   const DiSourceRange& range);
    // Reads raw lines into out up to the line with the terminator word (which
    // is kept); in repeat mode nested REPT, REPTC and REPTI lines need their
    // own terminator first. The end line's range goes to endRange. A missing
    // end is reported at the directive and throws ScanFailure.
    static void CollectBody(AcInputManager& input, AdMacroLines& out, bool repeatMode,
                            const char* terminator, const DiSourceRange& directive,
                            DiSourceRange& endRange);
    // Replaces each formal name standing as a word of its own (an underscore
    // joins neither side) by its argument reference: a backslash with '1' to
    // '9', then 'a' to 'z' for the formals 10 to 35.
    static void PrepareBody(AdMacroDefinition& definition);
    // Replaces the argument references of the prepared body by the actual
    // arguments (missing ones by nothing): '1' to '9' after a backslash, and
    // the letters of the definition's formals from the tenth on. Two
    // backslashes stay as they are; any other backslash pair is reported as
    // an invalid operator.
    static void Substitute(const AdMacroDefinition& definition,
                           const std::vector<std::string>& actuals, AdMacroLines& out);

    // The reading of the current expansion was stopped by EXITM: conditional
    // directives met while its rest is skipped keep skipping.
    static bool ExitFlag();
    // Forgets every definition and expansion (between assembler texts).
    static void Reset();

    const DiSourceRange& EndRange() const { return endRange_; }

private:
    DiSourceRange endRange_;
};

// The end of a macro's expansion: its body's own ENDM line.
class AdEndm : public AcAsmListItem {
public:
    AdEndm();
    static ApAction Create(ApAction dir);
};

// Base of the macro and repeat directives.
class AdMacroDirective : public AdDirective {};

class AdMacroCall : public AdMacroDirective {
public:
    // dir: the call (the name's range); args: the argument text or null.
    static ApAction Create(ApAction dir, const std::string* args, const DiSourceRange& argsRange);

private:
    // The value of "_args".
    std::unique_ptr<AeExpression> count_;
};

class AdLocal : public AdMacroDirective {
public:
    static ApAction Create(ApAction dir, ApAction symbols);
};

class AdExitm : public AdMacroDirective {
public:
    static ApAction Create(ApAction dir);
};

// A line the listing shows in place of the line read.
class AdListFakeLine : public AdMacroDirective {
public:
    static ApAction Create(ApAction text);
};

// A repeat block: the range of its ENDR line.
class AdRepeat : public AdMacroDirective {
public:
    void GenerateListLine(AcListFlags& state) override;
    void UpdateListState(AcListFlags& state) override;
    const DiSourceRange& EndRange() const { return endRange_; }

protected:
    // Feeds the copies into the input with the closing ENDR line, as a
    // repeat expansion called at the range.
    void Expand(const AdMacroLines& copies, const DiSourceRange& range);

    DiSourceRange endRange_;
};

// REPT count.
class AdRept : public AdRepeat {
public:
    static ApAction Create(ApAction dir, ApAction count);
};

// REPTC formal, string and REPTI formal, arguments: the operands are the rest
// of the directive's line, read raw.
class AdReptci : public AdRepeat {
public:
    static ApAction Create(ApAction dir);
};

class AdEndr : public AdMacroDirective {
public:
    static ApAction Create(ApAction dir);
    void UpdateListState(AcListFlags& state) override;
};
