// The assembler scanner: a longest-match scanner over the rules of the
// assembler's lexical syntax, with its input buffers and source positions.
#include "assembler/AcScan.h"

#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcInputSymbol.h"
#include "assembler/AcParserImpl.h"
#include "assembler/AcState.h"
#include "assembler/AcTokens.h"
#include "assembler/AeExpression.h"
#include "assembler/AeValue64.h"
#include "assembler/AsMessages.h"
#include "console/MsConsole.h"
#include "optimizer/SsValue.h"
#include "util/GeCheck.h"
#include "util/GeOutputFiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using namespace AcTok;

// The built-in buffer drops its matched characters only after more than this many have piled up,
// so PeekRefill does not move the rest down for each character it reads. It is a threshold and no
// limit: a lexeme may be longer.
constexpr size_t kScanBufferSize = 16384;

// Ends the process with exit code 2. std::_Exit runs no destructors or exit handlers, so the
// message is flushed and the temporary files are removed here first.
[[noreturn]] void ScannerFatal(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    GeOutputFiles::RemoveTemporaries();
    std::_Exit(2);
}

// One input: the characters still to be matched, each with its position.
struct Buffer {
    // chars and positions run in parallel, one position for each byte, so whatever adds to or
    // erases from one must do the same to the other. next is the first byte not yet taken, and the
    // rules count their offsets from it.
    std::string chars;
    std::vector<DiSourcePosition> positions;
    size_t next = 0;
    // Kept for each buffer: a pushed text begins at a line start of its own, and when it runs out
    // the buffer below goes on with the flag it had.
    bool atLineStart = true;
    // True for the bottom buffer, which reads from the input and can grow while it is being
    // matched.
    bool builtin = false;
};

// Rules in the order in which they win ties; the comment names the pattern.
enum Rule {
    // The longest match wins, and this order decides only between equal lengths. ADD in the
    // operation field matches R_OPERATION_WORD and R_NAME with length 3 and becomes the mnemonic,
    // while ADDX matches only R_NAME. kRules has its rows in the same order, so a rule must be
    // added or moved in both places.
    R_SKIP_KEYWORD,  // \.?(ELSEIF|ELSE|ENDIF|IF)
    R_SKIP_ENDM,     // \.?ENDM[^A-Z0-9]
    R_SKIP_ENDMAC,   // \.?ENDMAC
    R_SKIP_BLANKS,   // b+
    R_SKIP_NEWLINE,  // \n
    R_SKIP_COMMENT,  // ; or //
    R_SKIP_ANY,      // .
    R_SQ_OPEN,       // '
    R_DQ_OPEN,       // "
    R_SQ_TWO,        // ''
    R_SQ_CLOSE,      // '
    R_SQ_CHAR,       // [^\n'\\]
    R_DQ_CLOSE,      // "
    R_DQ_CHAR,       // [^\n"\\]
    R_ESC_OCTAL,     // \\[0-7]{1,3}
    R_ESC_HEX,       // \\X[0-9A-F]+
    R_ESC_LETTER,    // \\N \\T \\V \\B \\R \\F \\A
    R_ESC_SELF,      // \\\\ \\' \\"
    R_ESC_OTHER,     // \\.
    R_QUOTE_NEWLINE, // \n
    R_COMMENT_CHAR,  // .
    R_LINE_COMMENT_LAST, // . / \n
    R_BLOCK_NEWLINE, // \n
    R_BLOCK_END,     // */
    R_LABEL,         // b* id : b*
    R_QLABEL,        // b* qid : b*
    R_OPERATION_WORD, // mnemonics and directives
    R_JUMPC,         // (S|L)?JUMP b* c / b* ,
    R_CFI_MACRO,     // CFI b*, MACRO b*
    R_NAME,          // %?id
    R_QNAME,         // qid
    R_CFI_WORD,
    R_OPERAND_WORD,  // conditions, registers, size keywords
    R_OPERAND_FORM,  // A[AP], LC[0], @DP[0]++, B: ...
    R_PFX,           // PFX[n]
    R_AREG,          // A[n]
    R_MREG,          // Mk[n]
    R_ACCB,          // ACC.n
    R_RADIX_NUMBER,  // H'..' O'..' D'..' B'..'
    R_OPERATOR_WORD,
    R_HEX_H,         // [0-9][0-9A-F]*H
    R_OCT_Q,         // [0-7]+Q
    R_BIN_B,         // [01]+B
    R_DEC_D,         // [0-9]+D
    R_HEX_0X,        // 0X[0-9A-F]+
    R_OCT_0,         // 0[0-9]+
    R_DEC,           // [0-9]+
    R_QUESTION_SPACE, // "? "
    R_TWO_CHAR_OP,   // << >> <= >= == != <> && ||
    R_ID,
    R_QID,
    R_MACRO_NAME,    // id
    R_MACRO_ARGS,    // [^\n]*
    R_FLOAT,
    R_LINESTART_BLANKS, // b+
    R_OPERATION_BLANKS, // b+
    R_HASH_LINE,     // b*#b*(LINE|PRAGMA)[^\n]*
    R_NEWLINE,       // \n or \r\n
    R_BLANKS,        // b+
    R_INDENT_LINE_COMMENT,  // b+// or b+;
    R_INDENT_BLOCK_COMMENT, // b+/*
    R_LINE_COMMENT,  // // or ;
    R_BLOCK_COMMENT, // /*
    R_INDENT_SEMI_NEWLINE,  // b+; \n
    R_INDENT_EMPTY_SLASHES, // b+// / \n
    R_SEMI_NEWLINE,  // ; \n
    R_EMPTY_SLASHES, // // / \n
    R_ANY_CHAR,      // .
    R_COUNT
};

constexpr unsigned Bit(int state) { return 1u << state; }
// The states numbered 0 to 11 without those inside quotes and comments, where newlines, blanks and
// comment starts have rules of their own.
constexpr unsigned kCommonStates = 0xFFFu & ~(Bit(AcScan::SingleQuoted) | Bit(AcScan::DoubleQuoted) |
                                              Bit(AcScan::BlockComment) | Bit(AcScan::LineComment));
constexpr unsigned kQuoted = Bit(AcScan::SingleQuoted) | Bit(AcScan::DoubleQuoted);
constexpr unsigned kOperandStates = Bit(AcScan::Operands) | Bit(AcScan::FloatOperands);
constexpr unsigned kOpenQuoteStates = Bit(AcScan::Operation) | Bit(AcScan::Operands) |
                                      Bit(AcScan::FloatOperands) | Bit(AcScan::CfiOperands);

struct RuleInfo {
    // states tells in which start states the rule is tried. With lineStart set, the current buffer
    // must also stand at the start of a line.
    unsigned states;
    bool lineStart;
};

