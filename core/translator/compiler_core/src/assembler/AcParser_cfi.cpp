// The operands of the CFI directive: names blocks, common and data blocks
// and their rules. Only an assembling run applies them to the process-wide
// CFI builders; a measuring run reads the same text and leaves them alone.
#include "assembler/AcParserImpl.h"

#include "assembler/AcState.h"
#include "assembler/AeValue64.h"
#include "assembler/AdFunction.h"
#include "assembler/ApCfiExpr.h"
#include "assembler/ApCfiOutput.h"
#include "cfi/ACfiBlocks.h"
#include "cfi/ACfiNames.h"

#include <iterator>
#include <memory>

using namespace AcTok;

namespace {

// The builder of the kind of block started last: it takes the block's rules.
ACfiBlockBuilder* gOpenBuilder = nullptr;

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

// The value of an operand expression when it is absolute, else 0.
int64_t AcParserImpl::CfiValue() {
    ApAction e = SizedExpression();
    return ApActionValueOrZero(e).ToInt64();
}

// cfi_expression: a name, or a primary.
ApCfiExprPtr AcParserImpl::CfiExpression() {
    if (Peek() == T_IDENT) {
        Token t = Take();
        DiSourceRange range = Range(t.position, t.position);
        return std::make_unique<ApCfiExprIdentifier>(range, ACfiRowBuilder::Instance(),
                                                     TakeText(t));
    }
    return CfiPrimary();
}

// cfi_primary: a signed constant or an operator form.
ApCfiExprPtr AcParserImpl::CfiPrimary() {
    Depth depth(*this);
    ACfiRowBuilder& resolver = ACfiRowBuilder::Instance();
    Peek();
    AcSourcePos from = lookahead_.position;
    int k = Peek();
    if (k == T_INT || k == '+' || k == '-') {
        bool negate = false;
        if (k != T_INT) {
            Token sign = Take();
            negate = sign.kind == '-';
            Free(sign);
        }
        int64_t value = CfiInt();
        if (negate)
            value = static_cast<int64_t>(0 - static_cast<uint64_t>(value));
        return std::make_unique<ApCfiExprConstant>(Range(from, lastEnd_), resolver, value);
    }
    static const std::pair<int, int32_t> unary[] = {
        {T_CFI_UMINUS, 1}, {T_CFI_COMPLEMENT, 2}, {NOT, 3}};
    static const std::pair<int, int32_t> binary[] = {
        {T_CFI_ADD, 1},     {T_CFI_SUB, 2},      {T_CFI_MUL, 3},      {T_CFI_DIV, 4},
        {MOD, 5},           {XOR, 6},            {AND, 7},            {OR, 8},
        {T_CFI_LSHIFT, 9},  {T_CFI_RSHIFTL, 10}, {T_CFI_RSHIFTA, 11}, {EQ, 12},
        {NE, 13},           {LT, 14},            {LE, 15},            {GT, 16},
        {GE, 17}};
    auto word = [this] {
        Token w = Take();
        Free(w);
        Expect('(');
    };
    for (const auto& [token, op] : unary) {
        if (k != token)
            continue;
        word();
        ApCfiExprPtr operand = CfiExpression();
        Expect(')');
        return ApCfiExprUnary::Make(Range(from, lastEnd_), resolver, op, std::move(operand));
    }
    for (const auto& [token, op] : binary) {
        if (k != token)
            continue;
        word();
        ApCfiExprPtr left = CfiExpression();
        Expect(',');
        ApCfiExprPtr right = CfiExpression();
        Expect(')');
        return ApCfiExprBinary::Make(Range(from, lastEnd_), resolver, op, std::move(left),
                                     std::move(right));
    }
    switch (k) {
    case T_CFI_IF: {
        word();
        ApCfiExprPtr first = CfiExpression();
        Expect(',');
        ApCfiExprPtr second = CfiExpression();
        Expect(',');
        ApCfiExprPtr third = CfiExpression();
        Expect(')');
        return std::make_unique<ApCfiExprTrinary>(Range(from, lastEnd_), resolver, 1,
                                                  std::move(first), std::move(second),
                                                  std::move(third));
    }
    case T_CFI_FRAME: {
        word();
        std::string cfa = CfiIdent();
        Expect(',');
        int64_t offset = CfiValue();
        Expect(',');
        int64_t size = CfiValue();
        Expect(')');
        return std::make_unique<ApCfiExprFrame>(Range(from, lastEnd_), resolver, offset, cfa,
                                                size);
    }
    case T_CFI_LITERAL: {
        word();
        int64_t value = CfiValue();
        Expect(')');
        return std::make_unique<ApCfiExprLiteral>(DiSourceRange(), resolver, value);
    }
    case T_CFI_LOAD: {
        word();
        int64_t size = CfiValue();
        Expect(',');
        int32_t kind = CfiSegmentKind();
        Expect(',');
        ApCfiExprPtr operand = CfiExpression();
        Expect(')');
        return std::make_unique<ApCfiExprLoad>(Range(from, lastEnd_), resolver,
                                               std::move(operand), size, kind);
    }
    default:
        Fail();
    }
}

// A rule of a common or data block: its target, then what it is; from is
// where the line's thread name or target starts.
void AcParserImpl::CfiRule(const AcSourcePos& from, const std::string* thread, bool apply) {
    ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
    ACfiRowBuilder& rows = ACfiRowBuilder::Instance();
    std::string target = CfiIdent();
    ACfiBlockBuilder* builder = gOpenBuilder;
    // The row is open from the target to the end of the rule.
    struct RowScope {
        ACfiRowBuilder& rows;
        ApCfiOutputBuilder& out;
        ACfiBlockBuilder* builder;
        bool open = false;
        ~RowScope() {
            if (open)
                rows.EndRow(&out, builder);
        }
    } scope{rows, out, builder};
    if (apply) {
        out.SetPosition(Range(from, lastEnd_));
        rows.StartRow(&out, thread, builder, target);
        scope.open = true;
    }

    std::unique_ptr<ACfiBlockBuilder::Directive> directive;
    ApCfiExprPtr expression;
    bool usage = false;
    bool used = false;
    switch (Peek()) {
    case T_CFI_UNDEFINED:
    case T_CFI_SAMEVALUE:
    case T_CFI_CONCAT: {
        Token w = Take();
        Free(w);
        if (w.kind == T_CFI_UNDEFINED)
            directive = std::make_unique<ACfiBlockBuilder::Undefined>(target);
        else if (w.kind == T_CFI_SAMEVALUE)
            directive = std::make_unique<ACfiBlockBuilder::Samevalue>(target);
        else
            directive = std::make_unique<ACfiBlockBuilder::Concat>(target);
        break;
    }
    case T_CFI_USED:
    case T_CFI_NOTUSED: {
        Token w = Take();
        Free(w);
        usage = true;
        used = w.kind == T_CFI_USED;
        break;
    }
    case T_CFI_FRAME: {
        // FRAME(base, offset) is an offset rule; with a size it is a
        // frame expression.
        Peek();
        AcSourcePos at = lookahead_.position;
        Token w = Take();
        Free(w);
        Expect('(');
        std::string base = CfiIdent();
        Expect(',');
        int64_t offset = CfiValue();
        if (Peek() == ')') {
            Take();
            directive = std::make_unique<ACfiBlockBuilder::Offset>(target, base,
                                                                   static_cast<int32_t>(offset));
            break;
        }
        Expect(',');
        int64_t size = CfiValue();
        Expect(')');
        expression = std::make_unique<ApCfiExprFrame>(Range(at, lastEnd_),
                                                      ACfiRowBuilder::Instance(), offset, base,
                                                      size);
        break;
    }
    case T_IDENT: {
        Token t = Take();
        std::string name = TakeText(t);
        int k = Peek();
        if (k == '+' || k == ',' || k == '-') {
            Token sign = Take();
            Free(sign);
            int64_t value = CfiValue();
            if (k == '-')
                value = static_cast<int64_t>(0 - static_cast<uint64_t>(value));
            directive = std::make_unique<ACfiBlockBuilder::Offset>(target, name,
                                                                   static_cast<int32_t>(value));
        } else {
            directive = std::make_unique<ACfiBlockBuilder::Copy>(target, name);
        }
        break;
    }
    default:
        expression = CfiPrimary();
        break;
    }
    if (!apply)
        return;

    // The rule itself, while its row is open.
    out.SetPosition(Range(from, lastEnd_));
    if (usage) {
        ACfiCommonBuilder::Usage d(target, used);
        ACfiCommonBuilder::Instance().ApplyDirective(out, d);
        return;
    }
    if (!builder) {
        out.Error("No common or data block open for this directive");
        return;
    }
    if (expression)
        directive = std::make_unique<ACfiBlockBuilder::Assign>(
            target, ApCfiExprNode::BuildRoot(*expression));
    builder->ApplyDirective(out, *directive);
}

// The directives of common and data blocks other than rules.
void AcParserImpl::CfiBlockDirective(const AcSourcePos& from, const std::string* thread,
                                     bool apply) {
    ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
    Token w = Take();
    Free(w);
    std::unique_ptr<ACfiBlockBuilder::Directive> directive;
    bool common = true;
    switch (w.kind) {
    case T_CFI_CODEALIGN:
        directive = std::make_unique<ACfiCommonBuilder::CodeAlign>(static_cast<int32_t>(CfiValue()));
        break;
    case T_CFI_DATAALIGN:
        directive = std::make_unique<ACfiCommonBuilder::DataAlign>(static_cast<int32_t>(CfiValue()));
        break;
    case T_CFI_RETURNADDRESS: {
        std::string name = CfiIdent();
        int32_t kind = CfiSegmentKind();
        directive = std::make_unique<ACfiCommonBuilder::ReturnAddress>(name, kind);
        break;
    }
    case T_CFI_INITIALROW:
        directive = std::make_unique<ACfiCommonBuilder::InitialRow>();
        break;
    case T_CFI_FUNCTION:
        common = false;
        directive = std::make_unique<ACfiDataBuilder::Function>(CfiIdent());
        break;
    case T_CFI_NOFUNCTION:
        common = false;
        directive = std::make_unique<ACfiDataBuilder::Nofunction>();
        break;
    case T_CFI_PICKER:
        common = false;
        directive = std::make_unique<ACfiDataBuilder::Picker>();
        break;
    case T_CFI_CONDITIONAL: {
        common = false;
        std::vector<std::string> labels;
        labels.push_back(CfiIdent());
        while (Peek() == ',') {
            Token comma = Take();
            Free(comma);
            labels.push_back(CfiIdent());
        }
        directive = std::make_unique<ACfiDataBuilder::Conditional>(std::move(labels));
        break;
    }
    case T_CFI_VALID:
    case T_CFI_INVALID:
        common = false;
        directive = std::make_unique<ACfiDataBuilder::Valid>(w.kind == T_CFI_VALID ? 1 : 0);
        break;
    case T_CFI_REMEMBERSTATE:
    case T_CFI_RESTORESTATE:
        common = false;
        directive = std::make_unique<ACfiDataBuilder::State>(w.kind == T_CFI_REMEMBERSTATE ? 0 : 1);
        break;
    default:
        Fail();
    }
    if (!apply)
        return;
    out.SetPosition(Range(from, lastEnd_));
    ACfiBlockBuilder& builder = common ? static_cast<ACfiBlockBuilder&>(ACfiCommonBuilder::Instance())
                                       : static_cast<ACfiBlockBuilder&>(ACfiDataBuilder::Instance());
    builder.FindOpenBlock(out, thread);
    builder.ApplyDirective(out, *directive);
    builder.ResetCurrentBlock();
}

std::pair<ACfiOutput::RowCallback, void*> AcParserImpl::CfiArguments() {
    AcState* state = AcGetState();
    bool apply = state && state->mode == 2;
    ApCfiOutputBuilder& out = ApCfiOutputBuilder::Instance();
    ACfiNamesBuilder& names = ACfiNamesBuilder::Instance();
    ACfiCommonBuilder& commons = ACfiCommonBuilder::Instance();
    Peek();
    AcSourcePos from = lookahead_.position;
    auto done = [&]() -> std::pair<ACfiOutput::RowCallback, void*> {
        if (!apply)
            return {nullptr, nullptr};
        return out.TakeRowCallback();
    };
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
        return done();
    }
    case T_CFI_ENDNAMES: {
        Token w = Take();
        Free(w);
        std::string name = CfiIdent();
        if (apply) {
            out.SetPosition(Range(from, lastEnd_));
            names.End(out, name);
        }
        return done();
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
        return done();
    }
    case T_CFI_STARTCOMMON: {
        Token w = Take();
        Free(w);
        std::string name = CfiIdent();
        std::string base;
        bool extends = false;
        if (Peek() == T_CFI_EXTENDS) {
            Token e = Take();
            Free(e);
            base = CfiIdent();
            extends = true;
        }
        Expect(T_CFI_USING);
        std::string namesName = CfiIdent();
        if (apply) {
            out.SetPosition(Range(from, lastEnd_));
            bool started = extends ? commons.StartExtension(out, name, namesName, base)
                                   : commons.Start(out, name, namesName);
            if (started)
                gOpenBuilder = &commons;
        }
        return done();
    }
    case T_CFI_ENDCOMMON: {
        Token w = Take();
        Free(w);
        std::string name = CfiIdent();
        if (apply) {
            out.SetPosition(Range(from, lastEnd_));
            commons.End(out, name);
            gOpenBuilder = nullptr;
        }
        return done();
    }
    case T_CFI_STARTBLOCK: {
        Token w = Take();
        Free(w);
        AcSourcePos at;
        std::string name = CfiIdent(&at);
        Expect(T_CFI_USING);
        std::string common = CfiIdent();
        if (apply) {
            out.SetPosition(Range(from, lastEnd_));
            if (AdCfi::BeginDataBlock(name, common, Range(at, at)))
                gOpenBuilder = &ACfiDataBuilder::Instance();
        }
        return done();
    }
    case T_CFI_ENDBLOCK: {
        Token w = Take();
        Free(w);
        AcSourcePos at;
        std::string name = CfiIdent(&at);
        if (apply) {
            out.SetPosition(Range(from, lastEnd_));
            AdCfi::EndDataBlock(name, Range(at, at));
            gOpenBuilder = nullptr;
        }
        return done();
    }
    default:
        break;
    }
    // [ (thread) ] then a rule's target or a directive of a common or data
    // block.
    std::string thread;
    bool hasThread = false;
    if (Peek() == '(') {
        Token open = Take();
        Free(open);
        thread = CfiIdent();
        hasThread = true;
        Expect(')');
    }
    const std::string* threadName = hasThread ? &thread : nullptr;
    switch (Peek()) {
    case T_IDENT:
        CfiRule(from, threadName, apply);
        return done();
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
        CfiBlockDirective(from, threadName, apply);
        return done();
    default:
        Fail();
    }
}
