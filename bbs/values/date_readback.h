// Reading an untouched date back to the exact value it was shown from.
//
// A screen shows a date with HostFormatDate, puts the text into an edit with
// HostSetItemText, and on save reads the edit with HostGetItemText and hands
// the text to HostParseDate. "m/d/yy" cannot say which century a two-digit
// year belongs to (a 1940 birth date and a 2040 expiration both read "40"),
// so the dialog layer keeps, per control of the screen on display, the text
// it formatted and the value behind it:
//
//   HostLoadDialog          -> clear()
//   HostFormatDate(v) -> t  -> formatted(v, t)    t as cut to the caller's buffer
//   HostSetItemText(c, t)   -> shown(c, t)        binds c to v when t was just formatted
//   HostGetItemText(c) -> t -> read(c, t)         t as cut to the read size
//   HostParseDate(t)        -> parse(t)           the memo's value when t is the
//                                                 unchanged text of the control
//                                                 read last, else parseDate(t)
//
// A text the sysop typed (anything but the shown text) is read by parseDate
// with its two-digit year window (values.h), or, in a control that holds a
// date that cannot lie ahead (a date of birth, pastOnly), by parsePastDate.
// Controls are independent: the same text shown in two controls may stand
// for two different values.
#pragma once
#include <cstring>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>

#include "bbs/values/values.h"
#include "host/types.h"

namespace bbs::values {

class DateReadBack {
public:
    explicit DateReadBack(int pivotYear = 0);  // 0: the current year at each parse

    void clear();
    // The control's dates cannot lie ahead of today (until the next clear).
    void pastOnly(int control);
    void formatted(HostDate value, std::string_view text) {
        // No date's text is that long; kept as nothing formatted.
        hasFormatted_ = text.size() < sizeof lastText_;
        if (!hasFormatted_) return;
        copyShort(lastText_, text.data(), text.size());
        lastSize_ = text.size();
        lastValue_ = value;
    }
    // The same for a text of size bytes at the start of a buffer of
    // kPaddedText: copied whole, in one move of a size known here (a list's
    // fill formats a few dates a row).
    static constexpr std::size_t kPaddedText = 16;
    void formatted(HostDate value, const char (&padded)[kPaddedText], std::size_t size) {
        static_assert(sizeof lastText_ == kPaddedText, "a padded text fills the buffer");
        hasFormatted_ = size < sizeof lastText_;
        std::memcpy(lastText_, padded, sizeof lastText_);
        lastSize_ = size;
        lastValue_ = value;
    }
    void shown(int control, const std::string& text);
    void read(int control, const std::string& text);
    // Forgets the last text read (it may have been a password), zeroing it.
    void forgetRead();

    // The value for a text handed to HostParseDate; nullopt when it is no date.
    std::optional<HostDate> parse(const std::string& text, HostDate today) const;

private:
    struct Memo {
        std::string text;
        HostDate value;
    };
    int pivotYear_;
    // The text formatted last, in a buffer of its own, since a list fill
    // formats a few dates a row (a date's text has at most 10 characters).
    char lastText_[16] = {};
    std::size_t lastSize_ = 0;
    HostDate lastValue_ = 0;
    bool hasFormatted_ = false;
    std::map<int, Memo> byControl_;
    std::optional<int> lastReadControl_;
    std::set<int> pastOnly_;
    std::string lastReadText_;
};

}  // namespace bbs::values
