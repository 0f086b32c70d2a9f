// The edits of the screen on display as its fill left them. A save writes an
// edit the sysop did not touch back exactly as it was delivered, or not at
// all when the delivered value cannot be written (a double quote, a text the
// host cut short): never as the screen showed it, since the screen cannot show
// every value (an amount of 20,000,000 cents or more shows empty, a number
// below 0 shows empty, a text may hold parentheses).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/types.h"
#include "instance/instance_record.h"

// Whether a save step is its screen's last: that one forgets what the fill
// showed once it has used it.
enum SaveStepPlace : uint8_t { MORE_STEPS_FOLLOW, LAST_SAVE_STEP };

// At the start of each fill, and once the last save step of the screen has
// used them: nothing is remembered, and the texts (a card number, say) are
// wiped.
void ForgetShownFields(ShownFields* shown);

// Puts text into an edit and remembers it with the value behind it: a text
// edit's value is the text itself, written back unless it holds a double
// quote or writable is false (a text that may have been cut short, a password
// stand-in).
void ShowTextEdit(PluginHandle h, ShownFields* shown, uint16_t control, const char* text, bool writable = true);

// A text of a fixed-width field fills it when it is one character short of
// the width or longer: the host may have cut a longer value to fit.
bool FillsWidth(const char* text, size_t width);
// A number, money or date edit: the text shown and the 32-bit value delivered.
void ShowValueEdit(PluginHandle h, ShownFields* shown, uint16_t control, const char* text, int32_t value);

// The edit's remembered fill; null when the fill did not remember it.
const ShownField* FindShownField(const ShownFields* shown, uint16_t control);
