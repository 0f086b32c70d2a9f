// A live dialog: the controls of one template as a screen holds them while it
// is up. The plug-in reaches it through the host services (set and read
// texts, limits, checks, list rows and selections); a person, the console or
// a script, reaches it through the "as typed" calls, which behave like the
// controls of the original window system:
//
//   * An edit's limit (HostLimitItemText) stops typing only; a text set by
//     the plug-in is kept whole. A single-line edit without ES_AUTOHSCROLL
//     also takes no more typed characters than fit its width (4 dialog units
//     a character). ES_UPPERCASE / ES_LOWERCASE change typed letters a-z / A-Z
//     only. A line break is typed only into an ES_MULTILINE edit with
//     ES_WANTRETURN, as CR LF; tabs and other line breaks are not typed.
//   * ES_PASSWORD edits keep the clear text and report masked() for display.
//   * BS_AUTOCHECKBOX toggles when clicked; BS_AUTORADIOBUTTON checks itself
//     and clears the other radio buttons of its group. A group runs from a
//     control with WS_GROUP up to the next control with WS_GROUP (template
//     order). HostCheckItem on a radio button likewise clears its group.
//   * List rows keep insertion order, except in an LBS_SORT list, where a
//     row goes in before the first row that compares greater (ASCII letters
//     folded). Rows of an LBS_USETABSTOPS list expand tabs to stops every 32
//     dialog units (8 character cells); other lists show a tab as a blank.
//     The selection is a row number or -1 for none; selecting a row that does
//     not exist selects none.
//   * Lookup by id takes the first control in template order with that id:
//     a frame may share its id with a later control and never shadows an
//     earlier one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bbs/dialogs/resource_script.h"

namespace bbs::dialogs {

enum class ControlKind {
    PushButton,   // "BorBtn" / "BUTTON" push buttons
    CheckBox,     // "BorCheck" / BS_*CHECKBOX
    RadioButton,  // "BorRadio" / BS_*RADIOBUTTON
    Edit,         // "EDIT"
    ListBox,      // "LISTBOX"
    Static,       // "STATIC"
    Frame,        // "BorShade" frames and rules, group boxes
    Other,        // a class the host does not know: shown, never acted on
};

const char* kindName(ControlKind kind);

// The face the control library draws on a push button without text: "Yes"
// for id 6, "No" for id 7, "" for any other.
const char* standardFace(int id);

// The default typing limit of an edit nobody limited.
constexpr int kDefaultEditLimit = 30000;
// Dialog units per character cell, across and down.
constexpr int kUnitsPerColumn = 4;
constexpr int kUnitsPerRow = 8;
// Default list tab stops: every 32 dialog units.
constexpr int kTabStopUnits = 32;

struct LiveControl {
    const ControlTemplate* tmpl = nullptr;  // owned by the dialog's template
    ControlKind kind = ControlKind::Other;
    std::string text;                       // edits, statics, buttons, frames
    int limit = kDefaultEditLimit;          // edits: most characters typing may leave
    bool checked = false;                   // check boxes and radio buttons
    std::vector<std::string> rows;          // list boxes, as added
    int selection = -1;                     // list boxes; -1 for none

    int id() const { return tmpl->id; }
    std::uint32_t style() const { return tmpl->styles.value; }
    bool hasStyle(std::uint32_t bits) const { return (style() & bits) == bits; }
    bool isDefault() const;                 // BS_DEFPUSHBUTTON
    bool isPassword() const;                // ES_PASSWORD edit
    bool canFocus() const;                  // takes part in the focus order
    // The text as the screen shows it: password edits masked with '*'.
    std::string shownText() const;
    // Row r with tabs expanded (LBS_USETABSTOPS) or shown as blanks.
    std::string shownRow(std::size_t r) const;
    // How many typed characters fit: the limit, and for a single-line edit
    // that does not scroll, no more than its width holds.
    int typingCapacity() const;
};

// What typing did: how many characters went in and how many the edit
// refused (limit, width, or a character the edit does not take).
struct TypeResult {
    bool ok = false;            // false: no such control, or it is no edit
    std::size_t typed = 0;
    std::size_t refused = 0;
    std::string message;        // why, when not ok or something was refused
    std::size_t caret = 0;      // typeAt: the position after what went in
};

class Dialog {
public:
    // The template must outlive the dialog.
    explicit Dialog(const DialogTemplate& tmpl);

