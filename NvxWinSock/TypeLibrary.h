#pragma once
// The module's type library NvxWinSockLib: the control's dispatch and event interfaces and its
// class, as hosts read them and as the control dispatches by them.
#include "nvx/com/TypeInfo.h"

namespace nvxsock {

// Dispatch ids of _DNvxWinSock.
enum DispId : nvx::com::DISPID {
    kDispVersion = 1,
    kDispSystemStatus = 2,
    kDispMaxSockets = 3,
    kDispHiVersion = 4,
    kDispDescription = 5,
    kDispCreateSocket = 6,
    kDispGetHostByName = 7,
    kDispGetServByName = 8,
    kDispAsyncSelect = 9,
    kDispConnect = 10,
    kDispAboutBox = -552,
};

// Dispatch ids of _DNvxWinSockEvents.
enum EventId : nvx::com::DISPID {
    kEventConnect = 1,
    kEventRecvData = 2,
    kEventSockError = 3,
    kEventGotHost = 4,
};

const nvx::com::TypeLibDesc& TypeLibrary();
const nvx::com::InterfaceDesc& DispatchInterface();
const nvx::com::InterfaceDesc& EventInterface();
const nvx::com::CoClassDesc& ControlClass();

}  // namespace nvxsock
