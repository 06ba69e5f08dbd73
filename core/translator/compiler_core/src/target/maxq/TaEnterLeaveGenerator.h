// The prologue and the epilogue of a function. The prologue places the entry
// labels of interrupt vectors, allocates the local frame, saves the registers
// the function must preserve and, on MAXQ20 without the fastcall convention,
// moves the return address to the data stack; the matching restores are
// collected in a container of their own, from which an inline epilogue takes
// them in reverse order. Other functions end with a jump to a shared library
// epilogue that restores the registers itself.
//
// Part of the code generator: TaCodeGenerator.h includes this header after
// the generators' bases, so either header may be included first.
#include "target/maxq/TaCodeGenerator.h"

#ifndef YEM_TARGET_MAXQ_TAENTERLEAVEGENERATOR_H
#define YEM_TARGET_MAXQ_TAENTERLEAVEGENERATOR_H

#include "target/maxq/TaRegisters.h"

#include <memory>
#include <vector>

class BeFrameLayout;
class EbkNodeContainer;

class TaEnterLeaveGenerator : public virtual TaFunctionCodeGeneratorBase {
public:
    ~TaEnterLeaveGenerator() override;

    void GenerateEnter();
    void GenerateLeave();
    // Not disabled by --no_fastcall, and declared __fastcall, marked so in
    // the function's record, or made the default by --fastcall.
    bool IsFastcallFunction() const;
    void EmitRequireSaveDP0();
    void EmitRequireSaveBP();

    // What the prologue saved.
    const TaRegisterMask& SavedRegisters() const { return saved_; }
    bool IsApSaved() const { return apSaved_; }
    EbkNodeContainer& EpilogueContainer() const { return *epilogue_; }

    // Whether a jump may leave the function here: nothing is saved and no
    // frame is allocated. A return address moved to the data stack is put
    // back first.
    bool PrepareExitJump();
    // The jump that left the function; an exit right after it is never
    // reached and gets no code.
    void NoteExitJump(EbkNode* jump) { exitJump_ = jump; }

protected:
    TaEnterLeaveGenerator();

    // Whether the function uses the register (MAXQ register number).
    virtual bool IsRegisterInUse(int32_t reg) const;
    // The interrupt vectors of the function, from its symbol.
    virtual std::vector<uint32_t> InterruptVectors() const;
    // A "no_epilogue" pragma is attached to the function's symbol.
    virtual bool HasNoEpiloguePragma() const;
    // The size of the local frame, laid out where the frame layout stands.
    virtual int32_t LayOutLocals();

private:
    TaCallGenerator& Calls();
    void PlaceVectorLabels();
    // The local frame: asked of the layout, put on the model and allocated.
    int32_t AllocateFrame(bool interrupt);
    void MoveRestoresToEnd();

    TaRegisterMask saved_;
    bool apSaved_ = false;
    EbkNode* exitJump_ = nullptr;
    // MAXQ20 without fastcall: the save offset of the return address slot.
    int32_t returnAddressOffset_ = 0;
    std::unique_ptr<EbkNodeContainer> epilogue_;
    std::unique_ptr<BeFrameLayout> layout_;
};

#endif
