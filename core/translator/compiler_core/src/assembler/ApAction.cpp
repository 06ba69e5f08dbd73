/*
 * Builds and reads the lists of typed items that parser actions hand on. The make functions each
 * create one node, owned by a common registry, and wrap it in a one-item list; ApActionConcat
 * links lists together without copying nodes. Readers take items from the front through the cursor
 * pair current and nextNode, and asking a node for a value it lacks throws a TypeError that the
 * reader turns into a reported failure. The lists hold plain pointers, so none may be used after
 * ApActionDeleteAll.
 */
#include "assembler/ApAction.h"

#include "assembler/AcAsmListItem.h"
#include "assembler/AcInputSymbol.h"
#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"

#include <deque>
#include <memory>

namespace {

class ApActionEmpty : public ApActionNode {
public:
    ApActionEmpty() : ApActionNode(KEmpty, DefaultPosition()) {}
    const char* ClassName() const override { return "ApActionEmpty"; }

private:
    static AcSourcePos DefaultPosition() {
        AcSourcePos p;
        AcSourcePos::Default(p);
        return p;
    }
};

// Upper-cases the name when the settings ignore case, so that spellings differing only in case
// compare equal. Labels and symbols pass through here, while ApActionIdent keeps its text as
// written.
std::string CaseFolded(const std::string& name) {
    std::string text = name;
    AcState* state = AcGetState();
    if (state && !state->settings.caseSensitive)
        AcToUpper(text);
    return text;
}

class ApActionNamed : public ApActionNode {
public:
    ApActionNamed(int kind, const std::string& name, const AcSourcePos& position)
        : ApActionNode(kind, position), name_(name) {}
    const std::string& TextValue() const override { return name_; }

private:
    std::string name_;
};

class ApActionLabel : public ApActionNamed {
public:
    ApActionLabel(const std::string& name, const AcSourcePos& position)
        : ApActionNamed(KLabel, CaseFolded(name), position) {}
    const char* ClassName() const override { return "ApActionLabel"; }
};

class ApActionSymbol : public ApActionNamed {
public:
    ApActionSymbol(const std::string& name, const AcSourcePos& position)
        : ApActionNamed(KSymbol, CaseFolded(name), position) {}
    const char* ClassName() const override { return "ApActionSymbol"; }
};

class ApActionIdent : public ApActionNamed {
public:
    ApActionIdent(const std::string& name, const AcSourcePos& position)
        : ApActionNamed(KIdent, name, position) {}
    const char* ClassName() const override { return "ApActionIdent"; }
};

class ApActionToken : public ApActionNode {
public:
    ApActionToken(int32_t value, const AcSourcePos& position)
        : ApActionNode(KToken, position), value_(value) {}
    AeValue64 TokenValue() const override { return AeValue64::FromInt(value_); }
    const char* ClassName() const override { return "ApActionToken"; }

private:
    int32_t value_;
};

// Keeps a numeric code together with the source word it came from. The word is taken from the
// input at construction, so the node must be made while that word is still the last one read.
class ApActionCoded : public ApActionNode {
public:
    ApActionCoded(int kind, int32_t code, const AcSourcePos& position)
        : ApActionNode(kind, position), code_(code),
          text_(AcGetState()->inputSymbol->LastWord()) {}
    AeValue64 TokenValue() const override { return AeValue64::FromInt(code_); }
    const std::string& TextValue() const override { return text_; }

private:
    int32_t code_;
    std::string text_;
};

class ApActionDir : public ApActionCoded {
public:
    ApActionDir(int32_t code, const AcSourcePos& position) : ApActionCoded(KDir, code, position) {}
    const char* ClassName() const override { return "ApActionDir"; }
};

class ApActionMnem : public ApActionCoded {
public:
    ApActionMnem(int32_t code, const AcSourcePos& position)
        : ApActionCoded(KMnem, code, position) {}
    const char* ClassName() const override { return "ApActionMnem"; }
};

class ApActionExpression : public ApActionNode {
public:
    ApActionExpression(const ApExprValue& value, const AcSourcePos& position)
        : ApActionNode(KExpression, position), value_(value) {
        // Replaces the position copied along with the value, so that node and value agree on it.
        value_.position = position;
    }
    const ApExprValue& ExpressionValue() const override { return value_; }
    const char* ClassName() const override { return "ApActionExpression"; }

private:
    ApExprValue value_;
};

// The sole owner of the nodes; lists and next links only point into it. Nodes therefore live until
// ApActionDeleteAll, however many lists share them.
std::deque<std::unique_ptr<ApActionNode>>& Registry() {
    static std::deque<std::unique_ptr<ApActionNode>> nodes;
    return nodes;
}

ApAction Single(ApActionNode* node) {
    Registry().emplace_back(node);
    ApAction list;
    // A one-item list has its node as both current and next, so Text can read it before anything
    // has been taken.
    list.first = list.last = list.current = list.nextNode = node;
    return list;
}

// Moves the cursor one node on. Past the last node both pointers become null, and further calls
// leave them so.
void Advance(ApAction& list) {
    list.current = list.nextNode;
    list.nextNode = list.nextNode ? list.nextNode->next : nullptr;
}

void Failure(const ApAction& list, const char* category, const ApActionNode::TypeError& e,
             const char* what) {
    // The range is that of the current node, the last one taken, since the failing read has not
    // advanced yet.
    AsReportFailure(category, "Type " + e.className + " have no " + what + " value",
                    ApActionCurrentRange(list));
}

} // namespace

