#include "screens/mail/mail_body.h"

#include <string.h>

namespace {

// Control characters the reader hides; tab, LF and CR keep their meaning.
bool IsHiddenControl(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\t' || c == '\n' || c == '\r') return false;
    return (c >= 1 && c <= 31) || c == 127;
}

size_t BoundedLength(const char* body, size_t bound) {
    if (bound == 0) return 0;  // memchr wants a real pointer even for no bytes
    const void* nul = memchr(body, '\0', bound);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - body) : bound;
}

// A character that goes into a row as it is, whatever comes around it.
bool IsPlain(char c) { return c != '\n' && c != '\r' && !IsHiddenControl(c); }

// Reads the body one character at a time as the cleaning leaves it. A hidden
// control character turns itself and the two characters after it into CRs,
// so the reader carries how many of those CRs are still to come.
struct CleanReader {
    const char* body;
    size_t length;   // position of the terminating NUL (or the bound)
    size_t pos;
    unsigned carriageReturnsLeft;
};

char ReadNext(CleanReader& r) {
    char c = r.body[r.pos];
    if (r.carriageReturnsLeft > 0) {
        --r.carriageReturnsLeft;
        c = '\r';
    } else if (IsHiddenControl(c) && r.pos + 2 < r.length) {
        r.carriageReturnsLeft = 2;
        c = '\r';
    }
    ++r.pos;
    return c;
}

// The last blank or comma at positions 1 to 79 of a full row; 0 when none.
size_t BreakPoint(const char* row) {
    for (size_t b = kMailColumns - 1; b > 0; --b) {
        if (row[b] == ' ' || row[b] == ',') return b;
    }
    return 0;
}

}  // namespace

size_t CleanMailBody(char* body, size_t bound) {
    const size_t length = BoundedLength(body, bound);
    for (size_t i = 0; i < length; ++i) {
        if (IsHiddenControl(body[i]) && i + 2 < length) {
            body[i] = '\r';
            body[i + 1] = '\r';
            body[i + 2] = '\r';
        }
    }
    return length;
}

void WrapMailBody(const char* body, size_t bound, MailRowSink sink, void* context) {
    CleanReader reader = {body, BoundedLength(body, bound), 0, 0};
    if (reader.length == 0) return;
    do {
        const CleanReader rowStart = reader;
        char row[kMailRowSize];
        size_t columns = 0;
        bool lineFeedTaken = false;
        // No control character was cleaned in this row: the reader's state at
        // any position of it is that position alone.
        bool plainRow = rowStart.carriageReturnsLeft == 0;
        while (columns < kMailColumns && reader.pos < reader.length && !lineFeedTaken) {
            if (reader.carriageReturnsLeft == 0) {
                // A run of plain characters goes in at once.
                const char* from = reader.body + reader.pos;
                size_t room = kMailColumns - columns;
                if (room > reader.length - reader.pos) room = reader.length - reader.pos;
                size_t run = 0;
                while (run < room && IsPlain(from[run])) ++run;
                if (run > 0) {
                    memcpy(row + columns, from, run);
                    columns += run;
                    reader.pos += run;
                    continue;
                }
                if (IsHiddenControl(*from)) plainRow = false;
            }
            const char c = ReadNext(reader);
            if (c == '\n') {
                row[columns++] = ' ';
                lineFeedTaken = true;
            } else if (c != '\r') {
                row[columns++] = c;
            }
        }
        if (columns == kMailColumns && row[kMailColumns - 1] != ' ') {
            const size_t b = BreakPoint(row);
            if (b > 0) {
                // Give back the 80 - b characters from the break on: the read
                // position moves back that far, so the next row starts at the
                // break when no CR was skipped. A full row took at least 80
                // characters, so the row still advances by at least one.
                const size_t resumeAt = reader.pos - (kMailColumns - b);
                columns = b;
                if (plainRow) {
                    reader.pos = resumeAt;
                    reader.carriageReturnsLeft = 0;
                } else {
                    reader = rowStart;
                    while (reader.pos < resumeAt) ReadNext(reader);
                }
            }
        }
        row[columns] = '\0';
        sink(context, row);
    } while (reader.pos < reader.length);
}
