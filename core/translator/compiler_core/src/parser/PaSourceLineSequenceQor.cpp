#include "parser/PaSourceLineSequenceQor.h"

// The front end's own line sequence arrives with its source-file records; until
// then front-end positions cannot be named and convert to "no position".

DiSourcePosition ToDiSourcePosition(const a_source_position* position) {
    if (!position || position->seq == 0)
        return DiSourcePosition::sNone;
    return DiSourcePosition::sNone;
}

DiSourceRange ToDiSourceRange(const a_source_position* start, const a_source_position* end) {
    if (!end)
        end = start;
    else if (!start)
        start = end;
    DiSourcePosition s = ToDiSourcePosition(start);
    DiSourcePosition e = ToDiSourcePosition(end);
    if (e.IsNone())
        e = s;
    else if (s.IsNone())
        s = e;
    return DiSourceRange(s, e);
}

a_source_position ToFrontEndPosition(const DiSourcePosition& position) {
    return a_source_position{position.Number(), static_cast<uint16_t>(position.Column())};
}

bool IsSystemPosition(const DiSourcePosition& position) { return position.Number() == 0; }