const RuleInfo kRules[R_COUNT] = {
    {Bit(AcScan::SkipBlock), false},
    {Bit(AcScan::SkipBlock), false},
    {Bit(AcScan::SkipBlock), false},
    {Bit(AcScan::SkipBlock), false},
    {Bit(AcScan::SkipBlock), false},
    {Bit(AcScan::SkipBlock), false},
    {Bit(AcScan::SkipBlock), false},
    {kOpenQuoteStates, false},
    {kOpenQuoteStates, false},
    {Bit(AcScan::SingleQuoted), false},
    {Bit(AcScan::SingleQuoted), false},
    {Bit(AcScan::SingleQuoted), false},
    {Bit(AcScan::DoubleQuoted), false},
    {Bit(AcScan::DoubleQuoted), false},
    {kQuoted, false},
    {kQuoted, false},
    {kQuoted, false},
    {kQuoted, false},
    {kQuoted, false},
    {kQuoted, false},
    {Bit(AcScan::BlockComment) | Bit(AcScan::LineComment), false},
    {Bit(AcScan::LineComment), false},
    {Bit(AcScan::BlockComment), false},
    {Bit(AcScan::BlockComment), false},
    {Bit(AcScan::LineStart), true},
    {Bit(AcScan::LineStart), true},
    {Bit(AcScan::LineStart) | Bit(AcScan::Operation), false},
    {Bit(AcScan::LineStart) | Bit(AcScan::Operation), false},
    {Bit(AcScan::LineStart) | Bit(AcScan::Operation), false},
    {Bit(AcScan::LineStart) | Bit(AcScan::Operation), false},
    {Bit(AcScan::LineStart) | Bit(AcScan::Operation), false},
    {Bit(AcScan::CfiOperands), false},
    {kOperandStates, false},
    {kOperandStates, false},
    {kOperandStates, false},
    {kOperandStates, false},
    {kOperandStates, false},
    {kOperandStates, false},
    {kOperandStates, false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {kOperandStates | Bit(AcScan::CfiOperands), false},
    {Bit(AcScan::MacroName), false},
    {Bit(AcScan::MacroArguments), false},
    {Bit(AcScan::FloatOperands), false},
    {Bit(AcScan::LineStart), false},
    {Bit(AcScan::Operation), false},
    {kCommonStates, true},
    {kCommonStates, false},
    {kCommonStates, false},
    {kCommonStates, true},
    {kCommonStates, true},
    {kCommonStates, false},
    {kCommonStates, false},
    {kCommonStates, true},
    {kCommonStates, true},
    {kCommonStates, false},
    {kCommonStates, false},
    {kCommonStates, false},
};

// How a word of a keyword table is resolved.
enum WordClass { Mnemonic, Directive, Plain, CfiToOperands };

// Mnemonic and Directive words go through the first-column check, Plain gives its token at once,
// and CfiToOperands also moves the scanner to Operands. For directives a nextState of 0 or more
// replaces the state that ResolveDirective has set.
struct WordEntry {
    int token;
    WordClass cls;
    int nextState; // -1: none
};

using WordTable = std::unordered_map<std::string, WordEntry>;

// Built at first use and not changed afterwards: Match hands pointers to the entries on to
// NextToken. Several words may share a token, as DF and DF32 do.
const WordTable& OperationWords() {
    static const WordTable table = [] {
        WordTable t;
        const std::pair<const char*, int> mnemonics[] = {
            {"CPL", I_CPL},   {"NEG", I_NEG},   {"SLA", I_SLA},     {"SLA2", I_SLA2},
            {"SLA4", I_SLA4}, {"RL", I_RL},     {"RLC", I_RLC},     {"SRA", I_SRA},
            {"SRA2", I_SRA2}, {"SRA4", I_SRA4}, {"SR", I_SR},       {"RR", I_RR},
            {"RRC", I_RRC},   {"XCH", I_XCH},   {"XCHN", I_XCHN},   {"NOP", I_NOP},
            {"RET", I_RET},   {"RETI", I_RETI}, {"AND", I_AND},     {"OR", I_OR},
            {"XOR", I_XOR},   {"ADD", I_ADD},   {"ADDC", I_ADDC},   {"SUB", I_SUB},
            {"SUBB", I_SUBB}, {"PUSH", I_PUSH}, {"CMP", I_CMP},     {"POP", I_POP},
            {"MOVE", I_MOVE}, {"JUMP", I_JUMP}, {"SJUMP", I_SJUMP}, {"LJUMP", I_LJUMP},
            {"CALL", I_CALL}, {"SCALL", I_SCALL}, {"LCALL", I_LCALL}, {"DJNZ", I_DJNZ},
            {"SDJNZ", I_SDJNZ}, {"LDJNZ", I_LDJNZ}, {"POPI", I_POPI},
        };
        for (const auto& [word, token] : mnemonics)
            t[word] = WordEntry{token, Mnemonic, -1};
        // These go on in FloatOperands, which has the operand rules and also R_FLOAT. There a sign
        // directly before a number with a fraction or exponent belongs to the number.
        const std::pair<const char*, int> floats[] = {
            {"DF", DF32}, {"DF32", DF32}, {"DF64", DF64}, {"DQ15", DQ15}, {"DQ31", DQ31}};
        for (const auto& [word, token] : floats)
            t[word] = WordEntry{token, Directive, AcScan::FloatOperands};
        const std::pair<const char*, int> directives[] = {
            {"ALIGN", ALIGN},       {"ALIGNRAM", ALIGNRAM}, {"ARGFRAME", ARGFRAME},
            {"ASEG", ASEG},         {"ASEGN", ASEGN},       {"ASSIGN", ASSIGN},
            {"BLOCK", BLOCK},       {"CASEOFF", CASEOFF},   {"CASEON", CASEON},
            {"COL", COL},           {"COMMON", COMMON},     {"DC8", DC8},
            {"DC16", DC16},         {"DC24", DC24},         {"DC32", DC32},
            {"DC64", DC64},         {"DEFINE", DEFINE},     {"DS8", DS8},
            {"DS16", DS16},         {"DS24", DS24},         {"DS32", DS32},
            {"DS64", DS64},         {"ELSEIF", ELSEIF},     {"ELSE", ELSE},
            {"ENDIF", ENDIF},       {"ENDM", ENDM},         {"ENDMOD", ENDMOD},
            {"ENDR", ENDR},         {"END", END},           {"EQU", EQU},
            {"EVEN", EVEN},         {"EXITM", EXITM},       {"EXTERN", EXTERN},
            {"FUNCALL", FUNCALL},   {"FUNCTION", FUNCTION}, {"IF", IF},
            {"LIMIT", LIMIT},       {"LOCAL", LOCAL},       {"LOCFRAME", LOCFRAME},
            {"LSTCND", LSTCND},     {"LSTCOD", LSTCOD},     {"LSTEXP", LSTEXP},
            {"LSTMAC", LSTMAC},     {"LSTOUT", LSTOUT},     {"LSTPAG", LSTPAG},
            {"LSTREP", LSTREP},     {"LSTXRF", LSTXRF},     {"MODULE", MODULE},
            {"NAME", NAME},         {"ODD", ODD},           {"ORG", ORG},
            {"OVERLOAD", OVERLOAD}, {"PAGE", PAGE},         {"PAGSIZ", PAGSIZ},
            {"PUBLIC", PUBLIC},     {"PUBWEAK", PUBWEAK},   {"RADIX", RADIX},
            {"REPT", REPT},         {"REPTC", REPTC},       {"REPTI", REPTI},
            {"REQUIRE", REQUIRE},   {"RSEG", RSEG},         {"RTMODEL", RTMODEL},
            {"SET", SET},           {"STACK", STACK},       {"SYMBOL", SYMBOL},
            {"VAR", VAR},           {"LIBRARY", MODULE},    {"PROGRAM", NAME},
            {"__VYR_LIST_FAKE_LINE", T_DIR_LIST_FAKE_LINE},
            {"__??TEST_DC", TEST_DC}, {"__??TEST_BR", TEST_BR},
        };
        for (const auto& [word, token] : directives)
            t[word] = WordEntry{token, Directive, -1};
        return t;
    }();
    return table;
}

// Looked up only in CfiOperands, so words such as ADD, IF or BLOCK get other tokens there than in
// the operation field.
const WordTable& CfiWords() {
    static const WordTable table = [] {
        WordTable t;
        const std::pair<const char*, int> words[] = {
            {"STACKFRAME", T_CFI_STACKFRAME}, {"STATICOVERLAYFRAME", T_CFI_STATICOVERLAYFRAME},
            {"EXTENDS", T_CFI_EXTENDS},       {"USING", T_CFI_USING},
            {"BASEADDRESS", T_CFI_BASEADDRESS}, {"RESOURCE", T_CFI_RESOURCE},
            {"VIRTUALRESOURCE", T_CFI_VIRTUALRESOURCE}, {"RESOURCEPARTS", T_CFI_RESOURCEPARTS},
            {"FRAMECELL", T_CFI_FRAMECELL},   {"CODEALIGN", T_CFI_CODEALIGN},
            {"DATAALIGN", T_CFI_DATAALIGN},   {"RETURNADDRESS", T_CFI_RETURNADDRESS},
            {"INITIALROW", T_CFI_INITIALROW}, {"NOTUSED", T_CFI_NOTUSED},
            {"USED", T_CFI_USED},             {"UNDEFINED", T_CFI_UNDEFINED},
            {"SAMEVALUE", T_CFI_SAMEVALUE},   {"CONCAT", T_CFI_CONCAT},
            {"FRAME", T_CFI_FRAME},           {"NOFUNCTION", T_CFI_NOFUNCTION},
            {"INVALID", T_CFI_INVALID},       {"VALID", T_CFI_VALID},
            {"REMEMBERSTATE", T_CFI_REMEMBERSTATE}, {"RESTORESTATE", T_CFI_RESTORESTATE},
            {"LITERAL", T_CFI_LITERAL},       {"LOAD", T_CFI_LOAD},
            {"UMINUS", T_CFI_UMINUS},         {"COMPLEMENT", T_CFI_COMPLEMENT},
            {"ADD", T_CFI_ADD},               {"SUB", T_CFI_SUB},
            {"MUL", T_CFI_MUL},               {"DIV", T_CFI_DIV},
            {"LSHIFT", T_CFI_LSHIFT},         {"RSHIFTA", T_CFI_RSHIFTA},
            {"RSHIFTL", T_CFI_RSHIFTL},       {"IF", T_CFI_IF},
            {"UNTYPED", T_CFI_UNTYPED},       {"CODE", T_CFI_CODE},
            {"CONST", T_CFI_CONST},           {"DATA", T_CFI_DATA},
            {"NEARCODE", T_CFI_NEARCODE},     {"FARCODE", T_CFI_FARCODE},
            {"HUGECODE", T_CFI_HUGECODE},     {"NEARCONST", T_CFI_NEARCONST},
            {"FARCONST", T_CFI_FARCONST},     {"HUGECONST", T_CFI_HUGECONST},
            {"NEARDATA", T_CFI_NEARDATA},     {"FARDATA", T_CFI_FARDATA},
            {"HUGEDATA", T_CFI_HUGEDATA},     {"IDATA", T_CFI_IDATA},
            {"XDATA", T_CFI_XDATA},           {"REGISTER", T_CFI_REGISTER},
            {"BIT", T_CFI_BIT},               {"PICKER", T_CFI_PICKER},
            {"NAMES", T_CFI_STARTNAMES},      {"ENDNAMES", T_CFI_ENDNAMES},
            {"COMMON", T_CFI_STARTCOMMON},    {"ENDCOMMON", T_CFI_ENDCOMMON},
            {"BLOCK", T_CFI_STARTBLOCK},      {"ENDBLOCK", T_CFI_ENDBLOCK},
            {"NEQ", NE},
        };
        for (const auto& [word, token] : words)
            t[word] = WordEntry{token, Plain, -1};
        // After these two words the operand rules apply, which know registers and operand forms
        // but not the other CFI words.
        t["CONDITIONAL"] = WordEntry{T_CFI_CONDITIONAL, CfiToOperands, AcScan::Operands};
        t["FUNCTION"] = WordEntry{T_CFI_FUNCTION, CfiToOperands, AcScan::Operands};
        return t;
    }();
    return table;
}

// A word from this table cannot be a bare symbol name in an operand: it ties with R_ID in length,
// and its rule comes earlier. The same name in backquotes matches R_QID and comes out as T_IDENT.
const WordTable& OperandWords() {
    static const WordTable table = [] {
        WordTable t;
        const std::pair<const char*, int> words[] = {
            {"C", C},       {"NC", NC},     {"Z", Z},       {"NZ", NZ},     {"S", S},
            {"E", E},       {"AP", AP},     {"APC", APC},   {"PSF", PSF},   {"IC", IC},
            {"IMR", IMR},   {"SC", SC},     {"IIR", IIR},   {"CKCN", CKCN}, {"WDCN", WDCN},
            {"IP", IP},     {"SP", SP},     {"IV", IV},     {"OFFS", OFFS}, {"DPC", DPC},
            {"GR", GR},     {"GRL", GRL},   {"GRH", GRH},   {"GRS", GRS},   {"BP", BP},
            {"GRXL", GRXL}, {"NUL", NUL},   {"CP", CP},     {"ACC", Acc},
            {"UNSIZED", Unsized}, {"IMM", Imm}, {"NOPREFIX", NoPrefix},
        };
        for (const auto& [word, token] : words)
            t[word] = WordEntry{token, Plain, -1};
        return t;
    }();
    return table;
}

// Shared by ordinary and CFI operands. LOW is the operator since its rule wins the tie with R_ID,
// while LOWER is a longer name and stays an identifier.
const WordTable& OperatorWords() {
    static const WordTable table = [] {
        WordTable t;
        const std::pair<const char*, int> words[] = {
            {"MOD", MOD},       {"LT", LT},         {"HIGH", HIGH},     {"OR", OR},
            {"BYTE1", BYTE1},   {"BYTE2", BYTE2},   {"SHL", SHL},       {"BYTE3", BYTE3},
            {"BYTE4", BYTE4},   {"BINNOT", BINNOT}, {"GE", GE},         {"BINAND", BINAND},
            {"SHR", SHR},       {"PRM", PRM},       {"UGT", UGT},       {"SIZEOF", SIZEOF},
            {"NOT", NOT},       {"LE", LE},         {"LOW", LOW},       {"BINXOR", BINXOR},
            {"NE", NE},         {"AND", AND},       {"ULT", ULT},       {"HWRD", HWRD},
            {"EQ", EQ},         {"XOR", XOR},       {"LWRD", LWRD},     {"BINOR", BINOR},
            {"SFB", SFB},       {"GT", GT},         {"SFE", SFE},       {"LOC", LOC},
            {"DATE", DATE},
        };
        for (const auto& [word, token] : words)
            t[word] = WordEntry{token, Plain, -1};
        return t;
    }();
    return table;
}

struct Form {
    const char* text;
    int token;
};

// Compared character by character apart from letter case, so no blank may stand inside a form.
// Where one form begins another the longest is taken: @DP[0]++ wins over @DP[0].
const Form kOperandForms[] = {
    {"A[AP]", A_AP},          {"LC[0]", LC0},           {"LC[1]", LC1},
    {"DP[0]", DP0},           {"@DP[0]", DP0i},         {"@DP[0]++", DP0pi},
    {"@DP[0]--", DP0pd},      {"@++DP[0]", DP0prei},    {"@--DP[0]", DP0pred},
    {"DP[1]", DP1},           {"@DP[1]", DP1i},         {"@DP[1]++", DP1pi},
    {"@DP[1]--", DP1pd},      {"@++DP[1]", DP1prei},    {"@--DP[1]", DP1pred},
    {"@BP[OFFS]", BPi},       {"@BP[OFFS++]", BPpi},    {"@BP[OFFS--]", BPpd},
    {"@BP[++OFFS]", BPprei},  {"@BP[--OFFS]", BPpred},  {"BP[OFFS]", BPea},
    {"@++SP", SPpi},          {"@SP--", SPpd},          {"@SPI--", SPIpd},
    {"@CP", CPi},             {"@CP++", CPpi},          {"@CP--", CPpd},
    {"B:", Byte},             {"W:", Word},             {"ZB:", SmallByte},
    {"ZW:", SmallWord},
};

struct Scanner {
    std::vector<std::unique_ptr<Buffer>> buffers; // the last one is current
    AcInputBuffer* input = nullptr;
    bool inputEnded = false;
    bool started = false;
    int state = AcScan::LineStart;
    // The states that quotes and comments have interrupted. Push saves one and Pop brings it back
    // at the closing quote or the end of the comment.
    std::vector<int> stateStack;
    // The text of the literal or comment being read, gathered over many matches.
    std::string accumulator;
    // True when the comment counts as a statement: it began with blanks at the start of a line
    // and, for a block comment, no newline has come since. Such a comment is returned as COMMENT;
    // the others give no token.
    bool commentLine = false;
    // Zero means that the word stands in the first column, where the settings may turn a mnemonic
    // or a directive into a label.
    int leadingBlanks = 0;
    int firstLinePadding = 0; // blanks before the first line's text, not the writer's
    // Collects what Consume and ReadChar take, until EndLine moves it to previousLine.
    std::string currentLine;
    std::string previousLine;
    AcSourcePos tokenPosition;
    bool lookaheadIsEnd = false;
};

// At namespace scope: every character the scanner peeks at asks for it, and
// a function-local static would test its guard each time. Nothing scans
// before main.
Scanner gScanner;

inline Scanner& Sc() { return gScanner; }

// Needs at least one buffer. NextToken and PushText create the bottom one, and the functions that
// may run earlier test for an empty stack themselves.
Buffer& Current() { return *Sc().buffers.back(); }

// Refills a built-in buffer one character at a time until character i from
// its match position is there; -1 when the input ends first.
int PeekRefill(Buffer& b, size_t i) {
    Scanner& s = Sc();
    while (b.next + i >= b.chars.size()) {
        // A pushed text is never refilled, so a lexeme cannot run from an expansion into the text
        // below it.
        if (!b.builtin || s.inputEnded || !s.input)
            return -1;
        // The compiler's own text can hold lexemes of any length (a long C
        // identifier becomes a long label): the buffer grows with them.
        int c = s.input->GetChar();
        if (c < 0)
            return -1;
        DiSourcePosition position = s.input->GetPosition();
        if (b.next > kScanBufferSize) {
            // A running match holds offsets counted from next. Cutting off the front and setting
            // next to 0 together keeps them on the same characters.
            b.chars.erase(0, b.next);
            b.positions.erase(b.positions.begin(), b.positions.begin() + static_cast<long>(b.next));
            b.next = 0;
        }
        b.chars.push_back(static_cast<char>(c));
        b.positions.push_back(position);
    }
    // Bytes above 127 come back as 128 to 255, which leaves -1 free to mean the end.
    return static_cast<unsigned char>(b.chars[b.next + i]);
}

// Character i of the current buffer from its match position, refilling a
// built-in buffer; -1 past the end of the buffer.
inline int Peek(size_t i) {
    Buffer& b = Current();
    if (b.next + i < b.chars.size())
        return static_cast<unsigned char>(b.chars[b.next + i]);
    return PeekRefill(b, i);
}

// std::toupper of every byte, taken once: the character-type locale is set
// before anything is assembled.
const unsigned char* UpperTable() {
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = static_cast<unsigned char>(std::toupper(c));
        return t;
    }();
    return table.data();
}

