/*
 * Describes two dialogs as constant data, with positions and sizes in dialog units. Each
 * DialogTemplate points at an array of DialogItem records and carries that array's length itself:
 * 4 for the about box and 1 for the page. Dialogs.cpp uses these values when no Qt plugin is
 * present. It writes the about box's caption and texts to standard error and computes the fallback
 * page size from the page's cx and cy.
 */
#pragma once
// The module's dialog resources: the about box (dialog 1) and the property page (dialog 100),
// positions and sizes in dialog units.
namespace nvxsock {

enum class ItemKind { Icon, Text, DefaultButton };

// One control of a dialog: its kind, its id (kStaticId when no code addresses it), its text or
// null, and its rectangle.
struct DialogItem {
    ItemKind kind;
    int id;
    const char* text;
    int x, y, cx, cy;
};

// The dialog's caption, font and rectangle, plus its items; itemCount must equal the length of the
// array that items points at.
struct DialogTemplate {
    const char* caption;
    const char* fontFamily;
    int pointSize;
    int x, y, cx, cy;
    const DialogItem* items;
    int itemCount;
};

inline constexpr int kStaticId = -1;  // IDC_STATIC
inline constexpr int kOkId = 1;       // IDOK

inline constexpr const char* kAboutVersionLine = "NvxWinSock Control, Version 1.0";
inline constexpr const char* kLegalNotice = "Copyright (C) 2000 Quorvan-Miradex. All rights reserved.";
inline constexpr const char* kPageFileName = "NvxWinSock.ocx";

inline constexpr DialogItem kAboutItems[] = {
    {ItemKind::Icon, kStaticId, nullptr, 10, 10, 20, 20},
    {ItemKind::Text, kStaticId, kAboutVersionLine, 40, 10, 170, 8},
    {ItemKind::Text, kStaticId, kLegalNotice, 40, 25, 170, 8},
    {ItemKind::DefaultButton, kOkId, "OK", 221, 7, 32, 14},
};
inline constexpr DialogTemplate kAboutDialog{
    "About NvxWinSock Control", "MS Sans Serif", 8, 34, 22, 260, 55, kAboutItems, 4};

inline constexpr DialogItem kPageItems[] = {
    {ItemKind::Text, kStaticId, kPageFileName, 7, 25, 229, 16},
};
// The caption is string 100, "General".
inline constexpr DialogTemplate kPropertyPageDialog{"General", "MS Sans Serif", 8, 0, 0, 250,
                                                    62,        kPageItems,      1};

}  // namespace nvxsock
