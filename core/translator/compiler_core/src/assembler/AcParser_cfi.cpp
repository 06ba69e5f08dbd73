// The operands of the CFI directive: names blocks, common and data blocks
// and their rules. Only an assembling run applies them to the process-wide
// CFI builders; a measuring run reads the same text and leaves them alone.
#include "assembler/AcParserImpl.h"

#include "assembler/AcState.h"
#include "assembler/AeValue64.h"
#include "assembler/ApCfiOutput.h"
#include "cfi/ACfiNames.h"

#include <iterator>
#include <memory>

using namespace AcTok;

namespace {

// The kind of block started last: its builder takes the block's directives.
enum OpenBuilder { kNone, kCommon, kData };
OpenBuilder gOpenBuilder = kNone;

DiSourceRange Range(const AcSourcePos& from, const AcSourcePos& to) {
    return AcSourcePos::ToRange(AcSourcePos::Span(from, to));
}

}  // namespace

std::string AcParserImpl::CfiIdent(AcSourcePos* position) {
    if (Peek() != T_IDENT)
        Fail();
    Token t = Take();
    if (position)
        *position = t.position;
    return TakeText(t);
}

int64_t AcParserImpl::CfiInt(AcSourcePos* position) {
    if (Peek() != T_INT)
        Fail();
    Token t = Take();
    if (position)
        *position = t.position;
    int64_t v = t.value.value ? t.value.value->ToInt64() : 0;
    Free(t);
    return v;
}

void AcParserImpl::CfiSkipLine() {
    while (Peek() != T_EOL && Peek() > 0) {
        Token t = Take();
        Free(t);
    }
}

int32_t AcParserImpl::CfiSegmentKind() {
    static const int kinds[] = {T_CFI_UNTYPED,  T_CFI_CODE,      T_CFI_CONST,     T_CFI_DATA,
                                T_CFI_NEARCODE, T_CFI_NEARCONST, T_CFI_NEARDATA,  T_CFI_FARCODE,
                                T_CFI_FARCONST, T_CFI_FARDATA,   T_CFI_HUGECODE,  T_CFI_HUGECONST,
                                T_CFI_HUGEDATA, T_CFI_XDATA,     T_CFI_IDATA,     T_CFI_BIT,
                                T_CFI_REGISTER};
    int k = Peek();
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kinds)); ++i) {
        if (k == kinds[i]) {
            Token t = Take();
            Free(t);
            return i;
        }
    }
    if (k != T_IDENT)
        Fail();
    Token t = Take();
    Free(t);
    return 0;
}

// The entries of one names directive, each applied as it is read.
void AcParserImpl::CfiNamesList(int kind, bool apply) {
    ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
    ACfiNamesBuilder& names = ACfiNamesBuilder::Instance();
    auto applyEntry = [&](const AcSourcePos& from, ACfiNamesBuilder::Directive& d) {
        if (!apply)
            return;
        out.SetPosition(Range(from, lastEnd_));
        names.ApplyDirective(&out, d);
    };
    for (;;) {
        Peek();
        AcSourcePos from = lookahead_.position;
        switch (kind) {
        case T_CFI_STACKFRAME: {
            std::string name = CfiIdent();
            std::string resource = CfiIdent();
            int32_t segKind = CfiSegmentKind();
            ACfiNamesBuilder::StackFrame d(name, resource, segKind);
            applyEntry(from, d);
            break;
        }
        case T_CFI_STATICOVERLAYFRAME: {
            std::string name = CfiIdent();
            std::string segment = CfiIdent();
            ACfiNamesBuilder::StaticOverlayFrame d(name, segment);
            applyEntry(from, d);
            break;
        }
        case T_CFI_BASEADDRESS: {
            std::string name = CfiIdent();
            int32_t segKind = CfiSegmentKind();
            ACfiNamesBuilder::BaseAddress d(name, segKind);
            applyEntry(from, d);
            break;
        }
        case T_CFI_RESOURCE:
        case T_CFI_VIRTUALRESOURCE: {
            // A bad entry is reported and passed over up to the next comma.
            const char* bad = nullptr;
            AcSourcePos badAt = from;
            std::string name;
            int64_t bits = 0;
            if (Peek() != T_IDENT) {
                bad = "Expected 'name : bitsize'";
            } else {
                name = CfiIdent(&badAt);
                if (Peek() != ':') {
                    bad = "Expected 'name : bitsize'";
                } else {
                    Token colon = Take();
                    Free(colon);
                    if (Peek() != T_INT)
                        bad = "Expected an integer larger than zero";
                    else
                        bits = CfiInt();
                }
            }
            if (bad) {
                if (Peek() != T_EOL && Peek() > 0)
                    badAt = AcSourcePos::Span(badAt, lookahead_.position);
                while (Peek() != ',' && Peek() != T_EOL && Peek() > 0) {
                    Token t = Take();
                    Free(t);
                }
                if (apply) {
                    out.SetPosition(AcSourcePos::ToRange(badAt));
                    out.Error(bad);
                }
                break;
            }
            if (kind == T_CFI_RESOURCE) {
                ACfiNamesBuilder::Resource d(name, static_cast<int32_t>(bits));
                applyEntry(from, d);
            } else {
                ACfiNamesBuilder::VirtualResource d(name, static_cast<int32_t>(bits));
                applyEntry(from, d);
            }
            break;
        }
        case T_CFI_FRAMECELL: {
            std::string name = CfiIdent();
            std::string cfa = CfiIdent();
            Expect('(');
            bool negate = false;
            if (Peek() == '+' || Peek() == '-') {
                Token sign = Take();
                negate = sign.kind == '-';
                Free(sign);
            }
            int64_t offset = CfiInt();
            if (negate)
                offset = -offset;
            Expect(')');
            Expect(':');
            int64_t bits = CfiInt();
            ACfiNamesBuilder::FrameCell d(name, cfa, static_cast<int32_t>(offset),
                                          static_cast<int32_t>(bits));
            applyEntry(from, d);
            break;
        }
        case T_CFI_RESOURCEPARTS: {
            std::string name = CfiIdent();
            std::vector<std::string> parts;
            parts.push_back(CfiIdent());
            while (Peek() == ',') {
                Token comma = Take();
                Free(comma);
                parts.push_back(CfiIdent());
            }
            ACfiNamesBuilder::ResourceParts d(name, std::move(parts));
            applyEntry(from, d);
            return;
        }
        default:
            Fail();
        }
        if (Peek() != ',')
            return;
        Token comma = Take();
        Free(comma);
    }
}

