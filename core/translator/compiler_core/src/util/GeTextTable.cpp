#include "util/GeTextTable.h"

#include "console/MsConsole.h"

#include <algorithm>

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

int32_t Span(int32_t span) {
    return span < 1 ? 1 : span;
}

// A cell with its lines as written: the text lines and, for the kinds that have
// one, the line of dashes.
struct Laid {
    const GeTextCell* cell = nullptr;
    std::vector<std::string> lines;
    int32_t width = 0;
    int32_t height = 0;
};

Laid LayCell(const GeTextCell& cell) {
    Laid laid;
    laid.cell = &cell;
    laid.lines = SplitLines(cell.text);
    for (const std::string& line : laid.lines)
        laid.width = std::max(laid.width, static_cast<int32_t>(line.size()));
    std::string dashes(static_cast<size_t>(laid.width), '-');
    if (cell.kind == GeTextCell::Header)
        laid.lines.push_back(dashes);
    else if (cell.kind == GeTextCell::DashAbove)
        laid.lines.insert(laid.lines.begin(), dashes);
    laid.height = static_cast<int32_t>(laid.lines.size());
    return laid;
}

// One column position while the rows of a table are placed. A cell occupies
// colSpan consecutive slots; first is the slot where it starts.
struct Slot {
    const Laid* laid = nullptr;
    size_t first = 0;
    int32_t rowsLeft = 0;
    int32_t line = 0;
};

struct Placed {
    const Laid* laid;
    size_t column;
};

// Places the cells of one row: each takes the first slot that no cell of an
// earlier row still occupies, and the next cell starts after its last column.
std::vector<Placed> PlaceRow(std::vector<Slot>& slots, const std::vector<Laid>& cells) {
    std::vector<Placed> placed;
    size_t pos = 0;
    for (const Laid& laid : cells) {
        while (pos < slots.size() && slots[pos].laid)
            ++pos;
        size_t span = static_cast<size_t>(Span(laid.cell->colSpan));
        if (slots.size() < pos + span)
            slots.resize(pos + span);
        for (size_t c = pos; c < pos + span; ++c)
            slots[c] = Slot{&laid, pos, Span(laid.cell->rowSpan), 0};
        placed.push_back({&laid, pos});
        pos += span;
    }
    return placed;
}

// A row has been written: cells that span no further rows free their slots.
void EndRow(std::vector<Slot>& slots) {
    for (Slot& slot : slots) {
        if (slot.laid && --slot.rowsLeft <= 0)
            slot = Slot{};
    }
}

// Adds a shortfall to the spanned sizes: all to the last for left or top
// alignment, all to the first for right or bottom, spread for centred.
void Distribute(int32_t* sizes, int32_t n, int32_t shortfall, int32_t align) {
    switch (align) {
    case 0:
        sizes[n - 1] += shortfall;
        return;
    case 1:
        sizes[0] += shortfall;
        return;
    case 2:
        for (int32_t k = 0; k < n; ++k) {
            int64_t s = shortfall;
            sizes[k] += static_cast<int32_t>((k + 1) * s / n - k * s / n);
        }
        return;
    default:
        MsInternalError("GeTextTable - unknown alignment");
        sizes[n - 1] += shortfall;
        return;
    }
}

void AppendPadded(std::string& out, const std::string& text, int32_t width, int32_t align) {
    int32_t pad = std::max(0, width - static_cast<int32_t>(text.size()));
    int32_t before = 0;
    if (align == GeTextCell::Right)
        before = pad;
    else if (align == GeTextCell::Centre)
        before = pad / 2;
    out.append(static_cast<size_t>(before), ' ');
    out += text;
    out.append(static_cast<size_t>(pad - before), ' ');
}

} // namespace

void GeAddTextCell(GeTextRow& row, const std::string& text, int32_t hAlign, int32_t vAlign) {
    row.emplace_back(text, hAlign, vAlign);
}

GeTextTable::GeTextTable(const GeTextRow& header) {
    rows.push_back(header);
    for (GeTextCell& cell : rows.front())
        cell.kind = GeTextCell::Header;
}

