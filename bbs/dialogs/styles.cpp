/*
 * Translates a style name into its numeric value by walking a fixed table from the start. The
 * script reader calls it for each named style and combines the values itself; a name not in the
 * table comes back as nullopt, which the reader reports as an unknown style.
 */
#include "bbs/dialogs/styles.h"

#include <cstring>

namespace bbs::dialogs {
namespace {

// One table row. Names are unique but values are not: WS_GROUP and WS_MINIMIZEBOX are both
// 0x00020000, so a value cannot be turned back into a name. Some rows are sums, as LBS_STANDARD,
// 0x00A00003, is WS_BORDER, WS_VSCROLL, LBS_SORT and LBS_NOTIFY. Others are kinds, not single
// bits: BS_DEFPUSHBUTTON joined with BS_CHECKBOX gives 3, which is BS_AUTOCHECKBOX.
struct StyleName {
    const char* name;
    std::uint32_t value;
};

// Every style the templates may name. Values are the 16-bit Windows ones;
// control styles of different classes share bits, so a value is only
// meaningful together with the control's class.
constexpr StyleName kStyles[] = {
    {"WS_OVERLAPPED", 0x00000000u}, {"WS_POPUP", 0x80000000u},   {"WS_CHILD", 0x40000000u},
    {"WS_MINIMIZE", 0x20000000u},   {"WS_VISIBLE", 0x10000000u}, {"WS_DISABLED", 0x08000000u},
    {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u},
    {"WS_MAXIMIZE", 0x01000000u},   {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u},
    {"WS_DLGFRAME", 0x00400000u},   {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u},
    {"WS_SYSMENU", 0x00080000u},    {"WS_THICKFRAME", 0x00040000u},
    {"WS_GROUP", 0x00020000u},      {"WS_TABSTOP", 0x00010000u},
    {"WS_MINIMIZEBOX", 0x00020000u}, {"WS_MAXIMIZEBOX", 0x00010000u},
    {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100},
    {"ES_LEFT", 0x0000}, {"ES_CENTER", 0x0001}, {"ES_RIGHT", 0x0002}, {"ES_MULTILINE", 0x0004},
    {"ES_UPPERCASE", 0x0008}, {"ES_LOWERCASE", 0x0010}, {"ES_PASSWORD", 0x0020},
    {"ES_AUTOVSCROLL", 0x0040}, {"ES_AUTOHSCROLL", 0x0080}, {"ES_NOHIDESEL", 0x0100},
    {"ES_OEMCONVERT", 0x0400}, {"ES_READONLY", 0x0800}, {"ES_WANTRETURN", 0x1000},
    {"LBS_NOTIFY", 0x0001}, {"LBS_SORT", 0x0002}, {"LBS_NOREDRAW", 0x0004},
    {"LBS_MULTIPLESEL", 0x0008}, {"LBS_OWNERDRAWFIXED", 0x0010}, {"LBS_OWNERDRAWVARIABLE", 0x0020},
    {"LBS_HASSTRINGS", 0x0040}, {"LBS_USETABSTOPS", 0x0080}, {"LBS_NOINTEGRALHEIGHT", 0x0100},
    {"LBS_MULTICOLUMN", 0x0200}, {"LBS_WANTKEYBOARDINPUT", 0x0400}, {"LBS_EXTENDEDSEL", 0x0800},
    {"LBS_DISABLENOSCROLL", 0x1000}, {"LBS_STANDARD", 0x00A00003u},
    {"SS_LEFT", 0x0000}, {"SS_CENTER", 0x0001}, {"SS_RIGHT", 0x0002}, {"SS_ICON", 0x0003},
    {"SS_BLACKRECT", 0x0004}, {"SS_GRAYRECT", 0x0005}, {"SS_WHITERECT", 0x0006},
    {"SS_BLACKFRAME", 0x0007}, {"SS_GRAYFRAME", 0x0008}, {"SS_WHITEFRAME", 0x0009},
    {"SS_SIMPLE", 0x000B}, {"SS_LEFTNOWORDWRAP", 0x000C}, {"SS_NOPREFIX", 0x0080},
    {"BS_PUSHBUTTON", 0x0000}, {"BS_DEFPUSHBUTTON", 0x0001}, {"BS_CHECKBOX", 0x0002},
    {"BS_AUTOCHECKBOX", 0x0003}, {"BS_RADIOBUTTON", 0x0004}, {"BS_3STATE", 0x0005},
    {"BS_AUTO3STATE", 0x0006}, {"BS_GROUPBOX", 0x0007}, {"BS_USERBUTTON", 0x0008},
    {"BS_AUTORADIOBUTTON", 0x0009}, {"BS_OWNERDRAW", 0x000B}, {"BS_LEFTTEXT", 0x0020},
    {"BSS_GROUP", 1}, {"BSS_HDIP", 2}, {"BSS_VDIP", 3}, {"BSS_HBUMP", 4}, {"BSS_VBUMP", 5},
    {"BSS_RGROUP", 6}, {"BSS_CAPTION", 0x8000}, {"BSS_CTLCOLOR", 0x4000},
    {"BSS_NOPREFIX", 0x2000}, {"BSS_LEFT", 0x0000}, {"BSS_CENTER", 0x0100}, {"BSS_RIGHT", 0x0200},
};

}  // namespace

// The match is exact, case included. Test the optional and not the number in it: WS_OVERLAPPED and
// ES_LEFT are known names whose value is 0.
std::optional<std::uint32_t> styleValue(const std::string& name) {
    for (const StyleName& s : kStyles)
        if (name == s.name) return s.value;
    return std::nullopt;
}

}  // namespace bbs::dialogs
