#include "bbs/tui/layout.h"

#include <algorithm>

namespace bbs::tui {

namespace {
int ceilDiv(int a, int b) { return (a + b - 1) / b; }
}  // namespace

Cells dialogCells(const dialogs::Rect& dialog) {
    return {0, 0, std::max(1, ceilDiv(dialog.cx, kUnitsPerColumn)),
            std::max(1, ceilDiv(dialog.cy, kUnitsPerRow))};
}

Cells areaCells(const dialogs::Rect& r) {
    Cells c;
    c.col = r.x / kUnitsPerColumn;
    c.row = r.y / kUnitsPerRow;
    c.cols = std::max(1, (r.x + r.cx) / kUnitsPerColumn - c.col);
    c.rows = std::max(1, (r.y + r.cy) / kUnitsPerRow - c.row);
    return c;
}

Cells touchedCells(const dialogs::Rect& r) {
    Cells c;
    c.col = r.x / kUnitsPerColumn;
    c.row = r.y / kUnitsPerRow;
    c.cols = std::max(1, ceilDiv(r.x + r.cx, kUnitsPerColumn) - c.col);
    c.rows = std::max(1, ceilDiv(r.y + r.cy, kUnitsPerRow) - c.row);
    return c;
}

Cells lineCells(const dialogs::Rect& r) {
    Cells c = areaCells(r);
    c.row = (r.y + r.cy / 2) / kUnitsPerRow;
    c.rows = 1;
    return c;
}

Caption parseCaption(const std::string& text) {
    Caption c;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && c.hotkeyAt < 0) {
                c.hotkeyAt = static_cast<int>(c.shown.size());
                char ch = text[i];
                c.hotkey = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
            }
        }
        c.shown.push_back(text[i]);
    }
    return c;
}

int alignedStart(int textWidth, int fieldWidth, Align align) {
    if (textWidth >= fieldWidth) return 0;
    switch (align) {
        case Align::Center: return (fieldWidth - textWidth) / 2;
        case Align::Right: return fieldWidth - textWidth;
        case Align::Left: break;
    }
    return 0;
}

}  // namespace bbs::tui