// The defaults throw, and each node class overrides just the values it has; ClassName is virtual,
// so the error names the actual class.
AeValue64 ApActionNode::TokenValue() const { throw TypeError{ClassName()}; }
const ApExprValue& ApActionNode::ExpressionValue() const { throw TypeError{ClassName()}; }
const std::string& ApActionNode::TextValue() const { throw TypeError{ClassName()}; }

ApAction& ApAction::operator>>(AeExpression& expression) {
    try {
        if (!nextNode)
            throw ApActionNode::TypeError{"(none)"};
        expression.SetTree(nextNode->ExpressionValue());
        expression.BindSymbols(0);
    } catch (const ApActionNode::TypeError& e) {
        Failure(*this, "ApAction::operator>>(AeExpression*& exp)", e, "expression");
    }
    // Advances even after a failure, so an item of the wrong type is passed over and the next read
    // gets the following one.
    Advance(*this);
    return *this;
}

ApAction& ApAction::operator>>(std::string& text) {
    try {
        if (!nextNode)
            throw ApActionNode::TypeError{"(none)"};
        text = nextNode->TextValue();
    } catch (const ApActionNode::TypeError& e) {
        Failure(*this, "ApAction::operator>>(std::string& str)", e, "string");
    }
    Advance(*this);
    return *this;
}

// Reads the current item without moving the cursor. False means that there is no current item; an
// item without text is reported and still gives true.
bool ApAction::Text(std::string& text) {
    if (!current)
        return false;
    try {
        text = current->TextValue();
    } catch (const ApActionNode::TypeError& e) {
        Failure(*this, "ApAction::Text()", e, "string");
    }
    return true;
}

ApAction ApActionMakeEmpty() { return Single(new ApActionEmpty); }
ApAction ApActionMakeLabel(const std::string& name, const AcSourcePos& position) {
    return Single(new ApActionLabel(name, position));
}
ApAction ApActionMakeSymbol(const std::string& name, const AcSourcePos& position) {
    return Single(new ApActionSymbol(name, position));
}
ApAction ApActionMakeIdent(const std::string& name, const AcSourcePos& position) {
    return Single(new ApActionIdent(name, position));
}
ApAction ApActionMakeToken(int32_t value, const AcSourcePos& position) {
    return Single(new ApActionToken(value, position));
}
ApAction ApActionMakeDir(int32_t code, const AcSourcePos& position) {
    return Single(new ApActionDir(code, position));
}
ApAction ApActionMakeMnem(int32_t code, const AcSourcePos& position) {
    return Single(new ApActionMnem(code, position));
}
ApAction ApActionMakeExpression(const ApExprValue& value, const AcSourcePos& position) {
    return Single(new ApActionExpression(value, position));
}

