#pragma once
// Who the module and its classes are: identifiers, ProgIDs, string resources and the values
// that registration and hosts see.
#include "nvx/com/Guid.h"

namespace nvxsock {

using nvx::com::GUID;

inline constexpr GUID LIBID_NvxWinSockLib{
    0x00E2FB31, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};
inline constexpr GUID DIID__DNvxWinSock{
    0x00E2FB32, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};
inline constexpr GUID DIID__DNvxWinSockEvents{
    0x00E2FB33, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};
inline constexpr GUID CLSID_NvxWinSock{
    0x00E2FB34, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};
inline constexpr GUID CLSID_NvxWinSockPropPage{
    0x00E2FB35, 0x46D0, 0x11D4, {0xBB, 0x1A, 0x00, 0xA0, 0x0C, 0x42, 0x50, 0x42}};

// The control's event connection point answers to the dispatch interface's id, and reports it
// as the default source; hosts written for this control connect with it.
inline constexpr GUID kEventConnectionIid = DIID__DNvxWinSock;

inline constexpr const char* kControlProgId = "NvxWinSock.NvxWinSockCtrl.1";
inline constexpr const char* kPageProgId = "NvxWinSock.NvxWinSockPropPage.1";

// String resources.
inline constexpr const char* kControlTypeName = "NvxWinSock Control";     // string 1
inline constexpr const char* kPageTypeName = "NvxWinSock Property Page";  // string 2
inline constexpr const char* kPageCaption = "General";                    // string 100
inline constexpr const char* kSocketsNotStarted =                         // string 104
    "NvxWinSock cannot start the sockets layer (WinSock 1.1 is required). The control is not available.";

inline constexpr unsigned kMiscStatus = 131473;  // 0x20191

// The notification messages of the control's window.
inline constexpr unsigned kLookupDoneMessage = 0x0400 + 100;   // WM_USER + 100
inline constexpr unsigned kSocketEventMessage = 0x0400 + 101;  // WM_USER + 101

// The control's own error code: the peer closed the connection.
inline constexpr short kPeerClosed = -666;

}  // namespace nvxsock
