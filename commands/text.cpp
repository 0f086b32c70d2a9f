/*
 * Bounded copying and appending, with AppendText built on CopyText, and in-place case folding.
 */
#include "commands/text.h"

#include <string.h>

void CopyText(char* dst, size_t dstSize, const char* src) {
    if (dstSize == 0) return;
    size_t n = strlen(src);
    if (n > dstSize - 1) n = dstSize - 1;
    // Unlike memcpy, this allows src and dst to overlap.
    memmove(dst, src, n);
    dst[n] = '\0';
}

void AppendText(char* dst, size_t dstSize, const char* src) {
    size_t used = strnlen(dst, dstSize);
    // No terminator within dstSize: dst stays unchanged.
    if (used >= dstSize) return;
    CopyText(dst + used, dstSize - used, src);
}

void FoldUpperText(char* text) {
    for (; *text; ++text) *text = FoldUpper(*text);
}
