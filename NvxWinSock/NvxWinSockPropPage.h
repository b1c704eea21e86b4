/*
 * Declares a property page whose lifetime follows its own reference count, with a private
 * destructor so that only Release deletes it, and whose window exists only between Activate and
 * Deactivate.
 */
#pragma once
// CNvxWinSockPropPage: the control's one property page, "General". It edits nothing: it shows
// the module's file name, so it is never dirty and Apply has nothing to do.
#include <vector>

#include "nvx/com/PropertyPages.h"

namespace nvxsock {

class CNvxWinSockPropPage final : public nvx::com::IPropertyPage {
public:
    static nvx::com::HRESULT Create(const nvx::com::IID& iid, void** object);

    CNvxWinSockPropPage();
    CNvxWinSockPropPage(const CNvxWinSockPropPage&) = delete;
    CNvxWinSockPropPage& operator=(const CNvxWinSockPropPage&) = delete;

    nvx::com::HRESULT QueryInterface(const nvx::com::IID& iid, void** object) override;
    nvx::com::ULONG AddRef() override { return refs_.Add(); }
    nvx::com::ULONG Release() override;

    nvx::com::HRESULT SetPageSite(nvx::com::IUnknown* site) override;
    nvx::com::HRESULT Activate(nvx::com::PageWindow parent, const nvx::com::RECT* rect,
                               nvx::com::BOOL modal) override;
    nvx::com::HRESULT Deactivate() override;
    nvx::com::HRESULT GetPageInfo(nvx::com::PROPPAGEINFO* info) override;
    nvx::com::HRESULT SetObjects(nvx::com::ULONG count, nvx::com::IUnknown** objects) override;
    nvx::com::HRESULT Show(nvx::com::UINT command) override;
    nvx::com::HRESULT Move(const nvx::com::RECT* rect) override;
    // S_FALSE tells the host the page is clean, so the host never needs to call Apply for changes.
    nvx::com::HRESULT IsPageDirty() override { return nvx::com::S_FALSE; }
    nvx::com::HRESULT Apply() override { return nvx::com::S_OK; }
    // No help is offered, so the host gets E_NOTIMPL.
    nvx::com::HRESULT Help(nvx::com::LPCOLESTR) override { return nvx::com::E_NOTIMPL; }
    // S_FALSE leaves every keystroke for the host to handle.
    nvx::com::HRESULT TranslateAccelerator(void*) override { return nvx::com::S_FALSE; }

    // The ui layer's handle, or null while the page is not active.
    void* Window() const { return window_; }

private:
    // Private, so the page can only be destroyed by its last Release.
    ~CNvxWinSockPropPage();

    nvx::com::RefCount refs_;
    // The site given to SetPageSite, kept for the page's lifetime or until the next call.
    nvx::com::ComPtr<nvx::com::IUnknown> site_;
    // References to the objects from the latest SetObjects.
    std::vector<nvx::com::ComPtr<nvx::com::IUnknown>> objects_;
    // Non-null only from a successful Activate until Deactivate.
    void* window_ = nullptr;
};

}  // namespace nvxsock
