// The mail body as the reader shows it: cleaned of control characters and
// wrapped to rows of at most 80 columns. Plain functions over a text and a
// length bound, so that they can be driven with any bytes: they stop at the
// first NUL or at the bound, whichever comes first, and never touch anything
// past either.
#pragma once
#include <stddef.h>

enum : size_t {
    kMailColumns = 80,                  // columns of one reader row
    kMailRowSize = kMailColumns + 1,    // one row, terminator included
};

// Cleans the body in place: a control character (codes 1-31 and 127, but not
// tab, LF or CR) with at least two more characters after it becomes, with
// those two, three CRs. Only the first min(strnlen(body, bound), bound)
// bytes are read or written. Returns that length.
size_t CleanMailBody(char* body, size_t bound);

// Receives one wrapped row, NUL-terminated, at most 80 characters.
typedef void (*MailRowSink)(void* context, const char* row);

// Wraps the body into rows as the reader lists them, reading the body as
// CleanMailBody would have left it without writing to it (a delivered record
// is the host's). An empty body gives no row. Every row advances by at least
// one character, so the wrap ends on every body.
void WrapMailBody(const char* body, size_t bound, MailRowSink sink, void* context);
