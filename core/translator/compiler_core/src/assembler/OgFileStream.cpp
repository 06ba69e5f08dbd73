/*
 * Sends one product's text either to standard output or through a private descriptor buffer to a
 * file slot of GeOutputFiles, and formats the framed header that opens a list file. The
 * constructor opens the slot, writers use Stream(), and Commit() flushes, closes and hands the
 * slot over once; the destructor drops a slot that was not committed. Write errors are kept in the
 * buffer and reported by Commit. The header code works apart from the stream: FormatAt builds the
 * frame and wraps long option values with OgWrapValue.
 */
#include "assembler/OgFileStream.h"

#include "console/MsConsole.h"
#include "util/GeCheck.h"
#include "util/GeOutputFiles.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

// An error number of 0 is reported as EIO, because a stream can be in a failed state without a
// system call having left a reason.
void ReportFileProblem(uint16_t number, const std::string& name, int error) {
    MsReportFileProblem(MsConsole::Fatal, MsMessageId('O', 'g', number), DiSourceRange(), name,
                        MsErrorReason(error != 0 ? error : EIO));
}

// Left and right parts with blanks between them to the full width; none when
// they fill it already.
std::string Pad(const std::string& left, const std::string& right) {
    // Overlong parts are joined uncut, so the result can exceed kWidth; the comparison keeps the
    // unsigned subtraction from wrapping.
    size_t used = left.size() + right.size();
    return left +
           std::string(used < OgListingHeader::kWidth ? OgListingHeader::kWidth - used : 0, ' ') +
           right;
}

