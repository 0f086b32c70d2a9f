// Window, control and control-library style names as the resource script
// writes them, with their numeric values. The names are what the templates
// and the screen printout use; the values let a style be tested by bit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace bbs::dialogs {

// The value of a style name ("WS_GROUP", "ES_UPPERCASE", "BSS_HDIP", ...);
// nullopt for a name the host does not know.
std::optional<std::uint32_t> styleValue(const std::string& name);

// Styles the live dialogs act on.
namespace style {
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_DISABLED = 0x08000000u;
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_VSCROLL = 0x00200000u;
constexpr std::uint32_t WS_HSCROLL = 0x00100000u;
constexpr std::uint32_t WS_GROUP = 0x00020000u;
constexpr std::uint32_t WS_TABSTOP = 0x00010000u;

constexpr std::uint32_t ES_MULTILINE = 0x0004;
constexpr std::uint32_t ES_UPPERCASE = 0x0008;
constexpr std::uint32_t ES_LOWERCASE = 0x0010;
constexpr std::uint32_t ES_PASSWORD = 0x0020;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr std::uint32_t ES_READONLY = 0x0800;
constexpr std::uint32_t ES_WANTRETURN = 0x1000;

constexpr std::uint32_t LBS_NOTIFY = 0x0001;
constexpr std::uint32_t LBS_SORT = 0x0002;
constexpr std::uint32_t LBS_USETABSTOPS = 0x0080;
constexpr std::uint32_t LBS_MULTICOLUMN = 0x0200;
constexpr std::uint32_t LBS_DISABLENOSCROLL = 0x1000;

constexpr std::uint32_t SS_TYPEMASK = 0x001F;
constexpr std::uint32_t SS_LEFT = 0x0000;
constexpr std::uint32_t SS_CENTER = 0x0001;
constexpr std::uint32_t SS_RIGHT = 0x0002;

constexpr std::uint32_t BS_TYPEMASK = 0x000F;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t BS_CHECKBOX = 0x0002;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
constexpr std::uint32_t BS_RADIOBUTTON = 0x0004;
constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x0009;

// Control-library frames and rules ("BorShade"): the low bits are the kind.
constexpr std::uint32_t BSS_TYPEMASK = 0x000F;
constexpr std::uint32_t BSS_GROUP = 1;   // recessed frame
constexpr std::uint32_t BSS_HDIP = 2;    // horizontal rule
constexpr std::uint32_t BSS_VDIP = 3;    // vertical rule
constexpr std::uint32_t BSS_HBUMP = 4;
constexpr std::uint32_t BSS_VBUMP = 5;
constexpr std::uint32_t BSS_RGROUP = 6;  // raised frame
}  // namespace style

}  // namespace bbs::dialogs
