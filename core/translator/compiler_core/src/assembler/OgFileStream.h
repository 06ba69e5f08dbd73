#pragma once

// The output file of one product, and the framed header of list files.

#include <ctime>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Opens the file when made and removes it again unless the writer committed
// it, so that a failed run leaves no half-written output behind. The name "-"
// stands for standard output; nothing is opened or removed then.
class OgFileStream {
public:
    // An open failure is the fatal error Og002.
    explicit OgFileStream(const std::string& name,
                          std::ios_base::openmode mode = std::ios_base::out | std::ios_base::trunc);
    ~OgFileStream();
    OgFileStream(const OgFileStream&) = delete;
    OgFileStream& operator=(const OgFileStream&) = delete;

    std::ostream& Stream();
    // Flushes and keeps the file; write and flush failures are the fatal
    // errors Og003 and Og004. Announces the file as an output of the run.
    void Commit();
    const std::string& Name() const { return name_; }

private:
    std::unique_ptr<std::ofstream> file_;
    std::string name_;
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
