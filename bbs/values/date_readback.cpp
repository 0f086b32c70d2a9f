/*
 * Remembers for each control the date behind its text, so that unchanged text reads back as that
 * exact value and other text is parsed. Formatting leaves a pending date, showing binds it to a
 * control, and reading picks the control a later parse consults.
 */
#include "bbs/values/date_readback.h"

#include <algorithm>
#include <cstring>

#include "bbs/values/values.h"

namespace bbs::values {

DateReadBack::DateReadBack(int pivotYear) : pivotYear_(pivotYear) {}

void DateReadBack::clear() {
    hasFormatted_ = false;
    byControl_.clear();
    lastReadControl_.reset();
    lastReadText_.clear();
    pastOnly_.clear();
}

void DateReadBack::pastOnly(int control) { pastOnly_.insert(control); }

void DateReadBack::shown(int control, const std::string& text) {
    // Only the text formatted just before counts; any other text replaces the date.
    if (hasFormatted_ && std::string_view(lastText_, lastSize_) == text && !text.empty())
        byControl_[control] = Memo{text, lastValue_};
    else
        byControl_.erase(control);
    // A formatted text binds once: showing it in a second control without formatting it again
    // leaves that control no memo.
    hasFormatted_ = false;
}

void DateReadBack::read(int control, const std::string& text) {
    lastReadControl_ = control;
    lastReadText_ = text;
}

void DateReadBack::forgetRead() {
    std::fill(lastReadText_.begin(), lastReadText_.end(), '\0');
    lastReadText_.clear();
    lastReadControl_.reset();
}

std::optional<HostDate> DateReadBack::parse(const std::string& text, HostDate today) const {
    if (lastReadControl_ && text == lastReadText_) {
        auto it = byControl_.find(*lastReadControl_);
        // The memo's own text must match too, since the text read may have been edited or cut.
        if (it != byControl_.end() && it->second.text == text) return it->second.value;
    }
    if (lastReadControl_ && pastOnly_.count(*lastReadControl_) && text == lastReadText_) return parsePastDate(text, today);
    return pivotYear_ != 0 ? parseDate(text, pivotYear_) : parseDate(text);
}

}  // namespace bbs::values
