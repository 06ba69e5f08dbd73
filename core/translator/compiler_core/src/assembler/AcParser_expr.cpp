// The assembler grammar's expressions: operators by precedence, primaries,
// the segment and size functions, strings and the sized operand forms.
#include "assembler/AcAsmListItem.h"
#include "assembler/AcParserImpl.h"
#include "target/maxq/TaTargetConfig.h"

using namespace AcTok;

namespace {

struct BinaryOperator {
    int code;
    int level;
};

// Two-operand operators: code and precedence level (higher binds tighter);
// code 0 for a token that is none.
BinaryOperator Binary(int kind) {
    switch (kind) {
    case '?': return {40023, 1};
    case OROR: case OR: return {40009, 2};
    // Word and symbol spellings of one operation share a code. AND and && are the logical
    // operators of level 4, while BINAND and & are the bitwise ones of level 7 and bind tighter.
    case XOR: return {40010, 3};
    case ANDAND: case AND: return {40011, 4};
    case '|': case BINOR: return {40005, 5};
    case '^': case BINXOR: return {40006, 6};
    case '&': case BINAND: return {40007, 7};
    case EQ: case '=': case EQEQ: return {40013, 8};
    case NE: case LTGT: case NOTEQ: return {40014, 8};
    case '<': case LT: return {40015, 9};
    case LTEQ: case LE: return {40016, 9};
    case '>': case GT: return {40017, 9};
    case GTEQ: case GE: return {40018, 9};
    case UGT: return {40019, 9};
    case ULT: return {40020, 9};
    case LTLT: case SHL: return {40021, 10};
    case GTGT: case SHR: return {40022, 10};
    case '+': return {40003, 11};
    case '-': return {40004, 11};
    case '*': return {40000, 12};
    case '/': return {40001, 12};
    case '%': case MOD: return {40002, 12};
    default: return {0, 0};
    }
}

// One-operand operators over a primary; 0 for a token that is none.
int Unary(int kind) {
    switch (kind) {
    case '~': case BINNOT: return 40008;
    case '!': case NOT: return 40012;
    // Minus and plus get codes of their own here. XContinue asks Binary after an operand and
    // XBarePrimary asks Unary before one, so the place of the sign decides which it is.
    case '-': return 40037;
    case '+': return 40038;
    case BYTE1: case LOW: return 40025;
    case BYTE2: case HIGH: return 40026;
    case BYTE3: return 40027;
    case BYTE4: return 40028;
    case DATE: return 40029;
    case HWRD: return 40030;
    case LWRD: return 40032;
    default: return 0;
    }
}

ApExprValue Value(ApExprNode* node) {
    ApExprValue v;
    v.node = node;
    return v;
}

// Without a target configuration the answer is false, and word operands then take the masked form
// in SizedExpression.
bool IsMaxq68() { return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68(); }

} // namespace

bool AcParserImpl::StartsString() {
    // Only looks ahead and takes nothing. A T_CHAR, the one-character literal in single quotes, is
    // no string here and is read as an integer by XBarePrimary.
    int k = Peek();
    return k == T_SQ_STR || k == T_DQ_STR;
}

// x_expr: operators by precedence, every level left-associative.
ApExprValue AcParserImpl::XExpression(int level) {
    Depth depth(*this);
    // Fills lookahead_, so that the start position read next belongs to the first token of this
    // expression.
    Peek();
    AcSourcePos start = lookahead_.position;
    // An operand is read first and then every operator of at least this level. In 2 + 3 * 4 the
    // plus asks for a right side of level 12, which takes 3 * 4 whole before the sum is built.
    return XContinue(XOperand(), start, level);
}

// The operators after a left operand, at the level and tighter.
ApExprValue AcParserImpl::XContinue(ApExprValue left, const AcSourcePos& start, int level) {
    for (;;) {
        BinaryOperator op = Binary(Peek());
        if (!op.code || op.level < level)
            return left;
        Take();
        if (op.code == 40023) {
            // x_expr '?' x_expr ':' x_expr
            ApExprValue then = XExpression(1);
            Expect(':');
            ApExprValue otherwise = XExpression(2);
            left = Value(ApExprNode::MakeOperator(40023, left.node, then.node, otherwise.node,
                                                  AcSourcePos::Span(start, lastEnd_)));
            continue;
        }
        // One level higher keeps equal operators to the left. In 8 - 3 - 2 the right side of the
        // first minus stops at the second, so the result is (8 - 3) - 2 = 3.
        ApExprValue right = XExpression(op.level + 1);
        // A node has a left, a middle and a right place. Two-operand operators leave the middle
        // one null, and one-operand operators fill only the left.
        left = Value(ApExprNode::MakeOperator(op.code, left.node, nullptr, right.node,
                                              AcSourcePos::Span(start, lastEnd_)));
    }
}