// Joins in place by changing the last node of the first list, so both arguments share their nodes
// with the result. Either list may be empty: the ends then come from the other one.
ApAction ApActionConcat(const ApAction& a, const ApAction& b) {
    ApAction r;
    if (a.last) {
        a.last->next = b.first;
        r.first = a.first;
    } else {
        r.first = b.first;
    }
    r.last = b.last ? b.last : a.last;
    // Nothing has been taken from the joined list yet, so there is no current item until the first
    // read.
    r.current = nullptr;
    r.nextNode = r.first;
    return r;
}

void ApActionGetToken(ApAction& list, AeValue64& value) {
    try {
        if (!list.nextNode)
            throw ApActionNode::TypeError{"(none)"};
        value = list.nextNode->TokenValue();
    } catch (const ApActionNode::TypeError& e) {
        Failure(list, "ApActionNode::GetToken() const", e, "integer");
    }
    Advance(list);
}

int32_t ApActionGetInt(ApAction& list) {
    AeValue64 value;
    ApActionGetToken(list, value);
    // Only the low word is kept; token values come from 32-bit integers, so negative ones survive
    // the round trip.
    return static_cast<int32_t>(value.Low());
}

int ApActionNextKind(const ApAction& list) { return list.nextNode ? list.nextNode->kind : 0; }

void ApActionUnget(ApAction& list) {
    // At the first item the cursor returns to the state of a one-item list: the next read gives
    // the first item again, and current still supplies a source range.
    if (list.current == list.first) {
        list.current = list.first;
        list.nextNode = list.first;
        return;
    }
    list.nextNode = list.current;
    ApActionNode* before = nullptr;
    // The links run forward only, so the predecessor is found by a scan from the front. In a list
    // A, B, C with B just taken, B becomes next and A current.
    for (ApActionNode* n = list.first; n && n != list.current; n = n->next)
        before = n;
    list.current = before;
}

DiSourceRange ApActionCurrentRange(const ApAction& list) {
    return list.current ? list.current->Range() : DiSourceRange();
}

void ApActionDeleteAll() {
    auto& nodes = Registry();
    // Destroys the nodes from newest to oldest; every list made before now holds dangling
    // pointers.
    while (!nodes.empty())
        nodes.pop_back();
}

std::string ApActionText(const ApAction& list) {
    std::string text;
    for (ApActionNode* n = list.first; n; n = n->next) {
        if (!text.empty())
            text += " ";
        switch (n->kind) {
        case ApActionNode::KEmpty: text += "empty"; break;
        case ApActionNode::KLabel: text += "label:" + n->TextValue(); break;
        case ApActionNode::KToken: text += "token:" + std::to_string(n->TokenValue().ToInt64()); break;
        case ApActionNode::KDir: text += "dir:" + std::to_string(n->TokenValue().ToInt64()); break;
        case ApActionNode::KMnem:
            text += "mnem:" + std::to_string(n->TokenValue().ToInt64()) + ":" + n->TextValue();
            break;
        case ApActionNode::KSymbol: text += "symbol:" + n->TextValue(); break;
        case ApActionNode::KIdent: text += "ident:" + n->TextValue(); break;
        case ApActionNode::KExpression: {
            AeExpression e;
            e.SetTree(n->ExpressionValue());
            text += "expr:" + e.TreeText();
            break;
        }
        }
        // The next links may run on beyond this list once it has been joined to another, so its
        // own last node ends the walk.
        if (n == list.last)
            break;
    }
    return text;
}

AeValue64 ApActionValueOrZero(ApAction& list) {
    // Takes the next item from the list, so the cursor advances here as in the other readers.
    AeExpression e;
    list >> e;
    return AeValueOrZero(e);
}

const AeLabelExpression* AdPlcAtCurrent(const ApAction& list) {
    return AdPlc::Create(ApActionCurrentRange(list));
}
