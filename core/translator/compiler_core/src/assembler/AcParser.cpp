// The assembler grammar: statements, labels, instructions and their operands,
// written as a recursive-descent parser whose functions follow the grammar's
// productions. Expressions are in AcParser_expr.cpp, directives in
// AcParser_directives.cpp.
#include "assembler/AcParser.h"

#include "assembler/AbInstruction.h"
#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcItemList.h"
#include "assembler/AcParserImpl.h"
#include "assembler/AcScan.h"
#include "assembler/AcState.h"
#include "assembler/AdConditional.h"
#include "assembler/AdData.h"
#include "assembler/AdMacro.h"
#include "assembler/AdModuleDirectives.h"
#include "assembler/AsMessages.h"
#include "output/OgAsmSource.h"

#include <memory>

using namespace AcTok;

namespace {
// Kept outside the parser object because the code that makes items asks for it through
// AcParserCurrentRange. It holds the last production's range until the next SetCurrent.
DiSourceRange gCurrentRange;
AcCreateTrace gTrace = nullptr;
} // namespace

DiSourceRange AcParserCurrentRange() { return gCurrentRange; }

void AcSetCreateTrace(AcCreateTrace trace) { gTrace = trace; }

// The array of list pointers lives only for the duration of the call, so a trace function must not
// keep it.
void AcParserImpl::Trace(const char* name, std::initializer_list<const ApAction*> lists) {
    if (gTrace)
        gTrace(name, lists.begin(), static_cast<int>(lists.size()));
}

// The range runs from start to the last token taken; a token only peeked at does not count. Call
// it after the last operand has been parsed and before the Create function, otherwise new items
// get a range that is too short or belongs to an earlier production.
void AcParserImpl::SetCurrent(const AcSourcePos& start) {
    gCurrentRange = AcSourcePos::ToRange(AcSourcePos::Span(start, lastEnd_));
}

// ---------------------------------------------------------------------------
// Tokens

int AcParserImpl::Peek() {
    // The scanner runs at most one token ahead of the parser, and repeated peeks return the same
    // token. The code is cleared first so that a token without a value does not show the previous
    // one's.
    if (!haveLookahead_) {
        lookahead_.value.code = 0;
        lookahead_.kind = AcScan::NextToken(lookahead_.value);
        lookahead_.position = AcScan::TokenPosition();
        haveLookahead_ = true;
    }
    return lookahead_.kind;
}

// The copy returned carries the token's heap value, if it has one, and the caller becomes
// responsible for it: pass it to Free or TakeText once. The next Peek overwrites lookahead_
// without freeing anything.
AcParserImpl::Token AcParserImpl::Take() {
    Peek();
    haveLookahead_ = false;
    lastEnd_ = lookahead_.position;
    return lookahead_;
}

// On a mismatch the token is not taken, so the error recovery in Run still finds it as the
// lookahead.
AcParserImpl::Token AcParserImpl::Expect(int kind) {
    if (Peek() != kind)
        Fail();
    return Take();
}

void AcParserImpl::Fail() { throw SyntaxError{}; }

void AcParserImpl::Free(Token& t) {
    // The kind decides which pointer the value holds; the kinds not listed carry a plain code and
    // own nothing.
    switch (t.kind) {
    case T_LABEL:
    case T_IDENT:
    case T_MACRO_ARGS:
    case T_SQ_STR:
    case T_DQ_STR:
        delete t.value.text;
        break;
    case T_INT:
    case T_CHAR:
        delete t.value.value;
        break;
    case T_FLOAT:
        delete t.value.fvalue;
        break;
    default:
        break;
    }
    t.value.code = 0;
}

std::string AcParserImpl::TakeText(Token& t) {
    // The text has to be copied before Free deletes it; a null text gives an empty string.
    std::string text = t.value.text ? *t.value.text : std::string();
    Free(t);
    return text;
}

// ---------------------------------------------------------------------------
// Statements

int AcParserImpl::Run() {
    for (;;) {
        int kind = Peek();
        // Zero or less is the end of the input. The result is 0 even if earlier lines had errors
        // that were recovered from; 1 means that the parse stopped early.
        if (kind <= 0)
            return 0;
        try {
            Line();
        } catch (const StackOverflow&) {
            // Thrown by Depth at the 1000th nested level. Unlike a syntax error it is not
            // recovered from, and the rest of the text stays unparsed.
            AcScan::yyerror("parser stack overflow");
            return 1;
        } catch (const SyntaxError&) {
            ++errors_;
            // The scanner is told whether the offending token is the end of the input before
            // yyerror reports the error.
            AcScan::SetLookaheadIsEnd(Peek() <= 0);
            AcScan::yyerror("parse error");
            if (Peek() <= 0)
                return 1;
            // line -> error newline: the rest of the line is skipped.
            for (;;) {
                if (Peek() <= 0)
                    return 1;
                Token t = Take();
                Free(t);
                // Free clears only the value, so the kind can still be read. If the offending
                // token was the line end itself, it is the only one skipped and the following line
                // is parsed normally.
                if (t.kind == T_EOL) {
                    AcGetState()->items->FinishNewItems();
                    break;
                }
            }
        }
    }
}