// x_str op x_str for the equality operators, or a primary.
ApExprValue AcParserImpl::XOperand() {
    Peek();
    if (!StartsString())
        return XPrimary();
    AcSourcePos start = lookahead_.position;
    ApExprValue left = XString();
    int k = Peek();
    BinaryOperator op = Binary(k);
    // A string has no value of its own in an expression, so it must be one side of an equality
    // test whose other side is a string too.
    if (op.code != 40013 && op.code != 40014)
        Fail();
    Take();
    if (!StartsString())
        Fail();
    ApExprValue right = XString();
    return Value(ApExprNode::MakeOperator(op.code, left.node, nullptr, right.node,
                                          AcSourcePos::Span(start, lastEnd_)));
}

// x_str: x_sqstr_nochar or x_dqstr.
ApExprValue AcParserImpl::XString() {
    // The token kind is not checked, so callers must have seen StartsString return true.
    Token t = Take();
    bool dq = t.kind == T_DQ_STR;
    std::string text = TakeText(t);
    return Value(ApExprNode::MakeString(text, dq, t.position));
}

// x_primary: '(' x_expr ')' or a bare primary.
ApExprValue AcParserImpl::XPrimary() {
    Depth depth(*this);
    if (Peek() == '(') {
        Take();
        // Parentheses start again at the lowest level and leave no node behind; the shape of the
        // tree keeps the grouping.
        ApExprValue inner = XExpression(1);
        Expect(')');
        return inner;
    }
    return XBarePrimary();
}

ApExprValue AcParserImpl::XName() {
    Token t = Expect(T_IDENT);
    std::string name = TakeText(t);
    // The name becomes a string node and not a symbol node, unlike a T_IDENT met in an ordinary
    // expression.
    return Value(ApExprNode::MakeString(name, false, t.position));
}

// x_args: empty, or arguments separated by ',' (operator 44).
ApExprValue AcParserImpl::XArgs() {
    AcSourcePos start = lookahead_.position;
    if (Peek() == ')')
        return Value(ApExprNode::MakeEmpty(start));
    ApExprValue list = XExpression(1);
    // A comma is no operator for Binary, so each argument ends there. Three arguments a, b, c
    // become ((a, b), c), and a single one is returned without any operator 44.
    while (Peek() == ',') {
        Take();
        ApExprValue arg = XExpression(1);
        list = Value(ApExprNode::MakeOperator(44, list.node, nullptr, arg.node,
                                              AcSourcePos::Span(start, lastEnd_)));
    }
    return list;
}

ApExprValue AcParserImpl::XBarePrimary() {
    int k = Peek();
    AcSourcePos start = lookahead_.position;
    switch (k) {
    case T_INT:
    case T_CHAR: {
        Token t = Take();
        // The value is copied out before Free gives the token's own one back.
        AeValue64 v = *t.value.value;
        Free(t);
        return Value(ApExprNode::MakeInteger(v, t.position));
    }
    case '$': {
        Token t = Take();
        const AeLabelExpression* mark = AdPlc::Create(AcSourcePos::ToRange(t.position));
        return Value(ApExprNode::MakePlc(mark, t.position));
    }
    case T_IDENT: {
        Token t = Take();
        std::string name = TakeText(t);
        return Value(ApExprNode::MakeSymbol(name, t.position));
    }
    case T_FUNC: {
        Take();
        Expect('(');
        ApExprValue args = XArgs();
        Expect(')');
        return Value(ApExprNode::MakeOperator(40024, args.node, nullptr, nullptr,
                                              AcSourcePos::Span(start, lastEnd_)));
    }
    case LOC:
    case PRM: {
        Take();
        Expect('(');
        Token s = Expect(T_IDENT);
        std::string symbolName = TakeText(s);
        ApExprNode* symbol = ApExprNode::MakeSymbol(symbolName, s.position);
        Expect(',');
        ApExprValue name = XName();
        Expect(',');
        ApExprValue e = XExpression(1);
        Expect(')');
        // The symbol goes left, the name in the middle and the expression right; the two functions
        // differ only in the code.
        return Value(ApExprNode::MakeOperator(k == LOC ? 40031 : 40033, symbol, name.node, e.node,
                                              AcSourcePos::Span(start, lastEnd_)));
    }
    case SFB:
    case SFE: {
        Take();
        int code = k == SFB ? 40034 : 40035;
        ApExprValue name;
        ApExprNode* offset = nullptr;
        if (Peek() == '(') {
            Take();
            name = XName();
            if (Peek() != ')')
                offset = XExpression(1).node;
            Expect(')');
        } else {
            name = XName();
        }
        AcSourcePos span = AcSourcePos::Span(start, lastEnd_);
        // Without an offset a default integer node is put in, so the right side of these operators
        // is never null.
        if (!offset)
            offset = ApExprNode::MakeInteger(AeValue64(), span);
        return Value(ApExprNode::MakeOperator(code, name.node, nullptr, offset, span));
    }
    case SIZEOF: {
        Take();
        ApExprValue name;
        if (Peek() == '(') {
            Take();
            name = XName();
            Expect(')');
        } else {
            name = XName();
        }
        AcSourcePos span = AcSourcePos::Span(start, lastEnd_);
        // SIZEOF has no code of its own. It is built as the SFE of the segment minus its SFB, both
        // with a default offset and both holding the same name node.
        ApExprNode* end = ApExprNode::MakeOperator(40035, name.node, nullptr,
                                                   ApExprNode::MakeInteger(AeValue64(), span), span);
        ApExprNode* begin = ApExprNode::MakeOperator(
            40034, name.node, nullptr, ApExprNode::MakeInteger(AeValue64(), span), span);
        return Value(ApExprNode::MakeOperator(40004, end, nullptr, begin, span));
    }
    default:
        break;
    }
    if (int code = Unary(k)) {
        Take();
        // Taking a primary, not an expression, makes these operators bind tighter than any
        // two-operand one: -2 * 3 is (-2) * 3, and LOW a + b adds b to LOW a. Several may stand in
        // a row.
        ApExprValue operand = XPrimary();
        return Value(ApExprNode::MakeOperator(code, operand.node, nullptr, nullptr,
                                              AcSourcePos::Span(start, lastEnd_)));
    }
    Fail();
}