// Lets the end mark -1 through, which would index before the start of the table.
int Upper(int c) { return c < 0 ? c : UpperTable()[c]; }

// The operand forms by the upper-case letter they start with, in table
// order; made at first use, like the table of upper-case letters.
const std::vector<const Form*>& FormsStartingWith(int upper) {
    static const auto table = [] {
        std::array<std::vector<const Form*>, 256> t;
        for (const Form& form : kOperandForms)
            t[UpperTable()[static_cast<unsigned char>(form.text[0])]].push_back(&form);
        return t;
    }();
    return table[static_cast<unsigned char>(upper)];
}

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
// A question mark counts as a letter in names, and a dollar sign is allowed only after the first
// character. The end is ruled out before the ctype calls, which are defined for byte values and
// EOF only.
bool IsIdStart(int c) { return c >= 0 && (std::isalpha(c) || c == '_' || c == '?'); }
bool IsIdChar(int c) { return c >= 0 && (std::isalnum(c) || c == '_' || c == '?' || c == '$'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return c >= 0 && std::isxdigit(c); }
bool IsOctDigit(int c) { return c >= '0' && c <= '7'; }

// Like the other helpers that take an offset, it only peeks: the result is the offset of the first
// character from i on that is no blank.
size_t Blanks(size_t i) {
    while (IsBlank(Peek(i)))
        ++i;
    return i;
}

size_t IdEnd(size_t i) {
    // When no name starts at i the result is i itself, so callers find out by comparing the two.
    if (!IsIdStart(Peek(i)))
        return i;
    ++i;
    while (IsIdChar(Peek(i)))
        ++i;
    return i;
}

// End of a quoted identifier starting at i, or i when there is none.
size_t QidEnd(size_t i) {
    if (Peek(i) != '`')
        return i;
    size_t j = i + 1;
    size_t count = 0;
    for (;;) {
        int c = Peek(j);
        // A backslash is accepted only before another backslash or a backquote. An empty name, a
        // stray backslash or a newline before the closing backquote makes the whole match fail.
        if (c == '\\' && (Peek(j + 1) == '\\' || Peek(j + 1) == '`')) {
            j += 2;
        } else if (c >= 0 && c != '\n' && c != '`' && c != '\\') {
            ++j;
        } else {
            break;
        }
        ++count;
    }
    if (count == 0 || Peek(j) != '`')
        return i;
    return j + 1;
}

// Matches a literal (letters in any case) at i; its length or 0.
size_t Literal(size_t i, const char* text) {
    // What follows the text is not looked at, so IF also matches at IFX; callers test the next
    // character or rely on a longer rule winning. The end of the input fails too, since -1 equals
    // no entry of the table.
    size_t n = 0;
    for (; text[n]; ++n) {
        if (Upper(Peek(i + n)) != UpperTable()[static_cast<unsigned char>(text[n])])
            return 0;
    }
    return n;
}

std::string Text(size_t from, size_t to) {
    // The offsets count from the match position. The characters must have been peeked at before,
    // as nothing is refilled here.
    Buffer& b = Current();
    return b.chars.substr(b.next + from, to - from);
}

std::string UpperWord(size_t from, size_t to) {
    std::string w = Text(from, to);
    for (char& c : w)
        c = static_cast<char>(UpperTable()[static_cast<unsigned char>(c)]);
    return w;
}

// The word at the scan position in upper case, made by the first rule of a
// token that looks a word up: every word rule of the token looks up the
// same. NextToken forgets it before it tries the rules of the next token.
struct StartWord {
    // Also set when no word starts at the position: end is then 0, and the other word rules of
    // this token fail at once.
    bool known = false;
    size_t end = 0;
    std::string key;
};
StartWord gStartWord;

// Length of the word at the start if it is in the table.
size_t TableWord(const WordTable& table, const WordEntry** word) {
    StartWord& start = gStartWord;
    if (!start.known) {
        start.end = IdEnd(0);
        if (start.end != 0) {
            const Buffer& b = Current();
            start.key.assign(b.chars, b.next, start.end);
            for (char& c : start.key)
                c = static_cast<char>(UpperTable()[static_cast<unsigned char>(c)]);
        }
        start.known = true;
    }
    if (start.end == 0)
        return 0;
    // The whole identifier is looked up and not a prefix of it, so ADD is not found in ADDX.
    auto it = table.find(start.key);
    if (it == table.end())
        return 0;
    *word = &it->second;
    return start.end;
}

// Decimal number 0 to max written without leading zeros, in brackets, at i:
// the position after ']' or 0.
size_t BracketIndex(size_t i, int max, int* value) {
    if (Peek(i) != '[')
        return 0;
    size_t j = i + 1;
    if (!IsDigit(Peek(j)))
        return 0;
    int v = 0;
    size_t digits = 0;
    // Three digits at most keep the sum small. A fourth digit then stands where ']' is expected,
    // and the match fails.
    while (IsDigit(Peek(j)) && digits < 3) {
        v = v * 10 + (Peek(j) - '0');
        ++j;
        ++digits;
    }
    // [0] and [7] are accepted, [07] is not.
    if (digits > 1 && Peek(i + 1) == '0')
        return 0;
    if (v > max || Peek(j) != ']')
        return 0;
    *value = v;
    return j + 1;
}

// The offset behind the run of characters that pred accepts, or i when there is none.
size_t Digits(size_t i, bool (*pred)(int)) {
    while (pred(Peek(i)))
        ++i;
    return i;
}

// The length of a number with a fraction, an exponent or both, an optional sign included. Plain
// digits give 0 and are left to the integer rules. For 1.5E-3 best is 3 after the fraction and 6
// with the exponent; 1. gives 2.
size_t FloatLength() {
    size_t best = 0;
    size_t i = 0;
    if (Peek(0) == '+' || Peek(0) == '-')
        i = 1;
    size_t intEnd = Digits(i, IsDigit);
    bool intDigits = intEnd > i;
    // The offset behind an exponent at j, or 0. An E without digits is not part of the number, so
    // 1.5E ends after the 5.
    auto exponent = [](size_t j) -> size_t {
        if (Upper(Peek(j)) != 'E')
            return 0;
        ++j;
        if (Peek(j) == '+' || Peek(j) == '-')
            ++j;
        size_t end = Digits(j, IsDigit);
        return end > j ? end : 0;
    };
    if (intDigits) {
        if (size_t e = exponent(intEnd))
            best = std::max(best, e);
    }
    if (Peek(intEnd) == '.') {
        size_t fracEnd = Digits(intEnd + 1, IsDigit);
        bool fracDigits = fracEnd > intEnd + 1;
        if (intDigits)
            best = std::max(best, intEnd + 1);
        if (fracDigits)
            best = std::max(best, fracEnd);
        if (intDigits || fracDigits) {
            if (size_t e = exponent(fracEnd))
                if (intDigits || fracDigits)
                    best = std::max(best, e);
        }
    }
    return best;
}

// Whether the rule can match at a character c (-1 at the end): a quick
// test that spares the full match of most rules at most characters. True
// where in doubt.
bool MayStart(int rule, int c) {
    auto upperIs = [c](char letter) {
        return Upper(c) == UpperTable()[static_cast<unsigned char>(letter)];
    };
    auto isDigit = [c] { return IsDigit(c); };
    // A case that returned false for a character its rule accepts would hide that rule altogether,
    // so a change to a rule's first character in Match must be made here too.
    switch (rule) {
    case R_SKIP_KEYWORD:
        return c == '.' || upperIs('E') || upperIs('I');
    case R_SKIP_ENDM:
    case R_SKIP_ENDMAC:
        return c == '.' || upperIs('E');
    case R_SKIP_BLANKS:
    case R_LINESTART_BLANKS:
    case R_OPERATION_BLANKS:
    case R_BLANKS:
        return IsBlank(c);
    case R_SKIP_NEWLINE:
    case R_BLOCK_NEWLINE:
    case R_QUOTE_NEWLINE:
        return c == '\n';
    case R_OPERATION_WORD:
    case R_CFI_WORD:
    case R_OPERAND_WORD:
    case R_OPERATOR_WORD:
    case R_ID:
    case R_MACRO_NAME:
        return IsIdStart(c);
    case R_NAME:
        return c == '%' || IsIdStart(c);
    case R_QNAME:
    case R_QID:
        return c == '`';
    case R_JUMPC:
        return upperIs('J') || upperIs('S') || upperIs('L');
    case R_CFI_MACRO:
        return upperIs('C') || upperIs('M');
    case R_PFX:
        return upperIs('P');
    case R_AREG:
    case R_ACCB:
        return upperIs('A');
    case R_MREG:
        return upperIs('M');
    case R_RADIX_NUMBER:
        return upperIs('H') || upperIs('O') || upperIs('D') || upperIs('B');
    case R_HEX_H:
    case R_DEC_D:
    case R_DEC:
        return isDigit();
    case R_OCT_Q:
        return IsOctDigit(c);
    case R_BIN_B:
        return c == '0' || c == '1';
    case R_HEX_0X:
    case R_OCT_0:
        return c == '0';
    case R_QUESTION_SPACE:
        return c == '?';
    case R_TWO_CHAR_OP:
        // strchr also finds the terminating NUL of the list, so a zero byte is excluded first.
        return c >= 0 && c != 0 && std::strchr("<>=!&|", c) != nullptr;
    case R_FLOAT:
        return c == '+' || c == '-' || c == '.' || isDigit();
    case R_LABEL:
        return IsBlank(c) || IsIdStart(c);
    case R_QLABEL:
        return IsBlank(c) || c == '`';
    case R_SQ_OPEN:
    case R_SQ_CLOSE:
    case R_SQ_TWO:
        return c == '\'';
    case R_DQ_OPEN:
    case R_DQ_CLOSE:
        return c == '"';
    case R_ESC_OCTAL:
    case R_ESC_HEX:
    case R_ESC_LETTER:
    case R_ESC_SELF:
    case R_ESC_OTHER:
        return c == '\\';
    case R_BLOCK_END:
        return c == '*';
    case R_HASH_LINE:
        return IsBlank(c) || c == '#';
    case R_NEWLINE:
        return c == '\n' || c == '\r';
    case R_INDENT_LINE_COMMENT:
    case R_INDENT_BLOCK_COMMENT:
    case R_INDENT_SEMI_NEWLINE:
    case R_INDENT_EMPTY_SLASHES:
        return IsBlank(c);
    case R_SKIP_COMMENT:
    case R_LINE_COMMENT:
        return c == ';' || c == '/';
    case R_BLOCK_COMMENT:
    case R_EMPTY_SLASHES:
        return c == '/';
    case R_SEMI_NEWLINE:
        return c == ';';
    default:
        // Rules without a case of their own are tried at every character of their states, which
        // costs time but loses no match.
        return true;
    }
}

// MayStart for every rule and character, -1 first; taken once, like the
// table of upper-case letters.
bool MayStartAt(int rule, int c) {
    static const auto table = [] {
        std::array<std::array<bool, 257>, R_COUNT> t{};
        for (int r = 0; r < R_COUNT; ++r)
            for (int ch = -1; ch < 256; ++ch)
                t[r][ch + 1] = MayStart(r, ch);
        return t;
    }();
    return table[rule][c + 1];
}

constexpr int kStateCount = AcScan::LineComment + 1;

// The rules that may match in a state, at the start of a line or after it,
// at a character (-1 at the end): those the state and the line start allow
// and MayStart does not rule out, as bits in rule order. Each entry is made
// the first time it is asked for, so that a unit that assembles little does
// not pay for the whole table.
struct CandidateRules {
    bool made = false;
    // Bit r stands for rule r, so going from the lowest set bit upward visits the rules in the
    // order that decides ties.
    uint64_t bits[2] = {0, 0};
};

const CandidateRules& CandidatesAt(int state, bool atLineStart, int c) {
    static_assert(R_COUNT <= 128, "two words of rule bits");
    static std::vector<CandidateRules> table(size_t(kStateCount) * 2 * 257);
    // The index runs over state, line start and character, with characters moved up by one to make
    // room for -1. State 1 at a line start with the letter A (65) gives (1 * 2 + 1) * 257 + 66 =
    // 837.
    CandidateRules& entry = table[(size_t(state) * 2 + (atLineStart ? 1 : 0)) * 257 + size_t(c + 1)];
    if (!entry.made) {
        for (int r = 0; r < R_COUNT; ++r) {
            const RuleInfo& info = kRules[r];
            if ((info.states & Bit(state)) && (!info.lineStart || atLineStart) && MayStart(r, c))
                entry.bits[r / 64] |= uint64_t(1) << (r % 64);
        }
        entry.made = true;
    }
    return entry;
}

// The match length of a rule at the current position, trailing context
// included; 0 when the rule does not match. extra receives a rule-specific
// detail (a token, a value, the length of the trailing context).
size_t Match(int rule, intptr_t& extra) {
    switch (rule) {
    case R_SKIP_KEYWORD: {
        size_t i = Peek(0) == '.' ? 1 : 0;
        static const std::pair<const char*, int> words[] = {
            {"ELSEIF", ELSEIF}, {"ELSE", ELSE}, {"ENDIF", ENDIF}, {"IF", IF}};
        // At ELSEIF both ELSE and ELSEIF match. Keeping the longest finds the right one whatever
        // the order of the table.
        size_t best = 0;
        for (const auto& [text, token] : words) {
            size_t n = Literal(i, text);
            if (n && i + n > best) {
                best = i + n;
                extra = token;
            }
        }
        return best;
    }
    case R_SKIP_ENDM: {
        size_t i = Peek(0) == '.' ? 1 : 0;
        size_t n = Literal(i, "ENDM");
        if (!n)
            return 0;
        // A character other than a letter or digit must follow. It counts in the length, but
        // NextToken leaves it in the buffer. At ENDMAC this test fails, and the next rule takes
        // the word.
        int c = Peek(i + n);
        if (c < 0 || std::isalnum(c))
            return 0;
        return i + n + 1;
    }
    case R_SKIP_ENDMAC: {
        size_t i = Peek(0) == '.' ? 1 : 0;
        size_t n = Literal(i, "ENDMAC");
        return n ? i + n : 0;
    }
    case R_SKIP_BLANKS:
    case R_LINESTART_BLANKS:
    case R_OPERATION_BLANKS:
    case R_BLANKS:
        return Blanks(0);
    case R_SKIP_NEWLINE:
    case R_BLOCK_NEWLINE:
    case R_QUOTE_NEWLINE:
        return Peek(0) == '\n' ? 1 : 0;
    case R_SKIP_COMMENT:
    case R_LINE_COMMENT:
        if (Peek(0) == ';')
            return 1;
        return Peek(0) == '/' && Peek(1) == '/' ? 2 : 0;
    case R_SKIP_ANY:
    case R_COMMENT_CHAR:
    case R_ANY_CHAR:
        // The newline is left out, so that a line can only end through the rules made for it.
        return Peek(0) >= 0 && Peek(0) != '\n' ? 1 : 0;
    case R_SQ_OPEN:
    case R_SQ_CLOSE:
        return Peek(0) == '\'' ? 1 : 0;
    case R_DQ_OPEN:
    case R_DQ_CLOSE:
        return Peek(0) == '"' ? 1 : 0;
    case R_SQ_TWO:
        return Peek(0) == '\'' && Peek(1) == '\'' ? 2 : 0;
    case R_SQ_CHAR: {
        int c = Peek(0);
        return c >= 0 && c != '\n' && c != '\'' && c != '\\' ? 1 : 0;
    }
    case R_DQ_CHAR: {
        int c = Peek(0);
        return c >= 0 && c != '\n' && c != '"' && c != '\\' ? 1 : 0;
    }
    case R_ESC_OCTAL: {
        if (Peek(0) != '\\' || !IsOctDigit(Peek(1)))
            return 0;
        // n counts the backslash too, so the loop stops after three octal digits.
        size_t n = 2;
        while (n < 4 && IsOctDigit(Peek(n)))
            ++n;
        return n;
    }
    case R_ESC_HEX: {
        if (Peek(0) != '\\' || Upper(Peek(1)) != 'X' || !IsHexDigit(Peek(2)))
            return 0;
        return Digits(2, IsHexDigit);
    }
    case R_ESC_LETTER: {
        if (Peek(0) != '\\')
            return 0;
        int c = Upper(Peek(1));
        return c >= 0 && std::strchr("NTVBRFA", c) && c != 0 ? 2 : 0;
    }
    case R_ESC_SELF: {
        if (Peek(0) != '\\')
            return 0;
        int c = Peek(1);
        return c == '\\' || c == '\'' || c == '"' ? 2 : 0;
    }
    case R_ESC_OTHER:
        // Ties at length 2 with the escape rules before it and loses, so it sees only those
        // escapes that none of them knows, such as an X without a hexadecimal digit.
        return Peek(0) == '\\' && Peek(1) >= 0 && Peek(1) != '\n' ? 2 : 0;
    case R_LINE_COMMENT_LAST:
        // The newline makes this match one longer than that of R_COMMENT_CHAR, which marks the
        // last character of the comment. NextToken does not take the newline.
        return Peek(0) >= 0 && Peek(0) != '\n' && Peek(1) == '\n' ? 2 : 0;
    case R_BLOCK_END:
        return Peek(0) == '*' && Peek(1) == '/' ? 2 : 0;
    case R_LABEL:
    case R_QLABEL: {
        size_t i = Blanks(0);
        size_t end = rule == R_LABEL ? IdEnd(i) : QidEnd(i);
        if (end == i || Peek(end) != ':')
            return 0;
        // The start and end of the name share one number, the end in the low 16 bits. For two
        // blanks, loop, a colon and a blank, i is 2, end is 6 and the returned length is 8.
        extra = static_cast<intptr_t>((i << 16) | end);
        return Blanks(end + 1);
    }
    case R_OPERATION_WORD: {
        const WordEntry* word = nullptr;
        size_t n = TableWord(OperationWords(), &word);
        if (n)
            extra = reinterpret_cast<intptr_t>(word);
        return n;
    }
    case R_JUMPC: {
        static const std::pair<const char*, int> jumps[] = {
            {"JUMP", I_JUMPC}, {"SJUMP", I_SJUMPC}, {"LJUMP", I_LJUMPC}};
        for (const auto& [text, token] : jumps) {
            size_t n = Literal(0, text);
            if (!n)
                continue;
            size_t i = Blanks(n);
            static const char* const conditions[] = {"NC", "NE", "NZ", "C", "E", "S", "Z"};
            for (const char* cond : conditions) {
                size_t m = Literal(i, cond);
                if (!m)
                    continue;
                // Only the comma makes this a conditional jump. Without it the word is left to the
                // plain mnemonic, and C or Z is then read as an operand.
                size_t j = Blanks(i + m);
                if (Peek(j) != ',')
                    continue;
                // In JUMP NC, the condition ends at offset 7 and the returned length is 8, which
                // beats the plain mnemonic's 4. The 7 in the upper half tells NextToken how much
                // to take, so the comma stays for the parser. The token has to fit into the lower
                // 16 bits.
                extra = static_cast<intptr_t>(((i + m) << 16) | static_cast<size_t>(token));
                return j + 1;
            }
        }
        return 0;
    }
    case R_CFI_MACRO: {
        // CFI alone ties with R_NAME and wins as the earlier rule; a name such as CFIX is longer
        // and stays a name.
        if (size_t n = Literal(0, "CFI")) {
            extra = CFI;
            return Blanks(n);
        }
        if (size_t n = Literal(0, "MACRO")) {
            extra = MACRO;
            return Blanks(n);
        }
        return 0;
    }
    case R_NAME: {
        // The percent sign counts as part of the name but cannot stand alone.
        size_t i = Peek(0) == '%' ? 1 : 0;
        size_t end = IdEnd(i);
        return end > i ? end : 0;
    }
    case R_QNAME:
    case R_QID:
        return QidEnd(0);
    case R_CFI_WORD:
    case R_OPERAND_WORD:
    case R_OPERATOR_WORD: {
        const WordTable& table = rule == R_CFI_WORD      ? CfiWords()
                                 : rule == R_OPERAND_WORD ? OperandWords()
                                                          : OperatorWords();
        const WordEntry* word = nullptr;
        size_t n = TableWord(table, &word);
        if (n)
            extra = reinterpret_cast<intptr_t>(word);
        return n;
    }
    case R_OPERAND_FORM: {
        size_t best = 0;
        // Tried at every operand: only the forms of its first letter can match.
        int first = Upper(Peek(0));
        if (first < 0)
            return 0;
        for (const Form* form : FormsStartingWith(first)) {
            size_t n = Literal(0, form->text);
            if (n > best) {
                best = n;
                extra = form->token;
            }
        }
        return best;
    }
    case R_PFX: {
        size_t n = Literal(0, "PFX");
        int v = 0;
        size_t end = n ? BracketIndex(n, 7, &v) : 0;
        extra = v;
        return end;
    }
    case R_AREG: {
        if (Upper(Peek(0)) != 'A')
            return 0;
        int v = 0;
        size_t end = BracketIndex(1, 31, &v);
        extra = v;
        return end;
    }
    case R_MREG: {
        if (Upper(Peek(0)) != 'M' || !IsDigit(Peek(1)))
            return 0;
        int module = Peek(1) - '0';
        size_t i = 2;
        // Modules 10 to 15 take two digits. M13[2] gives module 13 and index 2, packed as 13 * 256
        // + 2 = 3330, which NextToken takes apart again.
        if (module == 1 && IsDigit(Peek(2)) && Peek(2) <= '5') {
            module = 10 + Peek(2) - '0';
            i = 3;
        }
        int v = 0;
        size_t end = BracketIndex(i, 31, &v);
        if (!end && i == 3) {
            // M1 followed by a digit that is no bracket: no match either way.
            return 0;
        }
        extra = (module << 8) | v;
        return end;
    }
    case R_ACCB: {
        size_t n = Literal(0, "ACC");
        if (!n || Peek(3) < 0 || Peek(3) == '\n' || !IsDigit(Peek(4)))
            return 0;
        // The bit number is 0 to 15, so a second digit is taken only after a 1 and only up to 5.
        if (Peek(4) == '1' && IsDigit(Peek(5)) && Peek(5) <= '5')
            return 6;
        return 5;
    }
    case R_RADIX_NUMBER: {
        int c = Upper(Peek(0));
        bool (*pred)(int) = nullptr;
        int radix = 0;
        if (c == 'H') {
            pred = IsHexDigit;
            radix = 16;
        } else if (c == 'O') {
            pred = IsOctDigit;
            radix = 8;
        } else if (c == 'D') {
            pred = IsDigit;
            radix = 10;
        } else if (c == 'B') {
            pred = [](int ch) { return ch == '0' || ch == '1'; };
            radix = 2;
        }
        // The quote must follow the letter directly; otherwise the letter is free to begin a name
        // or a register.
        if (!pred || Peek(1) != '\'')
            return 0;
        size_t end = Digits(2, pred);
        if (end == 2 || Peek(end) != '\'')
            return 0;
        extra = radix;
        return end + 1;
    }
    case R_HEX_H: {
        // The first character must be a decimal digit: 0FFH is a number, while FFH is read as a
        // name.
        if (!IsDigit(Peek(0)))
            return 0;
        size_t end = Digits(1, IsHexDigit);
        return Upper(Peek(end)) == 'H' ? end + 1 : 0;
    }
    case R_OCT_Q: {
        size_t end = Digits(0, IsOctDigit);
        return end && Upper(Peek(end)) == 'Q' ? end + 1 : 0;
    }
    case R_BIN_B: {
        size_t end = Digits(0, [](int ch) { return ch == '0' || ch == '1'; });
        return end && Upper(Peek(end)) == 'B' ? end + 1 : 0;
    }
    case R_DEC_D: {
        size_t end = Digits(0, IsDigit);
        return end && Upper(Peek(end)) == 'D' ? end + 1 : 0;
    }
    case R_HEX_0X: {
        if (Peek(0) != '0' || Upper(Peek(1)) != 'X' || !IsHexDigit(Peek(2)))
            return 0;
        return Digits(2, IsHexDigit);
    }
    case R_OCT_0: {
        if (Peek(0) != '0' || !IsDigit(Peek(1)))
            return 0;
        // 8 and 9 are taken too, so that the number stays one token and NextToken can warn about
        // it. 017 ties with R_DEC at length 3 and wins as the earlier rule, giving 15. A single 0
        // is left to R_DEC.
        return Digits(1, IsDigit);
    }
    case R_DEC:
        return Digits(0, IsDigit);
    case R_QUESTION_SPACE:
        return Peek(0) == '?' && Peek(1) == ' ' ? 2 : 0;
    case R_TWO_CHAR_OP: {
        static const std::pair<const char*, int> ops[] = {
            {"<<", LTLT}, {">>", GTGT}, {"<=", LTEQ}, {">=", GTEQ}, {"==", EQEQ},
            {"!=", NOTEQ}, {"<>", LTGT}, {"&&", ANDAND}, {"||", OROR}};
        for (const auto& [text, token] : ops) {
            if (Peek(0) == text[0] && Peek(1) == text[1]) {
                extra = token;
                return 2;
            }
        }
        return 0;
    }
    case R_ID:
    case R_MACRO_NAME:
        return IdEnd(0);
    case R_MACRO_ARGS: {
        // Without any text before the newline the length is 0, which is no match, and the newline
        // rule follows at once.
        size_t i = 0;
        while (Peek(i) >= 0 && Peek(i) != '\n')
            ++i;
        return i;
    }
    case R_FLOAT:
        return FloatLength();
    case R_HASH_LINE: {
        size_t i = Blanks(0);
        if (Peek(i) != '#')
            return 0;
        // Blanks are allowed before and after the hash sign. The match runs up to the newline and
        // leaves it in place.
        i = Blanks(i + 1);
        size_t n = Literal(i, "LINE");
        if (!n)
            n = Literal(i, "PRAGMA");
        if (!n)
            return 0;
        i += n;
        while (Peek(i) >= 0 && Peek(i) != '\n')
            ++i;
        return i;
    }
    case R_NEWLINE:
        if (Peek(0) == '\n')
            return 1;
        return Peek(0) == '\r' && Peek(1) == '\n' ? 2 : 0;
    case R_INDENT_LINE_COMMENT: {
        size_t i = Blanks(0);
        if (i == 0)
            return 0;
        if (Peek(i) == ';')
            return i + 1;
        return Peek(i) == '/' && Peek(i + 1) == '/' ? i + 2 : 0;
    }
    case R_INDENT_BLOCK_COMMENT: {
        size_t i = Blanks(0);
        return i && Peek(i) == '/' && Peek(i + 1) == '*' ? i + 2 : 0;
    }
    case R_BLOCK_COMMENT:
        return Peek(0) == '/' && Peek(1) == '*' ? 2 : 0;
    case R_INDENT_SEMI_NEWLINE: {
        size_t i = Blanks(0);
        // The newline makes this longer than R_INDENT_LINE_COMMENT, so a comment without any text
        // is caught here.
        return i && Peek(i) == ';' && Peek(i + 1) == '\n' ? i + 2 : 0;
    }
    case R_INDENT_EMPTY_SLASHES: {
        size_t i = Blanks(0);
        return i && Peek(i) == '/' && Peek(i + 1) == '/' && Peek(i + 2) == '\n' ? i + 3 : 0;
    }
    case R_SEMI_NEWLINE:
        return Peek(0) == ';' && Peek(1) == '\n' ? 2 : 0;
    case R_EMPTY_SLASHES:
        return Peek(0) == '/' && Peek(1) == '/' && Peek(2) == '\n' ? 3 : 0;
    }
    return 0;
}

// Takes n characters of the current buffer as (part of) the lexeme: the
// start-of-line flag, the line text and the current token position follow.
std::string Consume(size_t n) {
    Scanner& s = Sc();
    Buffer& b = Current();
    // The characters must already be in the buffer, as they are once a match has peeked at them.
    std::string lexeme = b.chars.substr(b.next, n);
    const DiSourcePosition* first = nullptr;
    const DiSourcePosition* last = nullptr;
    for (size_t k = 0; k < n; ++k) {
        const DiSourcePosition& p = b.positions[b.next + k];
        // Characters without a position, as in a text pushed with no origin, are passed over. A
        // lexeme made only of such characters leaves the token position as it was, so messages
        // point at the last known place.
        if (p.IsNone())
            continue;
        if (!first)
            first = &p;
        last = &p;
    }
    // A length of 0 does occur, as for a lone semicolon before a newline; lexeme has no last
    // character then.
    if (n)
        b.atLineStart = lexeme.back() == '\n';
    s.currentLine += lexeme;
    if (first && first->Number() && last->Number())
        AcScan::SetTokenPosition(first->Number(), first->Column(), last->Number(), last->Column());
    b.next += n;
    return lexeme;
}

// Reads one character directly, outside any match; -1 at the end of the
// current buffer. The character's position goes to position when asked.
int Direct(DiSourcePosition* position = nullptr) {
    // Unlike Consume, this leaves the line text and the token position alone. ReadChar adds the
    // character to the line itself.
    int c = Peek(0);
    if (c < 0)
        return -1;
    Buffer& b = Current();
    if (position)
        *position = b.positions[b.next];
    ++b.next;
    b.atLineStart = c == '\n';
    return c;
}

void Push(int next) {
    Scanner& s = Sc();
    s.stateStack.push_back(s.state);
    s.state = next;
}

void Pop() {
    Scanner& s = Sc();
    // An empty stack means that a quote or comment is ending that Push never began, and there is
    // no state to go back to.
    if (s.stateStack.empty())
        ScannerFatal("start-condition stack underflow");
    s.state = s.stateStack.back();
    s.stateStack.pop_back();
}

AcState& AsState() { return *AcGetState(); }

int ResolveMnemonic(int token, const std::string& word, AcTokenValue& value) {
    Scanner& s = Sc();
    AsState().inputSymbol->SetLastWord(word);
    // With the setting off, a mnemonic in the first column is a label. The state is left alone in
    // that case, so the blanks that follow still lead to the operation field. The new string
    // passes to whoever receives the token.
    if (!AsState().settings.mnemonicsInFirstColumn && s.leadingBlanks == 0) {
        value.text = new std::string(word);
        return T_LABEL;
    }
    value.code = token;
    s.state = AcScan::Operands;
    return token;
}

int ResolveDirective(int token, const std::string& word, AcTokenValue& value) {
    Scanner& s = Sc();
    AsState().inputSymbol->SetLastWord(word);
    // A comment is returned before the column test and without a change of state, so it may start
    // anywhere and the state that Pop restored stays in force.
    if (token == COMMENT)
        return COMMENT;
    if (!AsState().settings.directivesInFirstColumn && s.leadingBlanks == 0) {
        value.text = new std::string(word);
        return T_LABEL;
    }
    value.code = token;
    s.state = AcScan::Operands;
    return token;
}

// True when the next word defines the name just read: MACRO or a directive
// that defines its label (EQU, SET, "=" ...).
bool NextWordDefinesName() {
    // Called after the name has been taken, so offset 0 is the character right behind it. At least
    // one blank must follow, and everything is only peeked at.
    size_t i = Blanks(0);
    if (i == 0)
        return false;
    size_t end = IdEnd(i);
    if (end == i)
        return Peek(i) == '=' && Peek(i + 1) != '=' &&
               AcParserImpl::StartsLabelDirective('=');
    std::string word = UpperWord(i, end);
    if (word == "MACRO")
        return true;
    auto it = OperationWords().find(word);
    return it != OperationWords().end() && it->second.cls == Directive &&
           AcParserImpl::StartsLabelDirective(it->second.token);
}

int ResolveName(const std::string& word, AcTokenValue& value) {
    Scanner& s = Sc();
    int kind = 0;
    bool found = false;
    // A known name is a macro call, and what follows is read as its raw arguments instead of
    // operands.
    AsState().inputSymbol->FindSymbol(word, &kind, &found);
    if (found) {
        int token = ResolveDirective(T_DIR_MACRO_CALL, word, value);
        s.state = AcScan::MacroArguments;
        return token;
    }
    AsState().inputSymbol->SetLastWord(word);
    if (s.leadingBlanks == 0) {
        value.text = new std::string(word);
        return T_LABEL;
    }
    // Blanks up to firstLinePadding were not put there by the writer, so a name behind them may
    // still be in the first column. With a padding of 2, two blanks and then size EQU 4 make size
    // a label; without a defining word after it the name is an error.
    if (s.leadingBlanks <= s.firstLinePadding && NextWordDefinesName()) {
        // The writer's first column: the line goes on as after a label there.
        value.text = new std::string(word);
        s.state = AcScan::LineStart;
        return T_LABEL;
    }
    // The word is no macro, no label and no known operation. The state still moves to Operands, so
    // the rest of the line can be scanned.
    value.code = T_ERROR;
    s.state = AcScan::Operands;
    return T_ERROR;
}

// The text of a quoted identifier without its backquotes and escapes.
AeValue64* Number(const std::string& lexeme, size_t from, int radix) {
    // The caller owns the result. Only the characters before from are cut off; a suffix letter, a
    // 0X prefix or a closing quote is still in the text that FromText gets.
    return new AeValue64(AeValue64::FromText(lexeme.substr(from), radix));
}

void ReportWarning(int number) {
    AsReportAt(AsWarning, number, AcScan::LookaheadRange());
}

// Ends a line comment: the popped state goes on, or COMMENT is returned.
bool EndLineComment(AcTokenValue& value, int& token) {
    Scanner& s = Sc();
    // The newline is not taken in either case: it is scanned next, in the restored state, and ends
    // the line there.
    Pop();
    if (!s.commentLine)
        return false;
    token = ResolveDirective(COMMENT, s.accumulator, value);
    AsState().inputSymbol->SetLastWord(s.accumulator);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

int AcScan::NextToken(AcTokenValue& value) {
    Scanner& s = Sc();
    // Done once after AttachInput or Reset. PushText may already have made the bottom buffer, and
    // a text pushed before the first token is then read ahead of the input.
    if (!s.started) {
        GeCheck(s.input != nullptr, "Scanner not initialized");
        if (s.input)
            s.input->Commit();
        if (s.buffers.empty()) {
            s.buffers.push_back(std::make_unique<Buffer>());
            s.buffers.back()->builtin = true;
        }
        s.state = LineStart;
        s.started = true;
    }
    for (;;) {
        if (Peek(0) < 0) {
            // A pushed text that has been read to its end is dropped, and scanning goes on below
            // it with the same state. The bottom buffer is never dropped.
            if (s.buffers.size() > 1) {
                s.buffers.pop_back();
                continue;
            }
            // The end of all input; the buffer reads from the input again.
            Buffer& b = Current();
            b.chars.clear();
            b.positions.clear();
            b.next = 0;
            b.atLineStart = true;
            return END_OF_INPUT;
        }
        // A line comment whose last character was read as part of a multibyte
        // character ends at the newline all the same.
        if (s.state == LineComment && Peek(0) == '\n') {
            int token;
            if (EndLineComment(value, token))
                return token;
            continue;
        }
        size_t best = 0;
        int rule = -1;
        intptr_t extra = 0;
        bool atLineStart = Current().atLineStart;
        int first = Peek(0);
        auto tryRule = [&](int r) {
            intptr_t detail = 0;
            size_t n = Match(r, detail);
            // Strictly greater, so the earlier of two equally long matches is kept.
            if (n > best) {
                best = n;
                rule = r;
                extra = detail;
            }
        };
        // The cached word belongs to the previous position; left in place, it would resolve this
        // token as the last one.
        gStartWord.known = false;
        if (s.state >= 0 && s.state < kStateCount) {
            const CandidateRules& candidates = CandidatesAt(s.state, atLineStart, first);
            for (int word = 0; word < 2; ++word)
                for (uint64_t bits = candidates.bits[word]; bits; bits &= bits - 1)
                    tryRule(word * 64 + std::countr_zero(bits));
        } else {
            for (int r = 0; r < R_COUNT; ++r) {
                const RuleInfo& info = kRules[r];
                if ((info.states & Bit(s.state)) && (!info.lineStart || atLineStart) &&
                    MayStartAt(r, first))
                    tryRule(r);
            }
        }
        if (rule < 0) {
            // No rule of the state takes the character (a backslash before
            // the newline of a literal): it is passed over. It is not echoed,
            // since the standard output may carry the object file.
            Consume(1);
            continue;
        }
        switch (rule) {
        case R_SKIP_KEYWORD:
        case R_SKIP_ENDMAC:
        case R_SKIP_ENDM: {
            // The character behind ENDM was needed only to recognise the word and stays for the
            // next match.
            size_t n = rule == R_SKIP_ENDM ? best - 1 : best;
            std::string lexeme = Consume(n);
            int token = rule == R_SKIP_KEYWORD ? static_cast<int>(extra) : ENDM;
            int result = ResolveDirective(token, lexeme, value);
            // In a first column where directives are not allowed, the keyword does not end the
            // skipping. No token is returned, so the string is freed here.
            if (result == T_LABEL) {
                delete value.text;
                value.text = nullptr;
                s.state = SkipBlock;
                continue;
            }
            return result;
        }
        case R_SKIP_BLANKS:
            s.leadingBlanks += static_cast<int>(Consume(best).size());
            continue;
        case R_SKIP_NEWLINE:
            Consume(best);
            s.leadingBlanks = 0;
            EndLine();
            value.code = T_EOL;
            return T_EOL;
        case R_SKIP_COMMENT: {
            // The rest of the line is read past the rules, newline included, so a keyword inside a
            // comment does not end the skipping.
            Consume(best - 1);
            int c;
            while ((c = Direct()) >= 0 && c != '\n') {
            }
            continue;
        }
        case R_SKIP_ANY:
            Consume(best);
            continue;
        case R_SQ_OPEN:
        case R_DQ_OPEN:
            Consume(best);
            Push(rule == R_SQ_OPEN ? SingleQuoted : DoubleQuoted);
            s.accumulator.clear();
            continue;
        case R_SQ_TWO:
            Consume(best);
            // Two quotes in a row stand for one and beat the closing quote by length: 'it''s'
            // gives it's.
            s.accumulator += '\'';
            continue;
        case R_SQ_CLOSE:
            Consume(best);
            Pop();
            // A single byte in single quotes is a number, and it is sign-extended: the byte 0xE9
            // gives -23. Text of any other length, the empty one included, is a string.
            if (s.accumulator.size() == 1) {
                value.value = new AeValue64(
                    AeValue64::FromInt(static_cast<signed char>(s.accumulator[0])));
                return T_CHAR;
            }
            value.text = new std::string(s.accumulator);
            return T_SQ_STR;
        case R_DQ_CLOSE:
            Consume(best);
            Pop();
            value.text = new std::string(s.accumulator);
            return T_DQ_STR;
        case R_SQ_CHAR:
        case R_DQ_CHAR:
        case R_COMMENT_CHAR:
            // The rule has looked at one byte, but the whole multibyte character is taken. A later
            // byte of it that happens to equal a quote or a backslash, as in some encodings, is
            // thus never matched by itself.
            ReadMultibyteChar(&s.accumulator);
            continue;
        case R_ESC_OCTAL: {
            std::string lexeme = Consume(best);
            long v = std::strtol(lexeme.c_str() + 1, nullptr, 8);
            if (v < 0 || v > 255)
                ReportWarning(67);
            // Three octal digits reach 511. \777 gives the warning and is stored as 0xFF.
            s.accumulator += static_cast<char>(v & 0xFF);
            continue;
        }
        case R_ESC_HEX: {
            std::string lexeme = Consume(best);
            long long v = std::strtoll(lexeme.c_str() + 2, nullptr, 16);
            // A value that does not fit is held at 0x7FFFFFFF, so its low byte is 0xFF whatever
            // digits were written.
            if (v > 0x7FFFFFFF)
                v = 0x7FFFFFFF;
            if (v < 0 || v > 255)
                ReportWarning(68);
            s.accumulator += static_cast<char>(v & 0xFF);
            continue;
        }
        case R_ESC_LETTER: {
            std::string lexeme = Consume(best);
            static const char letters[] = "NTVBRFA";
            static const char codes[] = {10, 9, 11, 8, 13, 12, 7};
            int c = std::toupper(static_cast<unsigned char>(lexeme[1]));
            // The two arrays run in parallel: T is at index 1 of the letters and takes code 9. The
            // rule has matched one of these letters, so strchr finds it.
            s.accumulator += codes[std::strchr(letters, c) - letters];
            continue;
        }
        case R_ESC_SELF:
            s.accumulator += Consume(best)[1];
            continue;
        case R_ESC_OTHER: {
            std::string lexeme = Consume(best);
            ReportWarning(66);
            s.accumulator += lexeme[1];
            continue;
        }
        case R_QUOTE_NEWLINE: {
            Consume(best);
            AsReportAt(AsError, 57, LookaheadRange());
            // The kind of literal has to be kept before Pop replaces the state.
            int from = s.state;
            Pop();
            s.leadingBlanks = 0;
            s.firstLinePadding = 0;
            // An unclosed literal ends with its line. Error 57 is reported, the interrupted state
            // is given up for LineStart, and the text gathered so far is still returned as a
            // string.
            s.state = LineStart;
            value.text = new std::string(s.accumulator);
            return from == SingleQuoted ? T_SQ_STR : T_DQ_STR;
        }
        case R_LINE_COMMENT_LAST: {
            ReadMultibyteChar(&s.accumulator);
            int token;
            if (EndLineComment(value, token))
                return token;
            continue;
        }
        case R_BLOCK_NEWLINE:
            Consume(best);
            // A block comment that runs over several lines is no statement of its own any more, so
            // its end gives no token.
            s.commentLine = false;
            s.leadingBlanks = 0;
            EndLine();
            continue;
        case R_BLOCK_END: {
            Consume(best);
            Pop();
            if (!s.commentLine)
                continue;
            int c;
            // The comment stands for the whole line: whatever follows its end is dropped together
            // with the newline.
            while ((c = Direct()) >= 0 && c != '\n') {
            }
            int token = ResolveDirective(COMMENT, s.accumulator, value);
            AsState().inputSymbol->SetLastWord(s.accumulator);
            return token;
        }
        case R_LABEL:
        case R_QLABEL: {
            std::string lexeme = Consume(best);
            // Takes the two offsets apart that Match has packed, leaving out the blanks, the colon
            // and what follows it.
            size_t from = static_cast<size_t>(extra) >> 16, to = static_cast<size_t>(extra) & 0xFFFF;
            std::string name = lexeme.substr(from, to - from);
            if (rule == R_QLABEL)
                name = AcUnquoteString(name);
            value.text = new std::string(name);
            // Whatever follows the label no longer counts as standing in the first column, even
            // when no blank precedes it.
            s.leadingBlanks += 1;
            s.state = Operation;
            return T_LABEL;
        }
        case R_OPERATION_WORD: {
            std::string lexeme = Consume(best);
            const WordEntry* word = reinterpret_cast<const WordEntry*>(extra);
            if (word->cls == Mnemonic)
                return ResolveMnemonic(word->token, lexeme, value);
            int token = ResolveDirective(word->token, lexeme, value);
            if (word->nextState >= 0)
                s.state = word->nextState;
            return token;
        }
        case R_JUMPC: {
            size_t n = static_cast<size_t>(extra) >> 16;
            int token = static_cast<int>(extra & 0xFFFF);
            std::string lexeme = Consume(n);
            s.state = Operands;
            return ResolveMnemonic(token, lexeme, value);
        }
        case R_CFI_MACRO: {
            std::string lexeme = Consume(best);
            // The match includes the blanks behind the word; only the word itself is handed on, 3
            // letters for CFI and 5 for MACRO.
            std::string word = lexeme.substr(0, extra == CFI ? 3 : 5);
            int token = ResolveDirective(static_cast<int>(extra), word, value);
            AsState().inputSymbol->SetLastWord(lexeme);
            s.state = extra == CFI ? CfiOperands : MacroName;
            return token;
        }
        case R_NAME:
            return ResolveName(Consume(best), value);
        case R_QNAME:
            return ResolveName(AcUnquoteString(Consume(best)), value);
        case R_CFI_WORD:
        case R_OPERAND_WORD:
        case R_OPERATOR_WORD: {
            Consume(best);
            const WordEntry* word = reinterpret_cast<const WordEntry*>(extra);
            if (word->cls == CfiToOperands)
                s.state = Operands;
            // For a CFI word the token alone is returned, and value.code is left as it was.
            if (rule != R_CFI_WORD)
                value.code = word->token;
            return word->token;
        }
        case R_OPERAND_FORM:
        case R_TWO_CHAR_OP:
            Consume(best);
            value.code = extra;
            return static_cast<int>(extra);
        case R_PFX:
            Consume(best);
            value.code = extra;
            return PFXREGS;
        case R_AREG:
            Consume(best);
            value.code = extra;
            return AREGS;
        case R_MREG:
            Consume(best);
            value.code = extra & 0xFF;
            // Relies on the register tokens being numbered in a row from M0: M13[2] gives M0 + 13
            // with code 2.
            return M0 + static_cast<int>(extra >> 8);
        case R_ACCB: {
            std::string lexeme = Consume(best);
            size_t digit = lexeme.find_first_of("0123456789");
            value.code = std::atoi(lexeme.c_str() + digit);
            return Accb;
        }
        case R_RADIX_NUMBER: {
            std::string lexeme = Consume(best);
            value.value = Number(lexeme, 2, static_cast<int>(extra));
            return T_INT;
        }
        case R_HEX_H:
        case R_HEX_0X:
            value.value = Number(Consume(best), 0, 16);
            return T_INT;
        case R_OCT_Q:
            value.value = Number(Consume(best), 0, 8);
            return T_INT;
        case R_BIN_B:
            value.value = Number(Consume(best), 0, 2);
            return T_INT;
        case R_DEC_D:
            value.value = Number(Consume(best), 0, 10);
            return T_INT;
        case R_OCT_0: {
            std::string lexeme = Consume(best);
            // The warning does not stop the conversion, which still uses base 8.
            if (lexeme.find_first_of("89") != std::string::npos)
                ReportWarning(67);
            value.value = Number(lexeme, 0, 8);
            return T_INT;
        }
        case R_DEC:
            // Plain digits depend on the setting, whereas a prefix or suffix fixes the base for a
            // single number.
            value.value = Number(Consume(best), 0, AsState().settings.defaultRadix);
            return T_INT;
        case R_QUESTION_SPACE:
            // A question mark can also begin a name. Followed by a blank the match is 2 long and
            // beats the one-letter name, so it becomes the operator; the blank stays. Directly
            // before a letter it begins a name instead.
            Consume(1);
            value.code = '?';
            return '?';
        case R_ID:
        case R_MACRO_NAME:
            value.text = new std::string(Consume(best));
            return T_IDENT;
        case R_QID:
            value.text = new std::string(AcUnquoteString(Consume(best)));
            return T_IDENT;
        case R_MACRO_ARGS:
            value.text = new std::string(Consume(best));
            return T_MACRO_ARGS;
        case R_FLOAT: {
            std::string lexeme = Consume(best);
            value.fvalue = new SsValue(SsValue::FromText(AsDoubleType(), lexeme.c_str()));
            return T_FLOAT;
        }
        case R_LINESTART_BLANKS:
        case R_OPERATION_BLANKS:
            s.leadingBlanks += static_cast<int>(Consume(best).size());
            // Blanks move the scanner through the fields of a line: from the line start to the
            // operation, and from there to the operands.
            s.state = rule == R_LINESTART_BLANKS ? Operation : Operands;
            continue;
        case R_HASH_LINE:
        case R_BLANKS:
            Consume(best);
            continue;
        case R_NEWLINE:
            Consume(best);
            s.state = LineStart;
            s.leadingBlanks = 0;
            EndLine();
            value.code = T_EOL;
            return T_EOL;
        case R_INDENT_LINE_COMMENT:
        case R_INDENT_BLOCK_COMMENT:
        case R_LINE_COMMENT:
        case R_BLOCK_COMMENT: {
            std::string lexeme = Consume(best);
            // The interrupted state is saved, so that a comment between operands returns to
            // reading operands.
            Push(rule == R_INDENT_LINE_COMMENT || rule == R_LINE_COMMENT ? LineComment
                                                                           : BlockComment);
            // Only the rules that begin with blanks make the comment a statement, and they match
            // only at the start of a line.
            s.commentLine = rule == R_INDENT_LINE_COMMENT || rule == R_INDENT_BLOCK_COMMENT;
            s.accumulator = lexeme;
            continue;
        }
        case R_INDENT_SEMI_NEWLINE:
        case R_INDENT_EMPTY_SLASHES:
        case R_SEMI_NEWLINE:
        case R_EMPTY_SLASHES: {
            // The newline stays; the starter's last character is read again.
            std::string lexeme = Consume(best - 2);
            s.accumulator = lexeme + static_cast<char>(Peek(0));
            ReadMultibyteChar(&s.accumulator);
            if (rule == R_SEMI_NEWLINE || rule == R_EMPTY_SLASHES) {
                s.commentLine = false;
                continue;
            }
            s.commentLine = true;
            // The newline has not been taken, so the line end still follows as a token of its own.
            int token = ResolveDirective(COMMENT, s.accumulator, value);
            AsState().inputSymbol->SetLastWord(s.accumulator);
            return token;
        }
        case R_ANY_CHAR: {
            std::string lexeme = Consume(best);
            int c = static_cast<unsigned char>(lexeme[0]);
            value.code = c;
            // A NUL character must not read as the end of the input: it
            // becomes a kind that no rule of the grammar accepts.
            return c == 0 ? LAST_KIND + 1 : c;
        }
        }
    }
}

void AcScan::SetMode(int mode) {
    static const int states[] = {LineStart, Operation, Operands, SkipBlock};
    // Any other mode is ignored. The stack of saved states is not touched.
    if (mode >= 0 && mode <= 3)
        Sc().state = states[mode];
}

void AcScan::AttachInput(AcInputBuffer* input) {
    Scanner& s = Sc();
    // Buffers are kept as they are; clearing started makes the next NextToken commit the new input
    // and begin at a line start.
    s.input = input;
    s.inputEnded = false;
    s.started = false;
}

void AcScan::PushText(const std::string& text, const DiSourceRange& origin) {
    Scanner& s = Sc();
    // The bottom buffer must lie beneath a pushed text, so that scanning finds the input again
    // when the text is used up.
    if (s.buffers.empty()) {
        s.buffers.push_back(std::make_unique<Buffer>());
        s.buffers.back()->builtin = true;
    }
    auto buffer = std::make_unique<Buffer>();
    buffer->chars = text;
    buffer->positions.reserve(text.size());
    bool none = origin.Equals(DiSourceRange());
    uint32_t number = origin.Start().Number();
    uint32_t column = origin.Start().Column();
    const DiSourceLineSequence* sequence = origin.Sequence();
    for (char c : text) {
        if (none || c == '\n') {
            buffer->positions.push_back(DiSourcePosition::sNone);
            if (!none && c == '\n') {
                // Newlines get no position, and the next line starts at column 0 of the following
                // number. With an origin at number 5, column 3, the text ab, newline, c gives
                // (5,3), (5,4), none and (6,0).
                ++number;
                column = 0;
            }
            continue;
        }
        buffer->positions.push_back(DiSourcePosition(number, column, sequence));
        ++column;
    }
    s.buffers.push_back(std::move(buffer));
}

int AcScan::ReadChar(DiSourcePosition* position) {
    Scanner& s = Sc();
    if (s.buffers.empty())
        return -1;
    for (;;) {
        int c = Direct(position);
        if (c < 0) {
            if (s.buffers.size() > 1) {
                // Crosses from a finished expansion to the text below it, as NextToken does
                // between tokens; -1 comes only when the bottom buffer has ended.
                s.buffers.pop_back();
                continue;
            }
            return -1;
        }
        s.currentLine += static_cast<char>(c);
        if (c == '\n')
            EndLine();
        return c;
    }
}

void AcScan::Flush() {
    Scanner& s = Sc();
    if (s.buffers.empty())
        return;
    // Only the topmost buffer is emptied; others below it keep their text.
    Buffer& b = Current();
    b.chars.clear();
    b.positions.clear();
    b.next = 0;
    b.atLineStart = true;
}

void AcScan::EndInput() {
    // Texts pushed by expansions end with the input they came from.
    Scanner& s = Sc();
    if (s.buffers.size() > 1)
        s.buffers.resize(1);
    Flush();
    // From now on PeekRefill reads nothing more, so the next token is END_OF_INPUT. AttachInput
    // clears the flag again.
    s.inputEnded = true;
}

const std::string& AcScan::PreviousLineText() { return Sc().previousLine; }

const std::string& AcScan::CurrentLineText() { return Sc().currentLine; }

void AcScan::SetFirstLinePadding(int blanks) { Sc().firstLinePadding = blanks; }

void AcScan::EndLine() {
    Scanner& s = Sc();
    // The padding counts for the first line only.
    s.firstLinePadding = 0;
    s.previousLine = std::move(s.currentLine);
    // A string that has been moved from may hold anything, so it is cleared before the next line
    // is collected.
    s.currentLine.clear();
}

int AcScan::ReadMultibyteChar(std::string* out) {
    // The bytes are looked at before any is taken, so that a sequence that
    // turns out invalid gives back all but its first byte.
    char bytes[16];
    int count = 0;
    std::mbstate_t mbs{};
    wchar_t wc = 0;
    for (;;) {
        if (count == 16) {
            GeCheck(false, "Multibyte >%d encountered", 16);
            break;
        }
        int c = Peek(static_cast<size_t>(count));
        if (c < 0)
            break;
        bytes[count++] = static_cast<char>(c);
        // Each try decodes from the first byte again, so it starts from a copy of the initial
        // state; mbs itself stays unchanged.
        std::mbstate_t probe = mbs;
        size_t r = std::mbrtowc(&wc, bytes, static_cast<size_t>(count), &probe);
        // The bytes so far are a valid beginning, and one more is needed. In a UTF-8 locale a
        // two-byte character takes two rounds and leaves count at 2.
        if (r == static_cast<size_t>(-2))
            continue;
        if (r == static_cast<size_t>(-1)) {
            // Not a character of the locale: the byte stands for itself.
            wc = static_cast<unsigned char>(bytes[0]);
            count = 1;
        }
        break;
    }
    // Taken only now that the length is settled, and through Consume, so that the line text and
    // token position follow. At the end of the buffer count is 0, nothing is taken and the result
    // is 0.
    for (int i = 0; i < count; ++i)
        Consume(1);
    if (out)
        out->append(bytes, static_cast<size_t>(count));
    return static_cast<int>(wc);
}

const AcSourcePos& AcScan::TokenPosition() { return Sc().tokenPosition; }

void AcScan::SetTokenPosition(uint32_t startSeq, uint32_t startColumn, uint32_t endSeq,
                              uint32_t endColumn) {
    // Number 0 stands for no position, and the last known one is kept.
    if (startSeq == 0 || endSeq == 0)
        return;
    AcSourcePos& p = Sc().tokenPosition;
    p.startSeq = startSeq;
    p.startColumn = startColumn;
    p.endSeq = endSeq;
    p.endColumn = endColumn;
    p.zero = 0;
}

DiSourceRange AcScan::LookaheadRange() {
    const AcSourcePos& p = Sc().tokenPosition;
    const DiSourceLineSequence* sequence = AcLineSequence();
    return DiSourceRange(DiSourcePosition(p.startSeq, p.startColumn, sequence),
                         DiSourcePosition(p.endSeq, p.endColumn, sequence));
}

void AcScan::yyerror(const char* text) {
    std::string message = text ? text : "";
    // A syntax error has message 2 when the parser stood at the end of the input and message 1
    // elsewhere. Any other text is reported as a failure of the parser itself.
    if (message == "parse error") {
        const AcSourcePos& p = Sc().tokenPosition;
        AsReportAt(AsError, Sc().lookaheadIsEnd ? 2 : 1, AcSourcePos::ToRange(p));
        return;
    }
    AsReportFailure("AcScan::yyerror", "Parser - " + message, AcSourcePos::ToRange(Sc().tokenPosition));
}

void AcScan::SetLookaheadIsEnd(bool end) { Sc().lookaheadIsEnd = end; }

void AcScan::ReportInvalidSyntax(const AcSourcePos& position) {
    AsReportAt(AsError, 1, AcSourcePos::ToRange(position));
}

bool AcScan::CommentLineFlag() { return Sc().commentLine; }

int AcScan::CurrentState() { return Sc().state; }

void AcScan::Reset() {
    Scanner& s = Sc();
    // Drops every buffer and the input, so AttachInput must come before the next NextToken, whose
    // check fails without an input.
    s.buffers.clear();
    s.stateStack.clear();
    s.state = LineStart;
    s.started = false;
    s.input = nullptr;
    s.inputEnded = false;
    s.leadingBlanks = 0;
    s.firstLinePadding = 0;
    s.commentLine = false;
    s.currentLine.clear();
    s.previousLine.clear();
    s.tokenPosition = AcSourcePos();
}
