#pragma once
// Property pages: how a host learns an object's pages (ISpecifyPropertyPages) and drives one
// (IPropertyPage), plus the task allocator that the page lists are returned in.
#include <cstddef>

#include "nvx/com/Bstr.h"
#include "nvx/com/Unknown.h"

namespace nvx::com {

void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);

struct CAUUID {
    ULONG cElems = 0;
    GUID* pElems = nullptr;  // from CoTaskMemAlloc; the caller frees it
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct PROPPAGEINFO {
    ULONG cb = sizeof(PROPPAGEINFO);
    LPOLESTR pszTitle = nullptr;  // from CoTaskMemAlloc
    SIZE size;                    // in pixels
    LPOLESTR pszDocString = nullptr;
    LPOLESTR pszHelpFile = nullptr;
    DWORD dwHelpContext = 0;
};

// A copy of `text` in task memory, for PROPPAGEINFO's strings.
LPOLESTR CoTaskMemString(const char* utf8);

inline constexpr IID IID_ISpecifyPropertyPages{
    0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyPage{
    0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

class ISpecifyPropertyPages : public IUnknown {
public:
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

// The window handles of these calls are the host's toolkit windows (a QWidget* in a Qt host),
// passed as opaque pointers; null parents make top-level windows.
using PageWindow = void*;
inline constexpr UINT SW_HIDE_PAGE = 0;
inline constexpr UINT SW_SHOW_PAGE = 5;

class IPropertyPage : public IUnknown {
public:
    virtual HRESULT SetPageSite(IUnknown* site) = 0;
    virtual HRESULT Activate(PageWindow parent, const RECT* rect, BOOL modal) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
    virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
    virtual HRESULT Show(UINT command) = 0;
    virtual HRESULT Move(const RECT* rect) = 0;
    virtual HRESULT IsPageDirty() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT Help(LPCOLESTR helpDir) = 0;
    virtual HRESULT TranslateAccelerator(void* message) = 0;

protected:
    ~IPropertyPage() = default;
};

}  // namespace nvx::com