void AcParserImpl::Newline() {
    Expect(T_EOL);
    AcGetState()->items->FinishNewItems();
}

void AcParserImpl::Line() {
    switch (Peek()) {
    case T_EOL:
        Newline();
        return;
    case COMMENT: {
        Token t = Take();
        // Closes the items appended so far before the comment is created. No Newline call follows
        // on this path.
        AcGetState()->items->FinishNewItems();
        SetCurrent(t.position);
        Trace("AdComment", {});
        AdComment::Create();
        return;
    }
    case END: {
        Token t = Take();
        ApAction dir = ApActionMakeDir(30033, t.position);
        ApAction arg = EndArg();
        SetCurrent(t.position);
        Trace("AdEnd", {&dir, &arg});
        AdEnd::Create(dir, arg);
        return;
    }
    default:
        Text();
        Newline();
    }
}

// These directives are recognised behind a label. Those of StartsOptLabelDirective are included
// because they also work without one; EQU with no label in front goes through Operation to
// Directive instead.
bool AcParserImpl::StartsLabelDirective(int kind) {
    switch (kind) {
    case EQU:
    case '=':
    case SET:
    case VAR:
    case ASSIGN:
    case DEFINE:
    case SYMBOL:
    case BLOCK:
    case OVERLOAD:
        return true;
    default:
        return StartsOptLabelDirective(kind);
    }
}

bool AcParserImpl::StartsOptLabelDirective(int kind) {
    switch (kind) {
    case MACRO:
    case ASEG:
    case ASEGN:
    case RSEG:
    case COMMON:
    case STACK:
        return true;
    default:
        return false;
    }
}

void AcParserImpl::Text() {
    if (Peek() == T_LABEL) {
        Token t = Take();
        std::string name = TakeText(t);
        // Only the token behind the label tells whether the label is defined by a directive or
        // marks the current location, so the label has to be taken before the decision. TakeText
        // frees the text but leaves t.position usable.
        if (StartsLabelDirective(Peek())) {
            // b_symdef: the directive defines the symbol.
            LabelDirective(ApActionMakeLabel(name, t.position), t.position);
            return;
        }
        // b_label: the label is defined here, at the current location.
        ApAction label = ApActionMakeLabel(name, t.position);
        // The label is created before its operation is parsed, so it refers to the location in
        // front of the instruction, and it remains defined if the operation then has a syntax
        // error.
        SetCurrent(t.position);
        Trace("AdLabel", {&label});
        label = AdLabel::CreateLabel(label);
        if (Peek() == T_EOL)
            return;
        Operation();
        // A label alone on its line has returned above and keeps its listing. Only one followed by
        // an operation is suppressed, and only if the creation produced an item.
        if (label.labelItem)
            label.labelItem->SuppressListing();
        return;
    }
    if (StartsOptLabelDirective(Peek())) {
        LabelDirective(ApActionMakeEmpty(), lookahead_.position);
        return;
    }
    Operation();
}

void AcParserImpl::Operation() {
    int kind = Peek();
    // Relies on the mnemonic tokens being numbered without gaps from I_CPL to I_POPI. A mnemonic
    // numbered outside that range would be parsed as a directive.
    if (kind >= I_CPL && kind <= I_POPI)
        Instruction();
    else
        Directive();
}

// ---------------------------------------------------------------------------
// Instructions

