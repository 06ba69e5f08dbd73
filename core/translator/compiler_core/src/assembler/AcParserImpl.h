#pragma once

#include "assembler/AcScan.h"
#include "assembler/AcTokens.h"
#include "assembler/ApAction.h"
#include "assembler/ApExprNode.h"

#include "cfi/ACfiBlocks.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

class ApCfiExprNode;

// The parser of one assembler text. Each function parses one nonterminal of
// the grammar (named in its comment) and returns its parse value.
class AcParserImpl {
public:
    int Run();
    // Directives that define the label in front of them (always, or when
    // there is one); the scanner asks too.
    static bool StartsLabelDirective(int kind);
    static bool StartsOptLabelDirective(int kind);

    struct Token {
        int kind = 0;
        AcTokenValue value{};
        AcSourcePos position;
    };

private:
    struct SyntaxError {};
    struct StackOverflow {};
    // Nesting deeper than the parser's 1000 states gives up the parse.
    class Depth {
    public:
        explicit Depth(AcParserImpl& parser) : parser_(parser) {
            if (++parser_.depth_ >= 1000)
                throw StackOverflow{};
        }
        ~Depth() { --parser_.depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        AcParserImpl& parser_;
    };

    int Peek();
    Token Take();
    Token Expect(int kind);
    [[noreturn]] void Fail();
    static void Free(Token& t);
    static std::string TakeText(Token& t);
    void SetCurrent(const AcSourcePos& start);
    static void Trace(const char* name, std::initializer_list<const ApAction*> lists);

    // Statements (line, text, operation, newline).
    void Line();
    void Text();
    void Operation();
    void Newline();

    // Instructions and operands.
    void Instruction();
    void Move(ApAction& mnem, const AcSourcePos& start);
    void JumpTarget(ApAction& mnem, const AcSourcePos& start);
    ApAction Register(bool destination);
    ApAction BitRegister();
    ApAction TokenNode();
    ApAction Immediate();
    ApAction JumpLabel();

    // Expressions.
    ApExprValue XExpression(int level = 1);
    ApExprValue XContinue(ApExprValue left, const AcSourcePos& start, int level);
    ApExprValue XOperand();
    ApExprValue XPrimary();
    ApExprValue XBarePrimary();
    ApExprValue XName();
    ApExprValue XArgs();
    ApExprValue XString();
    bool StartsString();
    ApAction BExpression();
    ApAction SizedExpression();
    // b_string: a quoted string or a character, as a string.
    ApAction BString();
    // dc_str_arg: a sized expression or a string.
    ApAction ExpressionOrString();

    // Directives.
    void Directive();
    // CFI operands (cfi_arguments and its parts); applied while assembling.
    std::pair<ACfiOutput::RowCallback, void*> CfiArguments();
    void CfiNamesList(int kind, bool apply);
    void CfiRule(const AcSourcePos& from, const std::string* thread, bool apply);
    void CfiBlockDirective(const AcSourcePos& from, const std::string* thread, bool apply);
    std::unique_ptr<ApCfiExprNode> CfiExpression();
    std::unique_ptr<ApCfiExprNode> CfiPrimary();
    int64_t CfiValue();
    int32_t CfiSegmentKind();
    std::string CfiIdent(AcSourcePos* position = nullptr);
    int64_t CfiInt(AcSourcePos* position = nullptr);
    void LabelDirective(ApAction label, const AcSourcePos& start);
    ApAction EndArg();
    ApAction SegTypeFlags();
    ApAction Symbol();
    ApAction Ident();
    ApAction SymbolList(bool external);
    ApAction ValueList(bool strings, bool floats);

    Token lookahead_;
    bool haveLookahead_ = false;
    AcSourcePos lastEnd_;
    int errors_ = 0;
    int depth_ = 0;
};
