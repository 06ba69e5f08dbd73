// DWARF call frame information: the frame table of each code section with one
// common information entry per common block and a frame description entry per
// function, and the frame-base location lists of functions.
#include "output/elf/ElfOutputImpl.h"

#include "output/pelix/OgPelixCallFrames.h"
#include "util/GeCheck.h"

#include <optional>

uint32_t ElfRegisterNumber(const CfiNameRef& resource) { return resource.GetIndex(); }

void ElfOutput::FrameDescription(const OgCallFrameInfo& info) {
    GeCheck(currentSection_ != nullptr, "ElfOutput::DoData - No segment part active");
    if (currentSection_)
        impl_->FrameDescription(currentSection_, info);
}

void ElfOutput::Impl::FrameDescription(ElfSection* code, const OgCallFrameInfo& info) {
    const OgCallFrameInfo::CommonRef& common = info.GetCommon();
    if (!common)
        return;
    ElfObjectFile& file = output_.File();
    bool little = file.LittleEndian();
    FrameTable& table = frameTables_[code->index];
    if (!table.section)
        table.section = file.AddAssociatedSection(".debug_frame", code);
    ElfByteStream& out = table.section->contents;

    auto found = table.commons.find(common);
    uint32_t cieOffset;
    if (found != table.commons.end()) {
        cieOffset = found->second;
    } else {
        PelixBuffer initial;
        {
            OgPelixCfiInstructions instructions(
                *common, OgPelixCfiInstructions::ReferenceRow(common->GetNames(), 0), initial,
                false, nullptr);
            common->ReplayInitialRow(instructions);
            instructions.Flush();
        }
        ElfByteStream cie(little);
        cie.Word32(0xFFFFFFFFu);
        cie.Byte(1);
        cie.Byte(0);
        cie.Uleb(common->GetCodeAlignment());
        cie.Sleb(-static_cast<int64_t>(common->GetDataAlignment()));
        cie.Uleb(ElfRegisterNumber(common->GetReturnAddress()));
        cie.Bytes(initial);
        cie.PadTo(4);
        cieOffset = static_cast<uint32_t>(out.Size());
        out.Word32(static_cast<uint32_t>(cie.Size()));
        out.Bytes(cie.Data());
        table.commons.emplace(common, cieOffset);
    }

    PelixBuffer instructionsOut;
    {
        OgPelixCfiInstructions instructions(*common, OgPelixCfiInstructions::InitialRow(*common),
                                            instructionsOut, false, nullptr);
        instructions.EncodeRows(info);
    }
    while (instructionsOut.size() % 4)
        instructionsOut.push_back(0);
    out.Word32(static_cast<uint32_t>(instructionsOut.size() + 12));
    file.AddRelocation(table.section, static_cast<uint32_t>(out.Size()), output_.RelocationType(),
                       file.SectionSymbol(table.section));
    out.Word32(cieOffset);
    file.AddRelocation(table.section, static_cast<uint32_t>(out.Size()), output_.RelocationType(),
                       file.SectionSymbol(code));
    out.Word32(code->size);
    out.Word32(info.GetSize());
    out.Bytes(instructionsOut);
}

uint32_t ElfFrameBaseCfa(const CfiNameTableRef& names, int32_t stackSegmentType) {
    if (names.IsEmpty() || stackSegmentType < 0)
        return 0;
    for (uint32_t c = 0; c < names.GetCfaCount(); ++c) {
        CfiNameRef cfa = names.GetCfa(c);
        if (cfa.IsStackFrame() && cfa.GetCfaSegmentKind() == stackSegmentType)
            return c;
    }
    return 0;
}

std::vector<uint8_t> ElfFrameBaseList(const OgCallFrameInfo& info, uint32_t start, uint32_t end,
                                      bool littleEndian, uint32_t cfa) {
    ElfByteStream out(littleEndian);
    const OgCallFrameInfo::CommonRef& common = info.GetCommon();
    if (!common) {
        out.Word32(0);
        out.Word32(0);
        return out.Data();
    }
    OgCfiRowData rows(common->GetNames());
    common->ReplayInitialRow(rows);
    OgCallFrameInfoData::RowReader reader = info.NewRowReader();
    uint32_t rowStart = 0;
    bool first = true;
    std::optional<OgCfiRowData::CfaRule> written;
    size_t lastEnd = 0;
    for (;;) {
        int64_t next = reader.ReadRow(rows);
        bool last = next < 0 || next >= static_cast<int64_t>(info.GetSize());
        uint32_t rowEnd = last ? info.GetSize() : static_cast<uint32_t>(next);
        const OgCfiRowData::Row& row = rows.GetRow();
        OgCfiRowData::CfaRule rule =
            cfa < row.cfas.size() ? row.cfas[cfa] : OgCfiRowData::CfaRule();
        if (rule.kind != OgCfiRowData::kCfaNone && !(written && *written == rule)) {
            uint32_t begin = first ? start : start + rowStart;
            uint32_t finish = start + rowEnd;
            if (last || finish > end)
                finish = end;
            out.Word32(begin);
            lastEnd = out.Size();
            out.Word32(finish);
            std::vector<uint8_t> expression;
            if (rule.kind == OgCfiRowData::kCfaRegister) {
                uint32_t n = ElfRegisterNumber(rule.resource);
                if (n < 32) {
                    expression.push_back(static_cast<uint8_t>(0x70 + n));
                } else {
                    expression.push_back(0x92);
                    PelixPutLeb(n, expression);
                }
                PelixPutSignedLeb(rule.offset, expression);
            }
            out.Word16(static_cast<uint32_t>(expression.size()));
            out.Bytes(expression);
            written = rule;
        } else if (written && *written == rule && rule.kind != OgCfiRowData::kCfaNone) {
            // The same rule goes on: the entry written last covers this row too.
            uint32_t finish = start + rowEnd;
            if (last || finish > end)
                finish = end;
            out.Put32At(lastEnd, finish);
        }
        if (rule.kind == OgCfiRowData::kCfaNone)
            written.reset();
        first = false;
        rowStart = rowEnd;
        if (last)
            break;
    }
    out.Word32(0);
    out.Word32(0);
    return out.Data();
}
