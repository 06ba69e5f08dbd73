#pragma once

#include "assembler/AdDirective.h"
#include "assembler/ApAction.h"

#include <memory>
#include <string>

// ASEG and ASEGN: an absolute segment.
class AdAseg : public AdDirective {
public:
    static ApAction Create(ApAction label, ApAction address);
    static ApAction CreateNamed(ApAction label, ApAction name, ApAction flags, ApAction address);
    void NextLocation(AeValue64& out, const AeValue64& current) override;
    bool IsSizeFixed() override;
    void EndLocation(AeValue64& out) override { out = start_; }

private:
    AeValue64 start_;
};

// RSEG, COMMON and STACK: a relocatable segment; the location restarts at 0.
class AdRseg : public AdDirective {
public:
    static ApAction Create(ApAction label, ApAction dir, ApAction name, ApAction flags,
                           ApAction alignment);
    void NextLocation(AeValue64& out, const AeValue64& current) override;
};

// The flags and type of a segment from their names.
struct AdSegmentFlags {
    int type = 0;
    int placement = 0;
    bool root = true;
    // Reads the names of the list; reports names that are neither.
    static AdSegmentFlags Read(ApAction& list);
};

class AdOrg : public AdDirective {
public:
    void NextLocation(AeValue64& out, const AeValue64& current) override;
    void EndLocation(AeValue64& out) override { out = newLocation_; }
    static ApAction Create(ApAction value);

protected:
    std::unique_ptr<AeExpression> expression_;
    AeValue64 incoming_;
    AeValue64 newLocation_;
};

class AdOrgAseg : public AdOrg {};

class AdOrgRseg : public AdOrg {
public:
    void DumpObjectCode(AcDumpContext& context, int type, int sizeDetail) override;
};

// Alignment to 2 to the power e; a negative e makes the location odd.
AeValue64 AdAlignPad(int64_t exponent, const AeValue64& location);

// ALIGN and ALIGNRAM.
class AdAlign : public AdDirective {
public:
    static ApAction Create(ApAction dir, ApAction args);
    void NextLocation(AeValue64& out, const AeValue64& current) override;
    void Encode(int size, int sizeDetail) override;

private:
    std::unique_ptr<AeExpression> exponent_;
    std::unique_ptr<AeExpression> fill_;
    bool reserve_ = false;
    AeValue64 pad_;
    AeValue64 end_;
};

// EVEN and ODD.
class AdEvenOdd : public AdDirective {
public:
    static ApAction Create(ApAction dir, ApAction fill);
    void NextLocation(AeValue64& out, const AeValue64& current) override;
    void Encode(int size, int sizeDetail) override;

private:
    int exponent_ = 1;
    std::unique_ptr<AeExpression> fill_;
    AeValue64 pad_;
    AeValue64 end_;
};

class AdLimit : public AdDirective {
public:
    static ApAction Create(ApAction args);
    void Encode(int size, int sizeDetail) override;

private:
    std::unique_ptr<AeExpression> expression_;
    std::string text_;
};