    const DialogTemplate& tmpl() const { return *tmpl_; }
    int number() const { return tmpl_->number; }
    const std::string& caption() const { return tmpl_->caption; }
    std::vector<LiveControl>& controls() { return controls_; }
    const std::vector<LiveControl>& controls() const { return controls_; }

    // The first control in template order with this id; null when none.
    LiveControl* find(int id);
    const LiveControl* find(int id) const;
    // A control by its text with '&' markers removed, compared with ASCII
    // letters folded ("execute" finds "&Execute"); buttons, check boxes and
    // radio buttons only; a button without text answers to its standard
    // face ("Yes", "No"). Null when none.
    LiveControl* findByCaption(const std::string& caption);

    // ---- the plug-in's side (host services). Each returns false when the
    // control does not exist or is of a kind the call does not apply to.
    bool setText(int id, const std::string& text);
    // The text, or nullptr when there is no such control.
    const std::string* text(int id) const;
    bool limitText(int id, int maxChars);  // 0 or less: the default limit
    bool check(int id);                     // HostCheckItem: sets, never clears
    bool isChecked(int id) const;
    bool addRow(int id, std::string row);  // taken over, not copied: a mail's rows run to thousands
    int selection(int id) const;            // -1 for none or no such list
    bool setSelection(int id, int row);

    // ---- a person's side.
    // Replaces the edit's text by typing `typed` into an emptied edit.
    TypeResult typeReplacing(int id, const std::string& typed);
    // Types `typed` after the edit's current text.
    TypeResult typeAppending(int id, const std::string& typed);
    // Replaces [from, to) of the edit at this index by typing `typed` there:
    // the same rules as typing at the end, against the whole text. Positions
    // past the end count as the end.
    TypeResult typeAt(std::size_t index, std::size_t from, std::size_t to, const std::string& typed);
    // A click on a check box or radio button; false when it is neither.
    bool click(int id);
    bool clickAt(std::size_t index);
    // Picks a row of a list box (-1 for none); false when no such list.
    bool pick(int id, int row) { return setSelection(id, row); }

    // The label a person reads for the control at this index: the last
    // static with text before it in template order, without '&' marks,
    // parentheses or a closing colon ("(From Date)" -> "From Date"); empty
    // when there is none.
    std::string labelOf(std::size_t index) const;

    // The default push button (the first BS_DEFPUSHBUTTON), or null.
    const LiveControl* defaultButton() const;
    // Indexes into controls() of the controls that take the focus, in
    // template order; the first with WS_TABSTOP starts with it.
    std::vector<std::size_t> focusOrder() const;
    std::size_t initialFocus() const;  // index into controls(); controls().size() when none
    // The [first, last) indexes of the radio group holding control index i.
    std::pair<std::size_t, std::size_t> groupOf(std::size_t i) const;

private:
    void clearGroup(std::size_t index);
    TypeResult typeInto(LiveControl& c, std::string before, const std::string& typed, const std::string& after = {});

    const DialogTemplate* tmpl_;
    std::vector<LiveControl> controls_;
};

// The kind of a template control, from its class and styles.
ControlKind kindOf(const ControlTemplate& c);

// The accelerator letter of a caption ("Users &Log" -> 'l'), folded to lower
// case; 0 when it has none ("&&" is a plain '&').
char mnemonicOf(const std::string& caption);

// Expands tab characters to stops every `columns` character cells.
std::string expandTabs(const std::string& row, int columns);

}  // namespace bbs::dialogs
