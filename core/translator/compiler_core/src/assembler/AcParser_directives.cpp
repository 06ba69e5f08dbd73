// The assembler grammar's directives: the operand syntax of each directive and
// the Create function that receives its operands.
#include "assembler/AcParserImpl.h"
#include "assembler/AdData.h"
#include "assembler/AdModuleDirectives.h"
#include "assembler/AdConditional.h"
#include "assembler/AdFunction.h"
#include "assembler/AdMacro.h"
#include "assembler/AdSegmentDirectives.h"

using namespace AcTok;

namespace {

int DirectiveCode(int kind) {
    switch (kind) {
    case ALIGN: return 30000;
    case ALIGNRAM: return 30001;
    case ARGFRAME: return 30002;
    case BLOCK: return 30005;
    case CASEOFF: return 30006;
    case CASEON: return 30007;
    case CFI: return 30008;
    case COL: return 30009;
    case COMMON: return 30011;
    case DC8: return 30012;
    case DC16: return 30013;
    case DC24: return 30014;
    case DC32: return 30015;
    case DC64: return 30016;
    case DEFINE: return 30017;
    case DF32: return 30018;
    case DF64: return 30019;
    case DQ15: return 30020;
    case DQ31: return 30021;
    case DS8: return 30022;
    case DS16: return 30023;
    case DS24: return 30024;
    case DS32: return 30025;
    case DS64: return 30026;
    case ELSEIF: return 30027;
    case ELSE: return 30028;
    case ENDMOD: return 30029;
    case ENDIF: return 30030;
    case ENDM: return 30031;
    case ENDR: return 30032;
    case END: return 30033;
    case EQU: case '=': return 30034;
    case EVEN: return 30035;
    case EXITM: return 30036;
    case IF: return 30040;
    case LOCAL: return 30043;
    case LOCFRAME: return 30044;
    case LSTCND: return 30045;
    case LSTCOD: return 30046;
    case LSTEXP: return 30047;
    case LSTMAC: return 30048;
    case LSTOUT: return 30049;
    case LSTPAG: return 30050;
    case LSTREP: return 30051;
    case LSTXRF: return 30052;
    case MACRO: return 30053;
    case T_DIR_MACRO_CALL: return 30054;
    case MODULE: return 30055;
    case NAME: return 30056;
    case ODD: return 30057;
    case OVERLOAD: return 30059;
    case PAGE: return 30060;
    case PAGSIZ: return 30061;
    case PUBLIC: case EXPORT: return 30062;
    case PUBWEAK: return 30063;
    case REPT: return 30065;
    case REPTC: return 30066;
    case REPTI: return 30067;
    case RSEG: return 30068;
    case RTMODEL: return 30070;
    case SET: case VAR: case ASSIGN: return 30071;
    case STACK: return 30073;
    case SYMBOL: return 30074;
    case TEST_BR: return 30075;
    case TEST_DC: return 30076;
    default: return 0;
    }
}

} // namespace

ApAction AcParserImpl::Symbol() {
    Token t = Expect(T_IDENT);
    std::string name = TakeText(t);
    return ApActionMakeSymbol(name, t.position);
}

ApAction AcParserImpl::Ident() {
    Token t = Expect(T_IDENT);
    std::string name = TakeText(t);
    return ApActionMakeIdent(name, t.position);
}

// extargs (external: a symbol, optionally ':' and an identifier) or pubargs.
ApAction AcParserImpl::SymbolList(bool external) {
    ApAction list = Symbol();
    bool first = true;
    for (;;) {
        if (!first) {
            if (Peek() != ',')
                return list;
            Take();
            list = ApActionConcat(list, Symbol());
        }
        first = false;
        if (external && Peek() == ':') {
            Token colon = Take();
            list = ApActionConcat(list, ApActionMakeToken(static_cast<int32_t>(colon.value.code),
                                                          colon.position));
            list = ApActionConcat(list, Ident());
        }
    }
}

// dc_args, dc_str_args and fargs: values separated by ','.
ApAction AcParserImpl::ValueList(bool strings, bool floats) {
    auto one = [&]() -> ApAction {
        if (strings)
            return ExpressionOrString();
        if (floats && Peek() == T_FLOAT) {
            Token t = Take();
            ApExprNode* node = ApExprNode::MakeFloat(*t.value.fvalue, t.position);
            Free(t);
            ApExprValue v;
            v.node = node;
            return ApActionMakeExpression(v, t.position);
        }
        return SizedExpression();
    };
    ApAction list = one();
    while (Peek() == ',') {
        Take();
        list = ApActionConcat(list, one());
    }
    return list;
}

