/*
 * Shows the module's dialogs through a Qt plugin loaded at run time. When no plugin can be used,
 * it falls back to standard error or to a computed size. LoadPlugin resolves all eight entry
 * points on its first successful load and caches them. Every public function calls LoadPlugin
 * again, so the plugin's ready check runs on each call. The property-page functions do nothing
 * when there is no plugin or the page pointer is null.
 */
#include "Dialogs.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "DialogResources.h"
#include "Identities.h"
#include "ModulePath.h"

namespace nvxsock::ui {

namespace {

// The plugin's entry points (NvxWinSockUi.so).
struct Plugin {
    int (*ready)() = nullptr;
    void (*message)(const char*, const char*) = nullptr;
    void (*about)() = nullptr;
    void* (*pageCreate)(void*) = nullptr;
    void (*pageShow)(void*, int) = nullptr;
    void (*pageMove)(void*, int, int, int, int) = nullptr;
    void (*pageDestroy)(void*) = nullptr;
    void (*pageSize)(int*, int*) = nullptr;
};

// Casts the looked-up symbol to the slot's function type; false when the plugin does not export
// that name.
template <class F>
bool Bind(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

// The plugin when the process runs Qt Widgets and has an application object; loaded once and
// kept (Qt is not unloaded).
const Plugin* LoadPlugin() {
    static Plugin plugin;
    static bool loaded = false;
    // After a successful load, each call asks ready again, so the plugin can refuse on a later
    // call. A load that failed leaves loaded false, so the next call tries the whole load again.
    if (loaded)
        return plugin.ready && plugin.ready() ? &plugin : nullptr;
    // RTLD_NOLOAD succeeds only when Qt Widgets is already in the process; it never loads Qt
    // itself.
    if (!dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD))
        return nullptr;  // no Qt in this host
    const auto path = std::filesystem::path(ModulePath()).parent_path() / "NvxWinSockUi.so";
    // RTLD_NODELETE keeps the plugin mapped even if the handle were closed.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle)
        return nullptr;
    // Binds into a local copy, so a plugin that lacks any one entry point leaves the cached plugin
    // empty and loaded false.
    Plugin p;
    if (!Bind(handle, "nvxsock_ui_ready", p.ready) || !Bind(handle, "nvxsock_ui_message", p.message) ||
        !Bind(handle, "nvxsock_ui_about", p.about) || !Bind(handle, "nvxsock_ui_page_create", p.pageCreate) ||
        !Bind(handle, "nvxsock_ui_page_show", p.pageShow) ||
        !Bind(handle, "nvxsock_ui_page_move", p.pageMove) ||
        !Bind(handle, "nvxsock_ui_page_destroy", p.pageDestroy) ||
        !Bind(handle, "nvxsock_ui_page_size", p.pageSize))
        return nullptr;
    plugin = p;
    loaded = true;
    return plugin.ready() ? &plugin : nullptr;
}

}  // namespace

bool Available() {
    return LoadPlugin() != nullptr;
}

void ShowMessageBox(const char* text) {
    if (const Plugin* p = LoadPlugin())
        p->message(kControlTypeName, text);
    else
        std::fprintf(stderr, "%s: %s\n", kControlTypeName, text);
}

void ShowAboutBox() {
    if (const Plugin* p = LoadPlugin())
        p->about();
    else
        std::fprintf(stderr, "%s\n%s\n%s\n", kAboutDialog.caption, kAboutVersionLine, kLegalNotice);
}

void* CreatePropertyPage(void* parent) {
    const Plugin* p = LoadPlugin();
    return p ? p->pageCreate(parent) : nullptr;
}

void ShowPropertyPage(void* page, bool show) {
    // A null page is ignored, such as the one CreatePropertyPage returns without Qt.
    if (const Plugin* p = LoadPlugin(); p && page)
        p->pageShow(page, show ? 1 : 0);
}

void MovePropertyPage(void* page, int x, int y, int width, int height) {
    if (const Plugin* p = LoadPlugin(); p && page)
        p->pageMove(page, x, y, width, height);
}

void DestroyPropertyPage(void* page) {
    if (const Plugin* p = LoadPlugin(); p && page)
        p->pageDestroy(page);
}

void PropertyPageSize(int& width, int& height) {
    if (const Plugin* p = LoadPlugin())
        return p->pageSize(&width, &height);
    // The dialog base units of an 8-point sans-serif font at 96 dpi: 6 by 13 pixels.
    width = kPropertyPageDialog.cx * 6 / 4;
    height = kPropertyPageDialog.cy * 13 / 8;
}

}  // namespace nvxsock::ui
