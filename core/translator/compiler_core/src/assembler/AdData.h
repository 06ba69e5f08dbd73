#pragma once
// Stand-in: labels, comment lines, assignments, data definitions and listing
// control as far as the grammar and the instructions need them; their listing
// and the data directives' checks are not built yet.

#include "assembler/AdDirective.h"
#include "assembler/ApAction.h"

// An ordinary label at the current location.
class AdLabel : public AdDirective {
public:
    // Defines the label of the list at the current location and appends its
    // item, which the returned list carries as its label item.
    static ApAction CreateLabel(ApAction label);
};

class AdComment : public AcAsmListItem {
public:
    AdComment() : AcAsmListItem(DiSourceRange()) {}
    static ApAction Create();
};

// EQU (kind 3), SET (4) and DEFINE (5).
class AdAssign : public AcAsmListItem {
public:
    AdAssign() : AcAsmListItem(DiSourceRange()) {}
    static ApAction Create(int kind, ApAction label, ApAction dir, ApAction value);
};

// DC8 to DC64, DF32, DF64, DQ15 and DQ31.
class AdDataConstant : public AdDirective {
public:
    static ApAction Create(ApAction dir, ApAction values);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int width_ = 8;
    int floatKind_ = 0; // 1 fractional, 2 IEEE
    std::vector<AeExpression*> values_;

public:
    ~AdDataConstant() override;
};

// DS8 to DS64: the space is filled with zeros.
class AdDataSpace : public AdDirective {
public:
    ~AdDataSpace() override { delete count_; }
    static ApAction Create(ApAction dir, ApAction size);
    int Size(bool estimate, int& sizeDetail) override;
    void Encode(int size, int sizeDetail) override;

private:
    int width_ = 8;
    AeExpression* count_ = nullptr;
};

// COL, PAGE, PAGSIZ and the LSTxxx switches: the listing they control is not
// produced, so they only take their place in the list.
class AdListControl : public AcAsmListItem {
public:
    AdListControl() : AcAsmListItem(DiSourceRange()) {}
    static ApAction Create(ApAction dir, ApAction operand);
};