// endarg: empty, a symbol or an integer.
ApAction AcParserImpl::EndArg() {
    if (Peek() == T_IDENT)
        return Symbol();
    if (Peek() == T_INT || Peek() == T_CHAR) {
        AcSourcePos start = lookahead_.position;
        Token t = Take();
        AeValue64 v = *t.value.value;
        Free(t);
        ApExprValue e;
        e.node = ApExprNode::MakeInteger(v, t.position);
        return ApActionMakeExpression(e, AcSourcePos::Span(start, lastEnd_));
    }
    return ApActionMakeEmpty();
}

// segtypeflags: empty, or ':' identifier pairs.
ApAction AcParserImpl::SegTypeFlags() {
    if (Peek() != ':')
        return ApActionMakeEmpty();
    ApAction list;
    bool first = true;
    while (Peek() == ':') {
        Take();
        ApAction id = Ident();
        list = first ? id : ApActionConcat(list, id);
        first = false;
    }
    return list;
}

// labeldir: the directives whose first field is the symbol they define.
void AcParserImpl::LabelDirective(ApAction label, const AcSourcePos& start) {
    Token d = Take();
    int k = d.kind;
    ApAction dir = ApActionMakeDir(DirectiveCode(k), d.position);
    switch (k) {
    case EQU:
    case '=':
    case SET:
    case VAR:
    case ASSIGN:
    case DEFINE: {
        ApAction value = SizedExpression();
        int kind = k == DEFINE ? 5 : (k == EQU || k == '=') ? 3 : 4;
        SetCurrent(start);
        Trace("AdAssign", {&label, &dir, &value});
        AdAssign::Create(kind, label, dir, value);
        return;
    }
    case SYMBOL: {
        ApAction args = BString();
        if (Peek() == ',') {
            Take();
            args = ApActionConcat(args, Symbol());
        }
        SetCurrent(start);
        Trace("AdSymbol", {&label, &dir, &args});
        AdSymbol::Create(label, dir, args);
        return;
    }
    case BLOCK:
    case OVERLOAD: {
        ApAction symbol = Symbol();
        Expect(',');
        ApAction value = SizedExpression();
        SetCurrent(start);
        if (k == BLOCK) {
            Trace("AdBlock", {&label, &dir, &symbol, &value});
            AdBlock::Create(label, dir, symbol, value);
        } else {
            Trace("AdOverload", {&label, &dir, &symbol, &value});
            AdOverload::Create(label, dir, symbol, value);
        }
        return;
    }
    case MACRO: {
        ApAction args;
        if (Peek() == T_EOL) {
            args = ApActionMakeEmpty();
        } else {
            bool percent = false;
            if (Peek() == '%') {
                Token p = Take();
                args = ApActionConcat(ApActionMakeToken(static_cast<int32_t>(p.value.code),
                                                        p.position),
                                      Ident());
                percent = true;
                if (Peek() == ',')
                    Take();
                else
                    goto done;
            }
            {
                ApAction list = Ident();
                while (Peek() == ',') {
                    Take();
                    list = ApActionConcat(list, Ident());
                }
                args = percent ? ApActionConcat(args, list) : list;
            }
        }
    done:
        // The body is read raw from the next line on: the line must end here.
        if (Peek() != T_EOL)
            Fail();
        SetCurrent(start);
        Trace("AdMacro", {&label, &dir, &args});
        AdMacro::Create(label, dir, args);
        return;
    }
    case ASEG: {
        ApAction address = Peek() == T_EOL ? ApActionMakeEmpty() : SizedExpression();
        SetCurrent(start);
        Trace("AdAseg", {&label, &address});
        AdAseg::Create(label, address);
        return;
    }
    case ASEGN: {
        ApAction name = Ident();
        ApAction flags = SegTypeFlags();
        Expect(',');
        ApAction address = SizedExpression();
        SetCurrent(start);
        Trace("AdAsegn", {&label, &name, &flags, &address});
        AdAseg::CreateNamed(label, name, flags, address);
        return;
    }
    case RSEG:
    case COMMON:
    case STACK: {
        ApAction name = Ident();
        ApAction flags = SegTypeFlags();
        ApAction align;
        if (Peek() == '(') {
            Take();
            align = SizedExpression();
            Expect(')');
        } else {
            align = ApActionMakeEmpty();
        }
        SetCurrent(start);
        Trace("AdRseg", {&label, &dir, &name, &flags, &align});
        AdRseg::Create(label, dir, name, flags, align);
        return;
    }
    default:
        Fail();
    }
}