namespace {

bool IsCondition(int k) { return k == C || k == NC || k == Z || k == NZ || k == S; }

// For these tokens the kind names the register group and the value holds the index, so Register
// makes two nodes from them. M0 to M15 must be consecutive.
bool IsIndexed(int k) { return k == AREGS || (k >= M0 && k <= M15); }

bool IsBitRegister(int k) {
    if (IsIndexed(k))
        return true;
    switch (k) {
    case AP: case APC: case PSF: case IC: case IMR: case SC: case IIR: case CKCN: case WDCN:
    case A_AP: case IP: case SPpd: case SP: case IV: case BPi: case BPpi: case BPpd: case OFFS:
    case DPC: case GR: case GRL: case GRH: case GRS: case BP: case DP0i: case DP1i: case DP0pi:
    case DP1pi: case DP0pd: case DP1pd: case DP0: case DP1: case SPIpd: case GRXL: case BPea:
    case CP: case CPi: case CPpi: case CPpd: case LC0: case LC1:
        return true;
    default:
        return false;
    }
}

bool IsSourceRegister(int k) { return k == Acc || IsBitRegister(k); }

// Not the same set as the sources: SPpd and IIR can only be read, while SPpi, NUL and PFXREGS can
// only be written. A new register has to be entered in each table that applies.
bool IsDestinationRegister(int k) {
    if (IsIndexed(k) || k == PFXREGS)
        return true;
    switch (k) {
    case NUL: case Acc: case AP: case APC: case PSF: case IC: case IMR: case SPpi: case SP:
    case IV: case BPi: case BPprei: case BPpred: case OFFS: case DPC: case GR: case GRL: case BP:
    case DP0i: case DP1i: case DP0pred: case DP1pred: case DP0prei: case DP1prei: case DP0:
    case DP1: case SC: case CKCN: case WDCN: case GRH: case CP: case LC0: case LC1:
        return true;
    default:
        return false;
    }
}

} // namespace

// A register operand: one token node, or the register's code and its index.
ApAction AcParserImpl::Register(bool destination) {
    int k = Peek();
    if (destination ? !IsDestinationRegister(k) : !IsSourceRegister(k))
        Fail();
    Token t = Take();
    // An indexed register gives its kind followed by its index; any other register gives one node
    // with the scanner's code, not the token kind.
    if (IsIndexed(k) || k == PFXREGS)
        return ApActionConcat(ApActionMakeToken(k, t.position),
                              ApActionMakeToken(static_cast<int32_t>(t.value.code), t.position));
    return ApActionMakeToken(static_cast<int32_t>(t.value.code), t.position);
}

ApAction AcParserImpl::BitRegister() {
    // Narrower than the test in Register, which would let Acc through as a source.
    if (!IsBitRegister(Peek()))
        Fail();
    return Register(false);
}

ApAction AcParserImpl::TokenNode() {
    Token t = Take();
    return ApActionMakeToken(static_cast<int32_t>(t.value.code), t.position);
}

// t_imm: '#' t_expr, or t_expr, ended by the size marker.
ApAction AcParserImpl::Immediate() {
    AcSourcePos start = lookahead_.position;
    // The marker ends the list and records how the operand was written: '#' and an expression end
    // in Imm, the bare expression in Unsized.
    int32_t marker = Unsized;
    if (Peek() == '#') {
        Take();
        marker = Imm;
    }
    ApAction e = SizedExpression();
    return ApActionConcat(e, ApActionMakeToken(marker, AcSourcePos::Span(start, lastEnd_)));
}

// t_label: b_expr followed by the Unsized marker.
ApAction AcParserImpl::JumpLabel() {
    AcSourcePos start = lookahead_.position;
    ApAction e = BExpression();
    return ApActionConcat(e, ApActionMakeToken(Unsized, AcSourcePos::Span(start, lastEnd_)));
}

// After a jump mnemonic: a label, '#' and an expression, or a register.
void AcParserImpl::JumpTarget(ApAction& mnem, const AcSourcePos& start) {
    // The order matters: a token that names a source register is taken as a register and never
    // reaches JumpLabel. The mnem list may already hold a loop counter, and start is the
    // mnemonic's position, so the range covers the whole instruction.
    if (Peek() == '#') {
        Take();
        ApAction e = SizedExpression();
        SetCurrent(start);
        Trace("AbJumpImm", {&mnem, &e});
        AbJumpImm::Create(mnem, e);
    } else if (IsSourceRegister(Peek())) {
        ApAction r = Register(false);
        SetCurrent(start);
        Trace("AbJumpReg", {&mnem, &r});
        AbJumpReg::Create(mnem, r);
    } else {
        ApAction l = JumpLabel();
        SetCurrent(start);
        Trace("AbJump", {&mnem, &l});
        AbJump::Create(mnem, l);
    }
}

