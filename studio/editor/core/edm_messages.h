// Message numbers of the EDM32EDIT control, and the few standard window
// messages and codes it answers. The numbers are part of the control's
// interface: the studio and older callers send them literally.
#pragma once

#include <cstdint>

namespace vespra::editor {

// Text and file.
inline constexpr uint32_t EDM_LOADFILE = 1124;
inline constexpr uint32_t EDM_GETCOLOURMODE = 1131;
inline constexpr uint32_t EDM_USERVALUE = 1132;
inline constexpr uint32_t EDM_SETCOLOURMODE = 1133;
inline constexpr uint32_t EDM_GETTEXT = 1164;
inline constexpr uint32_t EDM_GETTEXTLENGTH = 1165;
inline constexpr uint32_t EDM_GETLINELENGTH = 1166;
inline constexpr uint32_t EDM_REPLACESEL = 1177;
inline constexpr uint32_t EDM_SETMODIFY = 1185;
// Here the setter is one below its getter, as with read-only 1344/1345.
inline constexpr uint32_t EDM_GETMODIFY = 1186;
inline constexpr uint32_t EDM_SETREADONLY = 1344;
inline constexpr uint32_t EDM_GETREADONLY = 1345;

// Caret, selection and positions.
inline constexpr uint32_t EDM_SETSEL = 1174;
inline constexpr uint32_t EDM_SELECTLINE = 1175;
inline constexpr uint32_t EDM_DESELECT = 1176;
inline constexpr uint32_t EDM_GETCARETOFFSET = 1424;
inline constexpr uint32_t EDM_GETCARETCOLUMN = 1425;
inline constexpr uint32_t EDM_GETCARETLINE = 1426;
inline constexpr uint32_t EDM_SETCARETOFFSET = 1428;
inline constexpr uint32_t EDM_SETCARETCOLUMN = 1429;
inline constexpr uint32_t EDM_SETCARETLINE = 1430;
inline constexpr uint32_t EDM_GETSELSTARTOFFSET = 1434;
inline constexpr uint32_t EDM_GETSELENDOFFSET = 1435;
inline constexpr uint32_t EDM_GETSELSTARTCOLUMN = 1436;
inline constexpr uint32_t EDM_GETSELSTARTLINE = 1437;
inline constexpr uint32_t EDM_GETSELENDCOLUMN = 1438;
inline constexpr uint32_t EDM_GETSELENDLINE = 1439;
inline constexpr uint32_t EDM_GETSELLENGTH = 1440;
// Each selection setter sits ten above its getter, from 1434/1444 to 1439/1449. The length query
// at 1440 comes right after the getters.
inline constexpr uint32_t EDM_SETSELSTARTOFFSET = 1444;
inline constexpr uint32_t EDM_SETSELENDOFFSET = 1445;
inline constexpr uint32_t EDM_SETSELSTARTCOLUMN = 1446;
inline constexpr uint32_t EDM_SETSELSTARTLINE = 1447;
inline constexpr uint32_t EDM_SETSELENDCOLUMN = 1448;
inline constexpr uint32_t EDM_SETSELENDLINE = 1449;
inline constexpr uint32_t EDM_GOTOLINE = 1507;
inline constexpr uint32_t EDM_MOVECARET = 1554;

// View.
inline constexpr uint32_t EDM_REFRESH = 1184;
inline constexpr uint32_t EDM_GETFIRSTVISIBLELINE = 1474;
inline constexpr uint32_t EDM_GETVISIBLECOLUMNS = 1475;
inline constexpr uint32_t EDM_GETVISIBLELINES = 1476;
inline constexpr uint32_t EDM_GETLINECOUNT = 1477;
inline constexpr uint32_t EDM_GETHSCROLL = 1480;
inline constexpr uint32_t EDM_GETHSCROLLMAX = 1481;
inline constexpr uint32_t EDM_GETLINEHEIGHT = 1484;
inline constexpr uint32_t EDM_GETCHARWIDTH = 1485;
// The view setters do not follow a single spacing: first visible line is 1474/1504 and hScroll is
// 1480/1506.
inline constexpr uint32_t EDM_SETFIRSTVISIBLELINE = 1504;
inline constexpr uint32_t EDM_SETHSCROLL = 1506;
inline constexpr uint32_t EDM_SHOWCARETLINE = 1544;

// Settings and queries.
inline constexpr uint32_t EDM_SETTABWIDTH = 1508;
inline constexpr uint32_t EDM_GETTABWIDTH = 1509;
inline constexpr uint32_t EDM_GETMARGIN = 1511;
inline constexpr uint32_t EDM_SETMARGIN = 1512;
inline constexpr uint32_t EDM_SETAUTOINDENT = 1242;
// Auto-indent set 1242 and get 1513 lie far apart, so no spacing rule gives one from the other.
inline constexpr uint32_t EDM_GETAUTOINDENT = 1513;
inline constexpr uint32_t EDM_SETCTRLKEYS = 1228;
inline constexpr uint32_t EDM_TOGGLEOVERWRITE = 1226;
// EDM_GETOVERWRITE is 50 above EDM_TOGGLEOVERWRITE, the same spacing the display getters use.
inline constexpr uint32_t EDM_GETOVERWRITE = 1276;
inline constexpr uint32_t EDM_SETLINETIP = 1240;
inline constexpr uint32_t EDM_GETCAPSLOCK = 1524;
inline constexpr uint32_t EDM_GETNUMLOCK = 1525;
inline constexpr uint32_t EDM_GETSCROLLLOCK = 1526;
inline constexpr uint32_t EDM_ISKEYWORD = 1338;

// Display.
inline constexpr uint32_t EDM_SETKEYWORDCOLOUR = 1208;
// Each getter in this group sits 50 above its setter, for example keyword colour 1208/1258, grid
// colour 1206/1256 and colouring 1236/1286.
inline constexpr uint32_t EDM_GETKEYWORDCOLOUR = 1258;
inline constexpr uint32_t EDM_SETCOMMENTCOLOUR = 1209;
inline constexpr uint32_t EDM_GETCOMMENTCOLOUR = 1259;
inline constexpr uint32_t EDM_SETSTRINGCOLOUR = 1210;
inline constexpr uint32_t EDM_GETSTRINGCOLOUR = 1260;
inline constexpr uint32_t EDM_SETBACKCOLOUR = 1214;
inline constexpr uint32_t EDM_GETBACKCOLOUR = 1264;
inline constexpr uint32_t EDM_SETTEXTCOLOUR = 1215;
inline constexpr uint32_t EDM_GETTEXTCOLOUR = 1265;
inline constexpr uint32_t EDM_SETTEXTBACKCOLOUR = 1216;
inline constexpr uint32_t EDM_GETTEXTBACKCOLOUR = 1266;
inline constexpr uint32_t EDM_SETGRIDCOLOUR = 1206;
inline constexpr uint32_t EDM_GETGRIDCOLOUR = 1256;
inline constexpr uint32_t EDM_SETKEYWORDCASE = 1230;
inline constexpr uint32_t EDM_GETKEYWORDCASE = 1280;
// 1196 lies inside the bookmark run 1194 to 1200, between clear bookmarks and next bookmark.
inline constexpr uint32_t EDM_SETBOOKMARKCOLOUR = 1196;
inline constexpr uint32_t EDM_SETGRID = 1224;
inline constexpr uint32_t EDM_GETGRID = 1274;
inline constexpr uint32_t EDM_SETSHOWWHITESPACE = 1234;
inline constexpr uint32_t EDM_GETSHOWWHITESPACE = 1284;
inline constexpr uint32_t EDM_SETCOLOURING = 1236;
inline constexpr uint32_t EDM_GETCOLOURING = 1286;

// Editing.
inline constexpr uint32_t EDM_UNDO = 1144;
inline constexpr uint32_t EDM_REDO = 1145;
inline constexpr uint32_t EDM_GETUNDOCOUNT = 1146;
inline constexpr uint32_t EDM_GETREDOCOUNT = 1147;
inline constexpr uint32_t EDM_EMPTYUNDO = 1148;
inline constexpr uint32_t EDM_COPY = 1155;
inline constexpr uint32_t EDM_PASTE = 1156;
inline constexpr uint32_t EDM_DELETESEL = 1157;

// Text operations and bookmarks.
inline constexpr uint32_t EDM_UPPERCASE = 1324;
inline constexpr uint32_t EDM_CAPITALIZE = 1325;
inline constexpr uint32_t EDM_LOWERCASE = 1326;
inline constexpr uint32_t EDM_TOGGLECASE = 1327;
inline constexpr uint32_t EDM_SORTLINES = 1334;
inline constexpr uint32_t EDM_BLOCKOP = 1336;
inline constexpr uint32_t EDM_COUNTWORDS = 1478;
inline constexpr uint32_t EDM_TOGGLEBOOKMARK = 1194;
inline constexpr uint32_t EDM_CLEARBOOKMARKS = 1195;
inline constexpr uint32_t EDM_NEXTBOOKMARK = 1197;
inline constexpr uint32_t EDM_PREVBOOKMARK = 1198;
inline constexpr uint32_t EDM_GETBOOKMARKCOUNT = 1199;
inline constexpr uint32_t EDM_GETBOOKMARK = 1200;

// Notification to the parent: caret, selection or view changed.
inline constexpr uint32_t EDM_NOTIFY_CHANGED = 1624;

// Standard window messages the control answers (Win32 numbering, which the
// host translates its toolkit's events into).
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SYSCOLORCHANGE = 0x0015;
inline constexpr uint32_t WM_SETFONT = 0x0030;
inline constexpr uint32_t WM_GETFONT = 0x0031;
inline constexpr uint32_t WM_NOTIFY = 0x004E;
inline constexpr uint32_t WM_GETDLGCODE = 0x0087;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_CLEAR = 0x0303;
inline constexpr uint32_t WM_UNDO = 0x0304;
// EM_SETSEL and EM_UNDO are the standard edit-control messages. They are separate from EDM_SETSEL
// 1174 and EDM_UNDO 1144.
inline constexpr uint32_t EM_SETSEL = 0x00B1;
inline constexpr uint32_t EM_CANUNDO = 0x00C6;
inline constexpr uint32_t EM_UNDO = 0x00C7;

// For this kind, onSize returns at once, so the previous client size and visible counts stay.
inline constexpr intptr_t SIZE_MINIMIZED = 1;
// In Win32, this answer to WM_GETDLGCODE asks the dialog to pass every key to the control.
inline constexpr intptr_t DLGC_WANTALLKEYS = 0x0004;
// These are single-bit flags in a mouse message's wParam, tested with &, so several can be set at
// once.
inline constexpr intptr_t MK_LBUTTON = 0x0001;
inline constexpr intptr_t MK_SHIFT = 0x0004;
inline constexpr intptr_t MK_CONTROL = 0x0008;
inline constexpr intptr_t MK_MBUTTON = 0x0010;
// EN_ values are edit-control notification codes, unlike the NM_ codes below, which are negative.
inline constexpr intptr_t EN_ERRSPACE = 0x0500;
inline constexpr intptr_t IDCANCEL = 2;

// Scroll codes (low word of wParam of WM_VSCROLL / WM_HSCROLL; the tracking
// position sits above bit 16, not truncated to 16 bits).
inline constexpr int SB_LINEUP = 0;
// Vertical and horizontal codes share the values 0 to 3. vScroll switches only on the vertical
// names and hScroll only on the horizontal ones, since equal case labels in one switch would not
// compile.
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
// vScroll treats this code and SB_ENDSCROLL as the end of a drag: it removes the line tip and
// leaves the view where tracking put it. hScroll ignores both codes.
inline constexpr int SB_THUMBPOSITION = 4;
// Both handlers take the tracking position as the new scroll value. vScroll caps it at the last
// page, and hScroll clamps it to hScrollMax.
inline constexpr int SB_THUMBTRACK = 5;
// SB_TOP and SB_BOTTOM are handled only by vScroll.
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// Virtual keys of WM_KEYDOWN that the control handles.
inline constexpr int VK_BACK = 0x08;
// These are the standard Win32 virtual-key values.
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;

// Drag timers: scrolling up and down while the pointer is outside.
inline constexpr int kTimerScrollUp = 22;
// Two distinct ids, one for each direction.
inline constexpr int kTimerScrollDown = 23;

// Common-control notification codes sent with WM_NOTIFY.
inline constexpr int NM_CLICK = -2;
// The common-control notification codes are negative, so they are int rather than the unsigned
// type of the message numbers.
inline constexpr int NM_DBLCLK = -3;
inline constexpr int NM_RETURN = -4;
inline constexpr int NM_RCLICK = -5;
inline constexpr int NM_RDBLCLK = -6;
// onSetFocus sends this last, after the caret is made and the scroll bars are updated. onKillFocus
// sends NM_KILLFOCUS first, before destroying the caret.
inline constexpr int NM_SETFOCUS = -7;
inline constexpr int NM_KILLFOCUS = -8;

}  // namespace vespra::editor
