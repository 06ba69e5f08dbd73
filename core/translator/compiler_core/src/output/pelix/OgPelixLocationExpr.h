#pragma once
// Location expressions in Pelix records: postfix byte programs in the
// operator vocabulary of DWARF location expressions, with an operation of the
// format's own for frame addresses other than the first, and big-endian
// branch offsets.

#include "output/OgLocationExpr.h"
#include "output/pelix/OgPelixFields.h"

class OgPelixLocationExpr1 {
public:
    // Appends the program of the expression to the buffer.
    static void Encode(const OgLocationExpr& e, PelixBuffer& buffer);

    // Each node writes its operands first, then its own operation.
    class Writer : public OgLocationExprVisitor {
    public:
        explicit Writer(PelixBuffer& buffer) : buffer_(buffer) {}
        void Visit(const OgLocationCode& e) override;
        void Visit(const OgLocationLoad& e) override;
        void Visit(const OgLocationTrinaryOp& e) override;
        void Visit(const OgLocationBinaryOp& e) override;
        void Visit(const OgLocationUnaryOp& e) override;
        void Visit(const OgLocationFrameAddress& e) override;
        void Visit(const OgLocationLiteral& e) override;
        void Visit(const OgLocationRegister& e) override;

    private:
        PelixBuffer& buffer_;
    };
};