void AcParserImpl::Instruction() {
    Token m = Take();
    AcSourcePos start = m.position;
    int k = m.kind;
    // The token kind selects the syntax below, while the scanner's code is what the Create
    // functions receive.
    ApAction mnem = ApActionMakeMnem(static_cast<int32_t>(m.value.code), m.position);
    switch (k) {
    case I_RET:
    case I_RETI:
        // A return without a condition leaves the switch and is created as a simple instruction.
        if (IsCondition(Peek())) {
            ApAction cond = TokenNode();
            SetCurrent(start);
            Trace("AbRetc", {&mnem, &cond});
            AbRetc::Create(mnem, cond);
            return;
        }
        break;
    case I_CPL:
        if (Peek() == C) {
            Take();
            SetCurrent(start);
            Trace("AbCplC", {&mnem});
            AbCplC::Create(mnem);
            return;
        }
        break;
    case I_AND:
    case I_OR:
    case I_XOR:
    case I_ADD:
    case I_ADDC:
    case I_SUB:
    case I_SUBB:
    case I_PUSH:
    case I_CMP: {
        bool logic = k == I_AND || k == I_OR || k == I_XOR;
        // Only the three logic operations accept an accumulator bit here. For the others Accb is
        // no source register either, so it goes on to Immediate.
        if (logic && Peek() == Accb) {
            ApAction bit = TokenNode();
            SetCurrent(start);
            Trace("AbAccBit", {&mnem, &bit});
            AbAccBit::Create(mnem, bit);
        } else if (IsSourceRegister(Peek())) {
            ApAction src = Register(false);
            SetCurrent(start);
            Trace("AbRegSource", {&mnem, &src});
            AbRegSource::Create(mnem, src);
        } else {
            ApAction imm = Immediate();
            SetCurrent(start);
            Trace("AbImmSource", {&mnem, &imm});
            AbImmSource::Create(mnem, imm);
        }
        return;
    }
    case I_POP:
    case I_POPI: {
        ApAction dst = Register(true);
        SetCurrent(start);
        Trace("AbRegDest", {&mnem, &dst});
        AbRegDest::Create(mnem, dst);
        return;
    }
    case I_MOVE:
        Move(mnem, start);
        return;
    case I_JUMP:
    case I_SJUMP:
    case I_LJUMP:
    case I_CALL:
    case I_SCALL:
    case I_LCALL:
        JumpTarget(mnem, start);
        return;
    case I_JUMPC:
    case I_SJUMPC:
    case I_LJUMPC:
        // The comma is expected straight after the mnemonic token; no condition operand is parsed
        // here.
        Expect(',');
        JumpTarget(mnem, start);
        return;
    case I_DJNZ:
    case I_SDJNZ:
    case I_LDJNZ: {
        if (Peek() != LC0 && Peek() != LC1)
            Fail();
        Token counter = Take();
        // Both nodes get the span from the mnemonic to the counter. The counter's node holds its
        // token kind, LC0 or LC1, and not a scanner code.
        AcSourcePos span = AcSourcePos::Span(start, counter.position);
        ApAction djnz = ApActionConcat(ApActionMakeMnem(static_cast<int32_t>(m.value.code), span),
                                       ApActionMakeMnem(counter.kind, span));
        Expect(',');
        JumpTarget(djnz, start);
        return;
    }
    default:
        break;
    }
    if (k == I_POPI || k == I_MOVE)
        Fail();
    // t_mnemsimple: no operands.
    SetCurrent(start);
    // Surplus operands are not noticed here. For RET followed by a number the instruction is
    // created first, and the error comes from Newline, which finds the number where the line
    // should end.
    Trace("AbSimple", {&mnem});
    AbSimple::Create(mnem);
}

