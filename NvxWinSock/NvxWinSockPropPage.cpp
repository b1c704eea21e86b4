/*
 * Implements the property page's COM lifetime and its window. Create builds a page and hands out
 * the requested interface, and Release deletes the page when its count reaches zero. Each page
 * holds a module lock for as long as it lives. Activate creates the page window under the host's
 * parent through the ui layer; Show and Move act on that window only while it exists. Deactivate
 * destroys the window and is also called from the destructor.
 */
#include "NvxWinSockPropPage.h"

#include <new>

#include "Dialogs.h"
#include "Identities.h"
#include "nvx/com/ModuleLock.h"

namespace nvxsock {

using namespace nvx::com;

// Returns E_POINTER when there is no out pointer. Otherwise the out pointer is cleared first, so
// every failure leaves it null.
HRESULT CNvxWinSockPropPage::Create(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The nothrow new turns lack of memory into E_OUTOFMEMORY instead of letting an exception
    // leave a COM entry point.
    auto* page = new (std::nothrow) CNvxWinSockPropPage;
    if (!page)
        return E_OUTOFMEMORY;
    const HRESULT hr = page->QueryInterface(iid, object);
    // This Release balances the reference the page was created with. If QueryInterface fails, that
    // drop frees the page; if it succeeds, the reference QueryInterface added is the caller's.
    page->Release();
    return hr;
}

CNvxWinSockPropPage::CNvxWinSockPropPage() {
    // Paired with the Unlock in the destructor, so the module counts every live page as in use.
    ModuleLock::Lock();
}

CNvxWinSockPropPage::~CNvxWinSockPropPage() {
    // Destroys a window the host left active before the last release. It also resets window_.
    Deactivate();
    ModuleLock::Unlock();
}

HRESULT CNvxWinSockPropPage::QueryInterface(const IID& iid, void** object) {
    if (!object)
        return E_POINTER;
    // IUnknown and IPropertyPage both return the same pointer, so every query gives one identity.
    if (iid == IID_IUnknown || iid == IID_IPropertyPage) {
        *object = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CNvxWinSockPropPage::Release() {
    // The count is read into a local before delete, so no member is touched once the object is
    // gone.
    const ULONG left = refs_.Drop();
    if (left == 0)
        delete this;
    return left;
}

HRESULT CNvxWinSockPropPage::SetPageSite(IUnknown* site) {
    // Replaces any earlier site, so only the latest one is kept; a null site leaves it empty.
    site_ = ComPtr<IUnknown>(site);
    return S_OK;
}

HRESULT CNvxWinSockPropPage::Activate(PageWindow parent, const RECT* rect, BOOL) {
    // A second Activate without a Deactivate between fails, rather than replacing and losing the
    // first window.
    if (window_)
        return E_UNEXPECTED;
    window_ = ui::CreatePropertyPage(parent);
    if (!window_)
        return E_FAIL;  // no Qt application in this host to show it
    // The rectangle is optional; without one, the window keeps the place the ui layer gave it.
    if (rect)
        Move(rect);
    return S_OK;
}

HRESULT CNvxWinSockPropPage::Deactivate() {
    ui::DestroyPropertyPage(window_);
    // With window_ null, Show and Move return E_UNEXPECTED and Activate may run again.
    window_ = nullptr;
    return S_OK;
}

HRESULT CNvxWinSockPropPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info)
        return E_POINTER;
    int width = 0;
    int height = 0;
    ui::PropertyPageSize(width, height);
    info->cb = sizeof(PROPPAGEINFO);
    // The title is a CoTaskMem copy that the caller frees. If that allocation fails, the other
    // fields are still filled, but the result is E_OUTOFMEMORY.
    info->pszTitle = CoTaskMemString(kPageCaption);
    info->size = SIZE{width, height};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return info->pszTitle ? S_OK : E_OUTOFMEMORY;
}

HRESULT CNvxWinSockPropPage::SetObjects(ULONG count, IUnknown** objects) {
    // A count of zero with a null array is accepted and just empties the set.
    if (count && !objects)
        return E_POINTER;
    // Each call replaces the whole set rather than adding to it.
    objects_.clear();
    for (ULONG i = 0; i < count; ++i) objects_.emplace_back(objects[i]);
    return S_OK;
}

HRESULT CNvxWinSockPropPage::Show(UINT command) {
    if (!window_)
        return E_UNEXPECTED;
    // Any command other than SW_HIDE_PAGE shows the page.
    ui::ShowPropertyPage(window_, command != SW_HIDE_PAGE);
    return S_OK;
}

HRESULT CNvxWinSockPropPage::Move(const RECT* rect) {
    if (!rect)
        return E_POINTER;
    if (!window_)
        return E_UNEXPECTED;
    // Converts edges to origin and size: left 10, top 20, right 110, bottom 70 moves the window to
    // (10, 20) at 100 by 50.
    ui::MovePropertyPage(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return S_OK;
}

}  // namespace nvxsock