void GeTextTable::Write(std::ostream& os, int32_t columnGap, int32_t rowGap, int32_t indent) const {
    const int32_t g = columnGap;
    const int32_t r = rowGap;
    std::vector<std::vector<Laid>> laid(rows.size());
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        for (const GeTextCell& cell : rows[ri])
            laid[ri].push_back(LayCell(cell));
    }

    // Widths of single columns and heights of rows from the cells that span
    // one of them.
    std::vector<int32_t> widths;
    std::vector<int32_t> heights(rows.size(), 0);
    std::vector<Slot> slots;
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        for (const Placed& p : PlaceRow(slots, laid[ri])) {
            const GeTextCell& cell = *p.laid->cell;
            if (widths.size() < slots.size())
                widths.resize(slots.size(), 0);
            if (Span(cell.colSpan) == 1)
                widths[p.column] = std::max(widths[p.column], p.laid->width);
            if (Span(cell.rowSpan) == 1)
                heights[ri] = std::max(heights[ri], p.laid->height);
        }
        EndRow(slots);
    }

    // Spanning cells widen their columns and heighten their rows. Row gaps are
    // written as empty lines, which a cell does not use, so the lines a cell
    // spanning rows can use are the heights of the rows alone.
    slots.clear();
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        std::vector<Placed> placed = PlaceRow(slots, laid[ri]);
        for (const Placed& p : placed) {
            int32_t span = Span(p.laid->cell->rowSpan);
            span = static_cast<int32_t>(std::min<size_t>(span, rows.size() - ri));
            if (span < 2)
                continue;
            int32_t available = 0;
            for (int32_t k = 0; k < span; ++k)
                available += heights[ri + k];
            if (available < p.laid->height)
                Distribute(&heights[ri], span, p.laid->height - available, p.laid->cell->vAlign);
        }
        for (const Placed& p : placed) {
            int32_t span = Span(p.laid->cell->colSpan);
            if (span < 2)
                continue;
            int32_t available = g * (span - 1);
            for (int32_t k = 0; k < span; ++k)
                available += widths[p.column + k];
            if (available < p.laid->width)
                Distribute(&widths[p.column], span, p.laid->width - available,
                           p.laid->cell->hAlign);
        }
        EndRow(slots);
    }

    int32_t tableWidth = 0;
    for (int32_t w : widths)
        tableWidth += w;
    if (!widths.empty())
        tableWidth += g * static_cast<int32_t>(widths.size() - 1);

    int32_t rowIndent = indent;
    if (!title.empty()) {
        Laid titleCell = LayCell(GeTextCell(title));
        int32_t width = tableWidth;
        if (titleCell.width > tableWidth) {
            rowIndent += (titleCell.width - tableWidth) / 2;
            width = titleCell.width;
        }
        std::string line(static_cast<size_t>(std::max(indent, 0)), ' ');
        AppendPadded(line, titleCell.lines.front(), width, GeTextCell::Centre);
        os << line;
        for (int32_t k = 0; k < r + 2; ++k)
            os << '\n';
    }

    slots.clear();
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        PlaceRow(slots, laid[ri]);
        for (size_t c = 0; c < slots.size(); ++c) {
            Slot& slot = slots[c];
            if (!slot.laid || slot.first != c || slot.rowsLeft != Span(slot.laid->cell->rowSpan))
                continue;
            // The cell starts in this row: skip the free lines above its text.
            const GeTextCell& cell = *slot.laid->cell;
            int32_t span = static_cast<int32_t>(
                std::min<size_t>(static_cast<size_t>(Span(cell.rowSpan)), rows.size() - ri));
            int32_t freeLines = -slot.laid->height;
            for (int32_t k = 0; k < span; ++k)
                freeLines += heights[ri + k];
            slot.line = 0;
            if (cell.vAlign == GeTextCell::Bottom)
                slot.line = -freeLines;
            else if (cell.vAlign == GeTextCell::Middle)
                slot.line = -(freeLines / 2);
        }
        size_t used = slots.size();
        while (used > 0 && !slots[used - 1].laid)
            --used;
        for (int32_t lineNo = 0; lineNo < heights[ri]; ++lineNo) {
            std::string line(static_cast<size_t>(std::max(rowIndent, 0)), ' ');
            bool first = true;
            for (size_t c = 0; c < used;) {
                Slot& slot = slots[c];
                // A cell's field, or one column's width of blanks where no cell is.
                bool isCell = slot.laid && slot.first == c;
                int32_t span = isCell ? Span(slot.laid->cell->colSpan) : 1;
                span = static_cast<int32_t>(std::min<size_t>(span, used - c));
                int32_t width = g * (span - 1);
                for (int32_t k = 0; k < span; ++k)
                    width += widths[c + k];
                if (!first)
                    line.append(static_cast<size_t>(std::max(g, 1)), ' ');
                first = false;
                std::string text;
                if (isCell) {
                    if (slot.line >= 0 && slot.line < slot.laid->height)
                        text = slot.laid->lines[static_cast<size_t>(slot.line)];
                    ++slot.line;
                }
                AppendPadded(line, text, width, isCell ? slot.laid->cell->hAlign : 0);
                c += static_cast<size_t>(span);
            }
            std::string::size_type last = line.find_last_not_of(' ');
            if (last != std::string::npos)
                line.erase(last + 1);
            os << line;
            for (int32_t k = 0; k < r + 1; ++k)
                os << '\n';
        }
        EndRow(slots);
    }
}