void AcParserImpl::Move(ApAction& mnem, const AcSourcePos& start) {
    int k = Peek();
    // The carry and the accumulator bits are not in the register tables, so both must be tested
    // before Register, which would reject them.
    if (k == C) {
        Take();
        Expect(',');
        if (Peek() == Accb) {
            ApAction bit = TokenNode();
            SetCurrent(start);
            Trace("AbAccBit", {&mnem, &bit});
            // The logic operations use the same Create function; the mnemonic tells a move from
            // them.
            AbAccBit::Create(mnem, bit);
        } else if (IsBitRegister(Peek())) {
            ApAction reg = BitRegister();
            // A bit register as the source of a move to C must name a bit, so leaving out the dot
            // is a syntax error. Acc is not a bit register and goes to Immediate.
            Expect('.');
            ApAction bit = SizedExpression();
            SetCurrent(start);
            Trace("AbMoveSrcBit", {&mnem, &reg, &bit});
            AbMoveSrcBit::Create(mnem, reg, bit);
        } else {
            ApAction imm = Immediate();
            SetCurrent(start);
            Trace("AbMoveC", {&mnem, &imm});
            AbMoveC::Create(mnem, imm);
        }
        return;
    }
    if (k == Accb) {
        ApAction bit = TokenNode();
        Expect(',');
        // An accumulator bit can be loaded only from the carry; another source is a syntax error.
        Expect(C);
        SetCurrent(start);
        Trace("AbMoveAccBit", {&mnem, &bit});
        AbMoveAccBit::Create(mnem, bit);
        return;
    }
    ApAction dst = Register(true);
    // A dot after the destination makes this a write to one bit, whose source can only be an
    // immediate. For bit 3 set from #1 the lists are the register, the expression 3, and the
    // expression 1 ending in Imm.
    if (Peek() == '.') {
        Take();
        ApAction bit = SizedExpression();
        Expect(',');
        ApAction imm = Immediate();
        SetCurrent(start);
        Trace("AbMoveDstBit", {&mnem, &dst, &bit, &imm});
        AbMoveDstBit::Create(mnem, dst, bit, imm);
        return;
    }
    Expect(',');
    if (IsSourceRegister(Peek())) {
        ApAction src = Register(false);
        SetCurrent(start);
        Trace("AbMoveRegSource", {&mnem, &dst, &src});
        AbMoveRegSource::Create(mnem, dst, src);
        return;
    }
    ApAction imm = Immediate();
    SetCurrent(start);
    Trace("AbMoveImmSource", {&mnem, &dst, &imm});
    AbMoveImmSource::Create(mnem, dst, imm);
}

// ---------------------------------------------------------------------------

int AcParse() {
    // Each parse starts with an empty lookahead and zero counters; the scanner's state is not part
    // of this object and has to be reset by the caller.
    AcParserImpl parser;
    return parser.Run();
}

namespace {
std::unique_ptr<AcInputBuffer> BuiltinInput(const std::string& text,
                                            const DiSourcePosition& position) {
    return std::make_unique<AcInputBufferBuiltin>(text, position);
}
// AcParseSourceText compares this pointer with BuiltinInput to decide whether items take the
// assembler line as their text.
AcTextInputMaker gTextInput = BuiltinInput;
} // namespace

void AcSetTextInputMaker(AcTextInputMaker maker) { gTextInput = maker ? maker : BuiltinInput; }

namespace {
// Macros, expansions and conditional levels belong to one text; every text
// starts with the radix and case sensitivity of the settings.
void ResetTextState() {
    AdMacro::Reset();
    AdConditional::Reset();
    AcState* state = AcGetState();
    state->settings.defaultRadix = state->initialSettings.defaultRadix;
    state->settings.caseSensitive = state->initialSettings.caseSensitive;
}
} // namespace

void AcParseSourceText(OgAsmSource& source, const DiSourcePosition& position) {
    AcState* state = AcGetState();
    // The added newline ends the last line, and the one blank in front is what
    // SetFirstLinePadding(1) accounts for, so both must change together. The input is declared
    // before the cleanup object and therefore outlives it, which lets the scanner be reset while
    // its input still exists.
    std::unique_ptr<AcInputBuffer> input = gTextInput(" " + source.text + "\n", position);
    // The scanner lets go of the input and the parse's nodes are freed also
    // when the console ends the run in the middle of the parse.
    struct Cleanup {
        ~Cleanup() {
            ApExprNode::DeleteAll();
            ApActionDeleteAll();
            AcScan::Reset();
            ResetTextState();
        }
    } cleanup;
    AcScan::Reset();
    ResetTextState();
    AcScan::AttachInput(input.get());
    AcScan::SetFirstLinePadding(1);
    state->phase = 2;
    try {
        AcParse();
    } catch (const ScanFailure&) {
        // A body without its end: the rest of the text is not parsed.
    }
    // Also reached after a ScanFailure. It must come before the cleanup, which resets the
    // conditional levels.
    AdConditional::EndOfText();
    state->phase = 5;
    // The compiler's text stands at the C source it was made for: its items
    // list the assembler line itself, not that source line.
    if (gTextInput == BuiltinInput) {
        // Only the first line counts, without its leading blanks and tabs: two blanks, NOP, a
        // newline and more text give NOP. A text of blanks alone gives an empty line. Each item in
        // the list gets this line, including those made from later lines, except the items that
        // come from an expansion.
        size_t first = source.text.find_first_not_of(" \t");
        std::string line = first == std::string::npos ? std::string() : source.text.substr(first);
        line = line.substr(0, line.find('\n'));
        for (auto it = state->items->Begin(); it != state->items->End(); ++it) {
            if (!(*it)->FromExpansion())
                (*it)->KeepLineText(line);
        }
    }
}