void AcParserImpl::Directive() {
    int k = Peek();
    AcSourcePos start = lookahead_.position;
    int code = DirectiveCode(k);
    switch (k) {
    case ALIGN:
    case ALIGNRAM: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction args = SizedExpression();
        if (k == ALIGN && Peek() == ',') {
            Take();
            args = ApActionConcat(args, SizedExpression());
        }
        SetCurrent(start);
        Trace("AdAlign", {&dir, &args});
        AdAlign::Create(dir, args);
        return;
    }
    case CFI: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        auto callback = CfiArguments();
        SetCurrent(start);
        Trace("AdCfi", {&dir});
        AdCfi::Create(dir, callback.first, callback.second);
        return;
    }
    case DC8:
    case DC16:
    case DC24:
    case DC32:
    case DC64:
    case DF32:
    case DF64:
    case DQ15:
    case DQ31: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        bool floats = k == DF32 || k == DF64 || k == DQ15 || k == DQ31;
        ApAction values = ValueList(k == DC8, floats);
        SetCurrent(start);
        Trace("AdConstant", {&dir, &values});
        AdConstant::Create(dir, values);
        return;
    }
    case DS8:
    case DS16:
    case DS24:
    case DS32:
    case DS64: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction size = SizedExpression();
        SetCurrent(start);
        Trace("AdSpace", {&dir, &size});
        AdSpace::Create(dir, size);
        return;
    }
    case CASEOFF:
    case CASEON: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        SetCurrent(start);
        Trace("AdCase", {&dir});
        AdCase::Create(dir);
        return;
    }
    case COL:
    case PAGSIZ:
    case PAGE:
    case LSTCND:
    case LSTCOD:
    case LSTEXP:
    case LSTMAC:
    case LSTOUT:
    case LSTPAG:
    case LSTREP:
    case LSTXRF: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction operand;
        if (k == COL || k == PAGSIZ) {
            operand = SizedExpression();
        } else if (k == PAGE) {
            operand = ApActionMakeEmpty();
        } else {
            if (Peek() != '+' && Peek() != '-')
                Fail();
            operand = TokenNode();
        }
        SetCurrent(start);
        Trace("AdList", {&dir, &operand});
        AdList::Create(dir, operand);
        return;
    }
    case IF:
    case ELSEIF: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction condition = SizedExpression();
        SetCurrent(start);
        Trace("AdConditional", {&dir, &condition});
        AdConditional::Create(dir, condition);
        return;
    }
    case ELSE:
    case ENDIF:
    case ENDM:
    case ENDR:
    case EXITM: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        // The line's end is read before the directive may have the lines
        // after it skipped.
        Peek();
        SetCurrent(start);
        switch (k) {
        case ELSE:
        case ENDIF:
            Trace("AdConditionalEnd", {&dir});
            AdConditional::CreateEnd(dir);
            break;
        case ENDM:
            Trace("AdEndm", {&dir});
            AdEndm::Create(dir);
            break;
        case ENDR:
            Trace("AdEndr", {&dir});
            AdEndr::Create(dir);
            break;
        default:
            Trace("AdExitm", {&dir});
            AdExitm::Create(dir);
            break;
        }
        return;
    }
    case REPTC:
    case REPTI: {
        // The operands are the rest of the line, which the directive reads.
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        SetCurrent(start);
        Trace("AdReptci", {&dir});
        AdReptci::Create(dir);
        return;
    }
    case ENDMOD: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction arg = EndArg();
        SetCurrent(start);
        Trace("AdEndmod", {&dir, &arg});
        AdEndmod::Create(dir, arg);
        return;
    }
    case EVEN:
    case ODD: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction fill = Peek() == T_EOL ? ApActionMakeEmpty() : SizedExpression();
        SetCurrent(start);
        Trace("AdEvenOdd", {&dir, &fill});
        AdEvenOdd::Create(dir, fill);
        return;
    }
    case EXPORT:
    case PUBLIC:
    case PUBWEAK:
    case LOCAL: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction symbols = SymbolList(false);
        SetCurrent(start);
        if (k == LOCAL) {
            Trace("AdLocal", {&dir, &symbols});
            AdLocal::Create(dir, symbols);
        } else {
            Trace("AdPublic", {&dir, &symbols});
            AdPublic::Create(dir, symbols);
        }
        return;
    }
    case EXTERN:
    case IMPORT: {
        Take();
        ApAction symbols = SymbolList(true);
        SetCurrent(start);
        Trace("AdExtern", {&symbols});
        AdExtern::Create(symbols);
        return;
    }
    case FUNCALL: {
        Take();
        ApAction symbols = Symbol();
        if (Peek() == ',') {
            Take();
            symbols = ApActionConcat(symbols, Symbol());
        }
        SetCurrent(start);
        Trace("AdFuncall", {&symbols});
        AdFunction::CreateFuncall(symbols);
        return;
    }
    case FUNCTION: {
        Take();
        ApAction symbol = Symbol();
        Expect(',');
        ApAction value = SizedExpression();
        SetCurrent(start);
        Trace("AdFunction", {&symbol, &value});
        AdFunction::Create(symbol, value);
        return;
    }
    case LIMIT: {
        Take();
        ApAction args = SizedExpression();
        for (int n = 0; n < 2; ++n) {
            Expect(',');
            args = ApActionConcat(args, SizedExpression());
        }
        Expect(',');
        args = ApActionConcat(args, BString());
        SetCurrent(start);
        Trace("AdLimit", {&args});
        AdLimit::Create(args);
        return;
    }
    case T_DIR_LIST_FAKE_LINE: {
        Take();
        ApAction text = BString();
        SetCurrent(start);
        Trace("AdFakeLine", {&text});
        AdListFakeLine::Create(text);
        return;
    }
    case T_DIR_MACRO_CALL: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(30054, d.position);
        std::string* args = nullptr;
        AcSourcePos argsPosition;
        if (Peek() == T_MACRO_ARGS) {
            Token a = Take();
            args = a.value.text;
            argsPosition = a.position;
        }
        SetCurrent(start);
        Trace("AdMacroCall", {&dir});
        AdMacroCall::Create(dir, args, AcSourcePos::ToRange(argsPosition));
        delete args;
        return;
    }
    case MODULE:
    case NAME: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction args = Ident();
        if (Peek() == '(') {
            Take();
            args = ApActionConcat(args, SizedExpression());
            Expect(')');
        }
        SetCurrent(start);
        Trace("AdModule", {&dir, &args});
        AdModule::Create(dir, args);
        return;
    }
    case ORG:
    case RADIX:
    case REQUIRE: {
        Take();
        ApAction value = SizedExpression();
        SetCurrent(start);
        if (k == ORG) {
            Trace("AdOrg", {&value});
            AdOrg::Create(value);
        } else if (k == RADIX) {
            Trace("AdRadix", {&value});
            AdRadix::Create(value);
        } else {
            Trace("AdRequire", {&value});
            AdRequire::Create(value);
        }
        return;
    }
    case REPT: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction count = SizedExpression();
        // The body is read raw from the next line on: the line must end here.
        if (Peek() != T_EOL)
            Fail();
        SetCurrent(start);
        Trace("AdRept", {&dir, &count});
        AdRept::Create(dir, count);
        return;
    }
    case RTMODEL: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction key = BString();
        Expect(',');
        ApAction value = BString();
        SetCurrent(start);
        Trace("AdRtModel", {&dir, &key, &value});
        AdRtModel::Create(dir, key, value);
        return;
    }
    case ARGFRAME:
    case LOCFRAME: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction name = Ident();
        Expect(',');
        ApAction size = SizedExpression();
        Expect(',');
        ApAction type = Ident();
        SetCurrent(start);
        Trace("AdFrame", {&dir, &name, &size, &type});
        AdFunction::CreateFrame(dir, name, size, type);
        return;
    }
    case TEST_BR:
    case TEST_DC: {
        Token d = Take();
        ApAction dir = ApActionMakeDir(code, d.position);
        ApAction value = SizedExpression();
        SetCurrent(start);
        Trace("AdTest", {&dir, &value});
        AdFunction::CreateTest(dir, value);
        return;
    }
    default:
        Fail();
    }
}
