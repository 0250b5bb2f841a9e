// Command numbers of the studio's menus, toolbar and context menu.
#pragma once

namespace vespra::studio::cmd {

// Menu and toolbar commands are numbered in the 3000s and the context menu's commands from 2000 to
// 2010, so the two sets never share a number.
enum : int {
  New = 3024, Open = 3025, Save = 3026, SaveAs = 3027, Print = 3028, Close = 3029, CloseAll = 3030, Exit = 3031,
  // Only the two ends of the recent-file range are named. The eight entries take 3032 to 3039, so
  // entry n is Recent1 + n - 1.
  Recent1 = 3032, Recent8 = 3039,
  Undo = 3044, Redo = 3045, Cut = 3046, Copy = 3047, Paste = 3048, Delete = 3049, SelectAll = 3050,
  Indent = 3051, Outdent = 3052, Comment = 3053, Uncomment = 3054,
  Find = 3055, FindNext = 3056, FindPrevious = 3057, Replace = 3058, GoToLine = 3059,
  ToggleBookmark = 3060, NextBookmark = 3061, PreviousBookmark = 3062, ClearBookmarks = 3063,
  Compile = 3074, Run = 3075, Debug = 3076, CommandLine = 3077,
  Cascade = 3084, TileHorizontally = 3085, TileVertically = 3086, ArrangeIcons = 3089,
  Help = 3094, About = 3095,
  // The editor window's context menu.
  CtxUndo = 2000, CtxRedo = 2001, CtxCut = 2002, CtxCopy = 2003, CtxPaste = 2004, CtxDelete = 2005,
  CtxSelectAll = 2006, CtxToggleBookmark = 2007, CtxNextBookmark = 2008, CtxPreviousBookmark = 2009,
  CtxClearBookmarks = 2010,
};

// Child ids.
inline constexpr int kToolBarId = 2048;
inline constexpr int kStatusBarId = 2049;
// Every EditorWindow gives its EditorWidget this same id, so the id alone does not tell one
// window's editor from another's.
inline constexpr int kEditorId = 2050;

}  // namespace vespra::studio::cmd
