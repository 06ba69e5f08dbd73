// The line tables and the macro table that the ELF output keeps.
#include "output/elf/ElfOutputImpl.h"
#include "util/GeCheck.h"

ElfSpecificLineInfo& ElfOutput::Impl::SectionTable(ElfSection* code) {
    std::unique_ptr<ElfSpecificLineInfo>& table = sectionTables_[code->index];
    if (!table) {
        ElfObjectFile& file = output_.File();
        ElfSection* section = file.AddAssociatedSection(".debug_line", code);
        table = std::make_unique<ElfSpecificLineInfo>(
            new ElfLineSectionWriter(file, section, code, output_.RelocationType()));
    }
    return *table;
}

ElfGenericLineInfo& ElfOutput::Impl::ModuleTable() {
    if (!moduleTable_)
        moduleTable_ = std::make_unique<ElfGenericLineInfo>(output_.File(), lines_);
    return *moduleTable_;
}

ElfSection* ElfOutput::Impl::MacInfo() {
    if (!macInfo_) {
        macInfo_ = output_.File().AddSection(".debug_macinfo", 1, false, 0, 0);
        ElfWriteMacInfo(*macInfo_, lines_, debug_, ModuleTable());
    }
    return macInfo_;
}

void ElfOutput::Impl::FinishLineTables() {
    ElfObjectFile& file = output_.File();
    for (auto& [index, table] : sectionTables_)
        table->Writer().Finish(file.Section(index)->size);
}

ElfOutputLineInfoHolder& ElfOutput::SectionLineTable() {
    GeCheck(currentSection_ != nullptr, "ElfOutput::DoData - No segment part active");
    return impl_->SectionTable(currentSection_);
}

ElfOutputLineInfoHolder& ElfOutput::SectionLineTable(ElfSection* code) {
    return impl_->SectionTable(code);
}

ElfOutputLineInfoHolder& ElfOutput::ModuleLineTable() { return impl_->ModuleTable(); }

void ElfOutput::AddStatementRows(const OgSourceRangeMap& info, uint32_t baseOffset) {
    if (!currentSection_)
        return;
    impl_->SectionTable(currentSection_).Writer().AddRows(info, baseOffset);
}

ElfSection* ElfOutput::MacInfoSection() { return impl_->MacInfo(); }
