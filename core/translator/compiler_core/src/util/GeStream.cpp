#include "util/GeStream.h"

#include <set>

std::string IntToString(int32_t value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

std::string GeIntToString(uint32_t value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

GeForwardingStreambuf::GeForwardingStreambuf(std::ios& stream)
    : stream_(stream), target_(stream.rdbuf()) {
    stream_.rdbuf(this);
}

GeForwardingStreambuf::~GeForwardingStreambuf() { stream_.rdbuf(target_); }

GeForwardingStreambuf::int_type GeForwardingStreambuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    if (!target_)
        return traits_type::eof();
    return target_->sputc(traits_type::to_char_type(c));
}

GeForwardingStreambuf::int_type GeForwardingStreambuf::underflow() {
    return target_ ? target_->sgetc() : traits_type::eof();
}

GeForwardingStreambuf::int_type GeForwardingStreambuf::uflow() {
    return target_ ? target_->sbumpc() : traits_type::eof();
}

std::streambuf* GeForwardingStreambuf::setbuf(char_type* s, std::streamsize n) {
    if (target_)
        target_->pubsetbuf(s, n);
    return this;
}

int GeForwardingStreambuf::sync() { return target_ ? target_->pubsync() : 0; }

namespace {
std::set<const GeFreshBuf*>& FreshRegistry() {
    static std::set<const GeFreshBuf*> registry;
    return registry;
}
} // namespace

GeFreshBuf::GeFreshBuf(std::ios& stream) : GeForwardingStreambuf(stream) {
    FreshRegistry().insert(this);
}

GeFreshBuf::~GeFreshBuf() { FreshRegistry().erase(this); }

GeFreshBuf* GeFreshBuf::Of(const std::ios& stream) {
    auto* buf = dynamic_cast<GeFreshBuf*>(stream.rdbuf());
    if (buf && FreshRegistry().count(buf))
        return buf;
    return nullptr;
}

GeFreshBuf::int_type GeFreshBuf::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        if (traits_type::to_char_type(c) == '\n')
            column = 0;
        else
            ++column;
    }
    return GeForwardingStreambuf::overflow(c);
}

int32_t GeColumn(const std::ios& stream) {
    GeFreshBuf* buf = GeFreshBuf::Of(stream);
    return buf ? buf->column : 0;
}

std::ostream& operator<<(std::ostream& os, const GeTabTo& tab) {
    GeFreshBuf* buf = GeFreshBuf::Of(os);
    if (!buf)
        return os;
    if (buf->column > tab.column)
        os << '\n';
    // A failed stream writes nothing, so the column would never move.
    while (buf->column < tab.column && os)
        os << ' ';
    return os;
}

std::ostream& operator<<(std::ostream& os, const GeIndentedText& text) {
    os << GeTabTo(text.column);
    const std::string& t = text.text;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type nl = t.find('\n', start);
        if (nl == std::string::npos) {
            os.write(t.data() + start, static_cast<std::streamsize>(t.size() - start));
            break;
        }
        os.write(t.data() + start, static_cast<std::streamsize>(nl - start));
        os << '\n' << GeTabTo(text.column);
        start = nl + 1;
    }
    return os;
}

GeFreshColumns::GeFreshColumns(std::ios& stream) {
    if (!GeFreshBuf::Of(stream))
        installed_ = new GeFreshBuf(stream);
}

GeFreshColumns::~GeFreshColumns() { delete installed_; }

GeFresh_ostrstream::GeFresh_ostrstream() : fresh_(new GeFreshBuf(*this)) {}

GeFresh_ostrstream::~GeFresh_ostrstream() { delete fresh_; }

std::string GeFresh_ostrstream::Text() {
    delete fresh_;
    fresh_ = nullptr;
    return str();
}
