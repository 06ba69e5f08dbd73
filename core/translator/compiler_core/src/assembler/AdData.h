#pragma once
// Label definitions, comment lines, symbol assignments, constant data, space
// reservation and the listing controls.

#include "assembler/AdDirective.h"
#include "assembler/ApAction.h"

#include <memory>
#include <vector>

struct AcSymbol;

// An ordinary label at the current location.
class AdLabel : public AdDirective {
public:
    // Defines the label of the list at the current location and appends its
    // item, which the returned list carries as its label item.
    static ApAction CreateLabel(ApAction label);

    AcSymbol* Symbol() const { return symbol_; }

private:
    AcSymbol* symbol_ = nullptr;
};

// A line with only a comment; it takes no place in the code.
class AdComment : public AcAsmListItem {
public:
    AdComment() : AcAsmListItem(DiSourceRange()) {}
    static ApAction Create();
};

// EQU and "=" (kind 3), SET, VAR and ASSIGN (4), DEFINE (5).
class AdAssign : public AdDirective {
public:
    static ApAction Create(int kind, ApAction label, ApAction dir, ApAction value);
    // The value when it is absolute, else 0.
    AeValue64 ListValue();
    void ListAddress(AeValue64& address, bool& hasAddress, bool& flag) override;
    AcSymbol* Symbol() const { return symbol_; }

private:
    std::unique_ptr<AeExpression> value_;
    AcSymbol* symbol_ = nullptr;
};

// DC8 to DC64, DF32, DF64, DQ15 and DQ31.
class AdConstant : public AdDirective {
public:
    static ApAction Create(ApAction dir, ApAction values);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int32_t token_ = 0;
    int elementSize_ = 1;
    bool real_ = false;
    bool fraction_ = false;
    std::vector<std::unique_ptr<AeExpression>> values_;
    int cachedSize_ = -1;
};

// DS8 to DS64: the space is filled with zeros.
class AdSpace : public AdDirective {
public:
    static ApAction Create(ApAction dir, ApAction size);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int32_t token_ = 0;
    std::unique_ptr<AeExpression> count_;
};

// COL, PAGE, PAGSIZ and the LSTxxx switches.
class AdList : public AcAsmListItem {
public:
    AdList(int32_t token, int32_t value)
        : AcAsmListItem(DiSourceRange()), token_(token), value_(value) {}
    static ApAction Create(ApAction dir, ApAction operand);
    // Listing is on for the control's own line.
    void UpdateListState(AcListFlags& state) override;
    // Applies the control once its line is listed.
    void GenerateListLine(AcListFlags& state) override;

    int32_t Token() const { return token_; }
    // A number, 1 for '+', 0 for '-', or -1.
    int32_t Value() const { return value_; }

private:
    int32_t token_;
    int32_t value_;
};
