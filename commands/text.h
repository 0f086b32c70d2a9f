// Text helpers over fixed-size, NUL-terminated 8-bit buffers.
#pragma once
#include <stddef.h>

// Copies src into dst (dstSize bytes, terminator included), cutting what does not fit.
void CopyText(char* dst, size_t dstSize, const char* src);

// Appends src to the text in dst, cutting what does not fit.
void AppendText(char* dst, size_t dstSize, const char* src);

// Case folding of the system: only the letters a to z change.
inline char FoldUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Folds the text in place.
void FoldUpperText(char* text);