// b_expr: an expression wrapped into an expression node.
ApAction AcParserImpl::BExpression() {
    Peek();
    AcSourcePos start = lookahead_.position;
    ApExprValue e = XExpression(1);
    return ApActionMakeExpression(e, AcSourcePos::Span(start, lastEnd_));
}

// t_expr: an operand expression with an optional size keyword.
ApAction AcParserImpl::SizedExpression() {
    int k = Peek();
    AcSourcePos start = lookahead_.position;
    switch (k) {
    // This keyword leaves the operand as a bare expression would be; SmallByte differs from it by
    // the NoPrefix token put behind the expression.
    case Byte:
        Take();
        return BExpression();
    case SmallByte: {
        Take();
        ApAction e = BExpression();
        return ApActionConcat(e, ApActionMakeToken(NoPrefix, AcSourcePos::Span(start, lastEnd_)));
    }
    case Word:
    case SmallWord: {
        Take();
        ApExprValue x = XExpression(1);
        AcSourcePos span = AcSourcePos::Span(start, lastEnd_);
        auto integer = [&span](int64_t v) {
            return ApExprNode::MakeInteger(AeValue64::FromInt64(v), span);
        };
        // Both word sizes turn a byte address into a word address by halving it.
        ApExprNode* half = ApExprNode::MakeOperator(40001, x.node, nullptr, integer(2), span);
        ApExprNode* address = half;
        if (k == Word && !IsMaxq68()) {
            // Half the byte address with bit 14 cleared, and bit 15 kept.
            ApExprNode* low = ApExprNode::MakeOperator(40007, half, nullptr, integer(0xBFFF), span);
            ApExprNode* high =
                ApExprNode::MakeOperator(40007, x.node, nullptr, integer(0x8000), span);
            // For x = 0x8100 half is 0x4080. Masking with 0xBFFF leaves 0x0080, and bit 15 of x is
            // put back to give 0x8080.
            address = ApExprNode::MakeOperator(40005, low, nullptr, high, span);
        }
        ApAction e = ApActionMakeExpression(Value(address), span);
        if (k == SmallWord)
            e = ApActionConcat(e, ApActionMakeToken(NoPrefix, span));
        return e;
    }
    default:
        return BExpression();
    }
}

// b_string: x_sqstr (a character gives its decimal value as text) or x_dqstr.
ApAction AcParserImpl::BString() {
    int k = Peek();
    Token t = Take();
    ApExprNode* node;
    if (k == T_CHAR) {
        AeValue64 v = *t.value.value;
        Free(t);
        // The character literal for A arrives as the integer 65 and gives the text "65".
        node = ApExprNode::MakeString(std::to_string(static_cast<int32_t>(v.Low())), false,
                                      t.position);
    } else if (k == T_SQ_STR || k == T_DQ_STR) {
        std::string text = TakeText(t);
        node = ApExprNode::MakeString(text, k == T_DQ_STR, t.position);
    } else {
        // The token is put back as the lookahead before the failure, as if it had not been taken.
        lookahead_ = t;
        haveLookahead_ = true;
        Fail();
    }
    return ApActionMakeExpression(Value(node), t.position);
}

// dc_str_arg: t_expr, or b_str (a string that no comparison follows).
ApAction AcParserImpl::ExpressionOrString() {
    if (!StartsString())
        return SizedExpression();
    AcSourcePos start = lookahead_.position;
    ApExprValue s = XString();
    BinaryOperator op = Binary(Peek());
    // Any other token after the string, such as a comma, ends the argument, and the string itself
    // is the result. The operator was only peeked at, so it is still there for the caller.
    if (op.code != 40013 && op.code != 40014)
        return ApActionMakeExpression(s, AcSourcePos::Span(start, lastEnd_));
    Take();
    if (!StartsString())
        Fail();
    ApExprValue right = XString();
    ApExprValue left = Value(ApExprNode::MakeOperator(op.code, s.node, nullptr, right.node,
                                                      AcSourcePos::Span(start, lastEnd_)));
    // The comparison may go on as the left side of a longer expression.
    left = XContinue(left, start, 1);
    return ApActionMakeExpression(left, AcSourcePos::Span(start, lastEnd_));
}