// A rule of a common or data block: its target, then what it is; from is
// where the line's thread name or target starts.
void AcParserImpl::CfiRule(const AcSourcePos& from, bool apply) {
    ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
    CfiIdent();
    if (apply && gOpenBuilder == kNone) {
        out.SetPosition(Range(from, lastEnd_));
        out.Error("No block currently open");
    }
    if (Peek() == T_EOL || Peek() <= 0)
        Fail();
    if (gOpenBuilder != kNone) {
        // The rules of open blocks are not recorded yet.
        CfiSkipLine();
        return;
    }
    bool usage = Peek() == T_CFI_USED || Peek() == T_CFI_NOTUSED;
    CfiSkipLine();
    if (apply && !usage) {
        out.SetPosition(Range(from, lastEnd_));
        out.Error("No common or data block open for this directive");
    }
}

void AcParserImpl::CfiArguments() {
    AcState* state = AcGetState();
    bool apply = state && state->mode == 2;
    ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
    ACfiNamesBuilder& names = ACfiNamesBuilder::Instance();
    Peek();
    AcSourcePos from = lookahead_.position;
    switch (Peek()) {
    case T_CFI_STARTNAMES: {
        Token w = Take();
        Free(w);
        std::string name = CfiIdent();
        if (Peek() == T_CFI_EXTENDS) {
            Token e = Take();
            Free(e);
            std::string base = CfiIdent();
            if (apply) {
                out.SetPosition(Range(from, lastEnd_));
                names.StartExtension(out, name, base);
            }
        } else if (apply) {
            out.SetPosition(Range(from, lastEnd_));
            names.Start(out, name);
        }
        return;
    }
    case T_CFI_ENDNAMES: {
        Token w = Take();
        Free(w);
        std::string name = CfiIdent();
        if (apply) {
            out.SetPosition(Range(from, lastEnd_));
            names.End(out, name);
        }
        return;
    }
    case T_CFI_STACKFRAME:
    case T_CFI_STATICOVERLAYFRAME:
    case T_CFI_BASEADDRESS:
    case T_CFI_RESOURCE:
    case T_CFI_VIRTUALRESOURCE:
    case T_CFI_FRAMECELL:
    case T_CFI_RESOURCEPARTS: {
        Token w = Take();
        Free(w);
        CfiNamesList(w.kind, apply);
        return;
    }
    // Common and data blocks are not built yet: the lines that start and
    // end them are read for their form only, and the rules and directives
    // inside them are read over.
    case T_CFI_STARTCOMMON:
    case T_CFI_STARTBLOCK: {
        Token w = Take();
        Free(w);
        CfiIdent();
        if (w.kind == T_CFI_STARTCOMMON && Peek() == T_CFI_EXTENDS) {
            Token e = Take();
            Free(e);
            CfiIdent();
        }
        Expect(T_CFI_USING);
        CfiIdent();
        if (apply)
            gOpenBuilder = w.kind == T_CFI_STARTCOMMON ? kCommon : kData;
        return;
    }
    case T_CFI_ENDCOMMON:
    case T_CFI_ENDBLOCK: {
        Token w = Take();
        Free(w);
        CfiIdent();
        if (apply)
            gOpenBuilder = kNone;
        return;
    }
    default:
        break;
    }
    // [ (thread) ] then a rule's target or a directive of a common or data
    // block.
    if (Peek() == '(') {
        Token open = Take();
        Free(open);
        CfiIdent();
        Expect(')');
    }
    switch (Peek()) {
    case T_IDENT:
        CfiRule(from, apply);
        return;
    case T_CFI_CODEALIGN:
    case T_CFI_DATAALIGN:
    case T_CFI_RETURNADDRESS:
    case T_CFI_INITIALROW:
    case T_CFI_FUNCTION:
    case T_CFI_NOFUNCTION:
    case T_CFI_PICKER:
    case T_CFI_CONDITIONAL:
    case T_CFI_VALID:
    case T_CFI_INVALID:
    case T_CFI_REMEMBERSTATE:
    case T_CFI_RESTORESTATE:
        CfiSkipLine();
        return;
    default:
        Fail();
    }
}
