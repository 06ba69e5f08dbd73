#pragma once

#include "assembler/AcSourcePos.h"
#include "assembler/AeValue64.h"
#include "assembler/ApExprNode.h"

#include <cstdint>
#include <string>

class AeExpression;
class AcAsmListItem;

// A typed piece of a statement's operands, made by the grammar.
class ApActionNode {
public:
    enum Kind {
        KEmpty = 1,
        KLabel = 2,
        KToken = 3,
        KDir = 4,
        KMnem = 5,
        KSymbol = 6,
        KIdent = 7,
        KExpression = 8,
        KDeleted = 9,
    };

    // Asking a node for a value it does not have.
    struct TypeError {
        std::string className;
    };

    ApActionNode(int kind, const AcSourcePos& position) : kind(kind), position(position) {}
    virtual ~ApActionNode() { kind = KDeleted; }
    ApActionNode(const ApActionNode&) = delete;
    ApActionNode& operator=(const ApActionNode&) = delete;

    virtual AeValue64 TokenValue() const;
    virtual const ApExprValue& ExpressionValue() const;
    virtual const std::string& TextValue() const;
    // The class's name for messages.
    virtual const char* ClassName() const = 0;

    DiSourceRange Range() const { return AcSourcePos::ToRange(position); }

    int kind;
    ApActionNode* next = nullptr;
    AcSourcePos position;
};

// The grammar's parse value for statement pieces: a list of nodes with a read
// position. Lists only point at nodes; the registry owns them.
struct ApAction {
    ApActionNode* first = nullptr;
    ApActionNode* last = nullptr;
    ApActionNode* current = nullptr;
    ApActionNode* nextNode = nullptr;
    AcAsmListItem* labelItem = nullptr;

    // Takes the next node's expression into the expression and binds it.
    ApAction& operator>>(AeExpression& expression);
    ApAction& operator>>(std::string& text);
    // The current node's text without moving; false without a current node.
    bool Text(std::string& text);
};

ApAction ApActionMakeEmpty();
ApAction ApActionMakeLabel(const std::string& name, const AcSourcePos& position);
ApAction ApActionMakeSymbol(const std::string& name, const AcSourcePos& position);
ApAction ApActionMakeIdent(const std::string& name, const AcSourcePos& position);
ApAction ApActionMakeToken(int32_t value, const AcSourcePos& position);
ApAction ApActionMakeDir(int32_t code, const AcSourcePos& position);
ApAction ApActionMakeMnem(int32_t code, const AcSourcePos& position);
ApAction ApActionMakeExpression(const ApExprValue& value, const AcSourcePos& position);

ApAction ApActionConcat(const ApAction& a, const ApAction& b);
// Takes the next node's integer.
void ApActionGetToken(ApAction& list, AeValue64& value);
int32_t ApActionGetInt(ApAction& list);
int ApActionNextKind(const ApAction& list);
void ApActionUnget(ApAction& list);
DiSourceRange ApActionCurrentRange(const ApAction& list);
void ApActionDeleteAll();

// The integer value of the list's next expression when it is absolute, else 0.
AeValue64 ApActionValueOrZero(ApAction& list);
// A location mark at the range of the list's current node.
const class AeLabelExpression* AdPlcAtCurrent(const ApAction& list);

// The list's nodes as text, for tests: kinds and values in order.
std::string ApActionText(const ApAction& list);
