#pragma once

// The output file of one product, and the framed header of list files.

#include <ctime>
#include <streambuf>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The output file of one product. The bytes go to a temporary file beside the
// target, which the end of a successful run puts in place once the writer has
// committed it (GeOutputFiles); a stream destroyed without a commit removes
// its temporary, so that a failed run leaves no half-written output behind and
// the target as it was. The name "-" stands for standard output; nothing is
// opened or removed then.
class OgFileStream {
public:
    // An open failure is the fatal error Og002, with the system's reason.
    explicit OgFileStream(const std::string& name,
                          std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc);
    ~OgFileStream();
    OgFileStream(const OgFileStream&) = delete;
    OgFileStream& operator=(const OgFileStream&) = delete;

    std::ostream& Stream();
    // Flushes and closes the file and keeps it for the end of the run; write
    // and flush failures are the fatal errors Og003 and Og004, with the
    // system's reason. Announces the file as an output of the run.
    void Commit();
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<std::streambuf> buffer_;
    std::unique_ptr<std::ostream> file_;
    std::string name_;
    int slot_ = -1;
    bool committed_ = false;
};

// The settings of the framed comment block at the top of a list file.
struct OgListingHeader {
    static constexpr size_t kWidth = 78;

    OgListingHeader() = default;
    OgListingHeader(std::string commentText, char fillCharacter)
        : comment(std::move(commentText)), fill(fillCharacter) {}

    // The header text, with the current local date and time.
    std::string Format() const;
    // The header text with the given date and time.
    std::string FormatAt(const std::tm& time) const;

    std::string comment = "#";
    char fill = '#';
    std::vector<std::string> titleLines;
    std::vector<std::string> optionNames;
    std::vector<std::string> optionValues;
    std::string footer;
};

// Cuts a value into pieces of `width` characters, each padded with blanks,
// joined by line feeds: after a blank where possible, else after a ',' or
// '=', else hard.
std::string OgWrapValue(const std::string& value, size_t width);