// A buffered stream buffer over a file descriptor that keeps the error number
// of the first write that failed; later output is dropped.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    // Closing does not drain, so bytes still buffered here are lost; Commit flushes before it
    // closes.
    ~DescriptorBuffer() override { Close(); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    int Error() const { return error_; }
    // Closes the descriptor; false (with the error number kept) when that fails.
    bool Close() {
        if (fd_ < 0)
            return true;
        int fd = fd_;
        // Cleared before the close, so a second Close, such as the destructor's after Commit, does
        // not touch a descriptor number that may have been reused.
        fd_ = -1;
        if (::close(fd) != 0 && error_ == 0) {
            error_ = errno;
            return false;
        }
        return true;
    }

protected:
    // Called when the buffer is full: draining makes room first, then the pending character
    // becomes the first one in the emptied buffer.
    int_type overflow(int_type c) override {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Text that fits is only copied, so success here does not mean it reached the file; an error
    // shows at a later drain. Larger text drains the buffer first to keep the byte order, then is
    // written directly without a copy.
    std::streamsize xsputn(const char_type* s, std::streamsize n) override {
        if (n <= epptr() - pptr()) {
            std::memcpy(pptr(), s, static_cast<size_t>(n));
            pbump(static_cast<int>(n));
            return n;
        }
        if (!Drain() || !WriteAll(s, static_cast<size_t>(n)))
            return 0;
        return n;
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool WriteAll(const char* data, size_t size) {
        if (error_ != 0 || fd_ < 0)
            return false;
        while (size > 0) {
            // A write may take only part of the data, so the loop advances by what was accepted
            // and retries after a signal.
            ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return false;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }
    bool Drain() {
        bool ok = WriteAll(pbase(), static_cast<size_t>(pptr() - pbase()));
        // The buffer is emptied even after a failure, since the first error is final and the bytes
        // could not be written later.
        setp(buffer_, buffer_ + sizeof buffer_);
        return ok;
    }

    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

// The header knows only std::streambuf; the downcast holds because the constructor stores nothing
// but a DescriptorBuffer in buffer_.
DescriptorBuffer& BufferOf(std::streambuf& buffer) { return static_cast<DescriptorBuffer&>(buffer); }

} // namespace

OgFileStream::OgFileStream(const std::string& name, std::ios_base::openmode) : name_(name) {
    if (name == "-")
        return;
    int fd = GeOutputFiles::Open(name, &slot_);
    if (fd < 0) {
        // Nothing was made that needs removing.
        ReportFileProblem(2, name, errno);
        return;
    }
    buffer_ = std::make_unique<DescriptorBuffer>(fd);
    file_ = std::make_unique<std::ostream>(buffer_.get());
}

OgFileStream::~OgFileStream() {
    if (!buffer_)
        return;
    // The stream goes before the buffer it points to, and the descriptor is closed before the slot
    // is dropped.
    file_.reset();
    buffer_.reset();
    if (!committed_)
        GeOutputFiles::Drop(slot_);
}

std::ostream& OgFileStream::Stream() {
    GeCheck(!committed_, "OgFileStream -- already committed");
    if (file_)
        return *file_;
    return std::cout;
}

void OgFileStream::Commit() {
    GeCheck(!committed_, "OgFileStream::Commit -- already committed");
    if (file_) {
        DescriptorBuffer& buffer = BufferOf(*buffer_);
        // Checked before the flush to tell an earlier write failure (3) from one of the final
        // flush or close (4).
        if (file_->fail() || file_->bad())
            ReportFileProblem(3, name_, buffer.Error());
        file_->flush();
        if (file_->fail() || file_->bad() || !buffer.Close())
            ReportFileProblem(4, name_, buffer.Error());
        // Outside a run the file is put in place now.
        if (!GeOutputFiles::Keep(slot_))
            ReportFileProblem(4, name_, errno);
    } else {
        std::cout.flush();
    }
    // From here on the destructor leaves the slot alone, and Stream and a second Commit fail their
    // checks.
    committed_ = true;
    MsConsole::Instance().NoteOutputFile(name_);
}

std::string OgWrapValue(const std::string& value, size_t width) {
    if (width == 0)
        width = 1;
    std::string out;
    std::string rest = value;
    bool first = true;
    // The body runs at least once, so an empty value still yields one line of blanks.
    do {
        size_t take = rest.size();
        if (rest.size() > width) {
            size_t blank = rest.rfind(' ', width - 1);
            size_t cut = std::string::npos;
            if (blank != std::string::npos && blank != 0)
                cut = blank;
            else
                cut = rest.find_last_of(",=", width - 1);
            // The separator stays at the end of its piece. A cut that would leave less than half
            // the width is given up for a hard one. With width 10, "alpha,beta gamma" has no blank
            // in its first ten characters, so it is cut after the comma into "alpha," plus four
            // blanks, then "beta gamma".
            take = cut == std::string::npos || cut + 1 < width / 2 ? width : cut + 1;
        }
        if (!first)
            out += '\n';
        first = false;
        std::string piece = rest.substr(0, take);
        out += piece + std::string(width - piece.size(), ' ');
        rest.erase(0, take);
    } while (!rest.empty());
    return out;
}

std::string OgListingHeader::Format() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        local = std::tm{};
    return FormatAt(local);
}

std::string OgListingHeader::FormatAt(const std::tm& time) const {
    std::string border(kWidth, fill);
    // The comment text overwrites the start of the fill, so the border stays exactly kWidth long.
    border.replace(0, std::min(comment.size(), kWidth), comment.substr(0, kWidth));
    const std::string close = std::string(1, fill);
    const std::string empty = Pad(comment, close);
    std::string text = border + "\n" + empty + "\n";

    char date[64];
    // The array's contents are unspecified when strftime returns 0, so it is made an empty string.
    if (std::strftime(date, sizeof date, "%d/%b/%Y  %H:%M:%S", &time) == 0)
        date[0] = 0;
    for (size_t i = 0; i < titleLines.size(); ++i) {
        std::string left = comment + " " + titleLines[i];
        if (i == 0) {
            std::string dated = std::string(date) + " " + close;
            // The date shares the first title's line only if at least one blank remains between
            // them; otherwise it gets a line of its own and the title follows below.
            if (left.size() + dated.size() < kWidth) {
                text += Pad(left, dated) + "\n";
                continue;
            }
            text += Pad(comment + " ", dated) + "\n";
        }
        text += Pad(left, " " + close) + "\n";
    }
    text += empty + "\n";

    size_t longest = 0;
    for (const std::string& name : optionNames)
        longest = std::max(longest, name.size());
    const std::string prefix = comment + " " + "   ";
    for (size_t i = 0; i < optionNames.size(); ++i) {
        std::string namePart =
            optionNames[i] + std::string(longest - optionNames[i].size(), ' ') + " =  ";
        // The 2 stands for the blank and the closing fill character. With comment "#" and a
        // longest name of 4 characters, 2 + 5 + 8 = 15 are used and 63 remain for the value.
        size_t used = 2 + prefix.size() + namePart.size();
        size_t width = used < kWidth ? kWidth - used : 1;
        std::string value = i < optionValues.size() ? optionValues[i] : std::string();
        std::string wrapped = OgWrapValue(value, width);
        size_t start = 0;
        bool first = true;
        // Continuation pieces are indented by the name's width so that they line up under the
        // first; the loop ends at the piece without a line feed.
        while (start <= wrapped.size()) {
            size_t end = wrapped.find('\n', start);
            std::string piece = wrapped.substr(start, end == std::string::npos ? end : end - start);
            if (first)
                text += prefix + namePart + piece + " " + close + "\n";
            else
                text += comment + "    " + std::string(namePart.size(), ' ') + piece + " " + close +
                        "\n";
            first = false;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    text += empty + "\n";
    text += Pad(comment, footer + " " + close) + "\n";
    text += border + "\n\n";
    return text;
}
