// Stand-in: see OgFileStream.h.
#include "assembler/OgFileStream.h"

#include "console/MsConsole.h"
#include "util/GeCheck.h"

#include <cstdio>
#include <iostream>

OgFileStream::OgFileStream(const std::string& name, std::ios_base::openmode mode) : name_(name) {
    if (name == "-")
        return;
    file_ = std::make_unique<std::ofstream>(name, mode);
    opened_ = file_->good();
    if (!opened_)
        MsConsole::Instance().ReportInternalError(
            "OgFileStream", "Couldn't open file \"" + name + "\" for writing");
}

OgFileStream::~OgFileStream() {
    if (!file_)
        return;
    file_.reset();
    // Only a file this stream made is removed.
    if (opened_ && !committed_)
        std::remove(name_.c_str());
}

std::ostream& OgFileStream::Stream() {
    GeCheck(!committed_, "OgFileStream -- already committed");
    if (file_)
        return *file_;
    return std::cout;
}

void OgFileStream::Commit() {
    GeCheck(!committed_, "OgFileStream::Commit -- already committed");
    if (committed_)
        return;
    if (file_)
        file_->flush();
    else
        std::cout.flush();
    committed_ = true;
}
