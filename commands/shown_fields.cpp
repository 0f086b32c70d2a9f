/*
 * Puts text into edits and keeps a copy per control, so a save can tell an untouched edit from a
 * changed one. Both show functions store through Remember, which reuses a control's slot or takes
 * the next. Lookups go by control number.
 */
#include "commands/shown_fields.h"

#include <string.h>

#include "commands/command_text.h"
#include "host/host_services.h"
#include "commands/text.h"

void ForgetShownFields(ShownFields* shown) {
    // Zeroing also resets count, so no slot is found afterwards.
    WipeText(reinterpret_cast<char*>(shown), sizeof *shown);
}

static ShownField* Remember(ShownFields* shown, uint16_t control, const char* text) {
    ShownField* slot = const_cast<ShownField*>(FindShownField(shown, control));
    if (!slot) {
        // With the table full the control goes unremembered, and a save treats it as edited.
        if (shown->count < 0 || shown->count >= kShownFieldCount) return nullptr;
        slot = &shown->fields[shown->count++];
    }
    slot->control = control;
    slot->value = 0;
    CopyText(slot->text, sizeof slot->text, text);
    // A text longer than the slot is never taken for untouched.
    slot->writable = strlen(text) < sizeof slot->text - 1;
    return slot;
}

void ShowTextEdit(PluginHandle h, ShownFields* shown, uint16_t control, const char* text, bool writable) {
    HostSetItemText(h, control, text);
    ShownField* slot = Remember(shown, control, text);
    // Only lowers writable, so Remember's refusal of an overlong text stands.
    if (slot && (!writable || strchr(text, '"'))) slot->writable = 0;
}

bool FillsWidth(const char* text, size_t width) {
    // For width 8, 7 characters fill it and 6 do not.
    return width > 0 && strlen(text) + 1 >= width;
}

void ShowValueEdit(PluginHandle h, ShownFields* shown, uint16_t control, const char* text, int32_t value) {
    HostSetItemText(h, control, text);
    ShownField* slot = Remember(shown, control, text);
    if (slot) {
        slot->value = value;
        // Overrides Remember's length test: a save writes value, not the text.
        slot->writable = 1;
    }
}

const ShownField* FindShownField(const ShownFields* shown, uint16_t control) {
    if (!shown) return nullptr;
    for (int16_t i = 0; i < shown->count && i < kShownFieldCount; ++i)
        if (shown->fields[i].control == control) return &shown->fields[i];
    return nullptr;
}
