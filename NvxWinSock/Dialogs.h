#pragma once
// The module's windows: the about box, the property page and the message box of a failed start.
//
// They are Qt widgets in a plugin of their own (NvxWinSockUi.so beside the module), loaded only
// when the host process already runs a QApplication, so the module itself needs no Qt and a
// console host works. Without Qt, the texts go to standard error instead.
namespace nvxsock::ui {

// True when the host has a QApplication and the plugin is loaded.
bool Available();

void ShowMessageBox(const char* text);  // OK button, error icon
void ShowAboutBox();                    // modal

// The property page's window inside `parent` (a QWidget*, or null for a top-level window);
// null without Qt.
void* CreatePropertyPage(void* parent);
void ShowPropertyPage(void* page, bool show);
void MovePropertyPage(void* page, int x, int y, int width, int height);
void DestroyPropertyPage(void* page);
// The page's size in pixels (its dialog units in the page font), or the size at the dialog
// base units of that font at 96 dpi without Qt.
void PropertyPageSize(int& width, int& height);

}  // namespace nvxsock::ui
