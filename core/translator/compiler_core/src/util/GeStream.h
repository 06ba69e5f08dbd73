#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

// Decimal text of an int, as a default-formatted stream writes it.
std::string IntToString(int32_t value);
// Decimal text of an unsigned 32-bit value.
std::string GeIntToString(uint32_t value);

// A stream buffer without a buffer of its own that forwards to the buffer the
// stream had before it was installed; it puts that buffer back when destroyed.
class GeForwardingStreambuf : public std::streambuf {
public:
    explicit GeForwardingStreambuf(std::ios& stream);
    ~GeForwardingStreambuf() override;
    GeForwardingStreambuf(const GeForwardingStreambuf&) = delete;
    GeForwardingStreambuf& operator=(const GeForwardingStreambuf&) = delete;

    std::streambuf* Target() const { return target_; }

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type uflow() override;
    std::streambuf* setbuf(char_type* s, std::streamsize n) override;
    int sync() override;

private:
    std::ios& stream_;
    std::streambuf* target_;
};

// A forwarding buffer that knows the column: the number of characters written
// since the last new line. Every live GeFreshBuf is registered so that the
// manipulators below can find it behind a stream.
class GeFreshBuf : public GeForwardingStreambuf {
public:
    explicit GeFreshBuf(std::ios& stream);
    ~GeFreshBuf() override;

    int32_t column = 0;

    // The registered GeFreshBuf that is the stream's buffer, or null.
    static GeFreshBuf* Of(const std::ios& stream);

protected:
    int_type overflow(int_type c) override;
};

// Current column of a stream that tracks columns, else 0.
int32_t GeColumn(const std::ios& stream);

// Manipulator: on a column-tracking stream, starts a new line when the column is
// beyond n, then writes blanks up to column n. Writes nothing on other streams,
// and stops when the stream fails.
struct GeTabTo {
    explicit GeTabTo(int32_t n) : column(n) {}
    int32_t column;
};
std::ostream& operator<<(std::ostream& os, const GeTabTo& tab);

// Manipulator: tabs to column n and writes the text line by line, each further
// line again starting at column n. It keeps its own copy of the text, so it may
// be built before it is written.
struct GeIndentedText {
    GeIndentedText(int32_t n, std::string t) : column(n), text(std::move(t)) {}
    int32_t column;
    std::string text;
};
std::ostream& operator<<(std::ostream& os, const GeIndentedText& text);

// Guard: gives a stream column tracking for its own lifetime unless the stream
// already has it.
class GeFreshColumns {
public:
    explicit GeFreshColumns(std::ios& stream);
    ~GeFreshColumns();
    GeFreshColumns(const GeFreshColumns&) = delete;
    GeFreshColumns& operator=(const GeFreshColumns&) = delete;

private:
    GeFreshBuf* installed_ = nullptr;
};

// An output string stream that tracks its column.
class GeFresh_ostrstream : public std::ostringstream {
public:
    GeFresh_ostrstream();
    ~GeFresh_ostrstream() override;

    // The text written so far. Later writes no longer track the column.
    std::string Text();

    int32_t Column() const { return fresh_ ? fresh_->column : 0; }

private:
    GeFreshBuf* fresh_;
};
