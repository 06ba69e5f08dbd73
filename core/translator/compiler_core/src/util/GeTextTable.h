#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One cell of a text table. Its text may hold several lines ('\n' separates
// them); it may span several columns and rows.
struct GeTextCell {
    enum HAlign { Left = 0, Right = 1, Centre = 2 };
    enum VAlign { Top = 0, Bottom = 1, Middle = 2 };
    enum Kind {
        Plain = 0,
        Header = 1,   // the text is followed by a line of '-'
        DashAbove = 2 // a line of '-' comes before the text
    };

    std::string text;
    int32_t hAlign = Left;
    int32_t vAlign = Top;
    int32_t colSpan = 1;
    int32_t rowSpan = 1;
    int32_t kind = Plain;

    GeTextCell() = default;
    GeTextCell(std::string cellText, int32_t h = Left, int32_t v = Top, int32_t cols = 1,
               int32_t rows = 1, int32_t cellKind = Plain)
        : text(std::move(cellText)), hAlign(h), vAlign(v), colSpan(cols), rowSpan(rows),
          kind(cellKind) {}
};

using GeTextRow = std::vector<GeTextCell>;

// Appends a cell with the text and the alignments, spanning one column and row.
void GeAddTextCell(GeTextRow& row, const std::string& text, int32_t hAlign, int32_t vAlign);

// A table of text cells written with aligned columns.
class GeTextTable {
public:
    // The header row's cells become header cells (underlined with '-').
    explicit GeTextTable(const GeTextRow& header);

    // Writes the table: columnGap blanks between columns, rowGap empty lines
    // between rows, every line indented by indent blanks and without trailing
    // blanks. A title is centred over the table.
    void Write(std::ostream& os, int32_t columnGap, int32_t rowGap, int32_t indent) const;

    std::string title;
    std::vector<GeTextRow> rows;
};
