/*
 * Describes the type library as constant data. The dispatch interface _DNvxWinSock has five
 * properties and six methods, and the event interface _DNvxWinSockEvents has four events. A
 * control class lists both interfaces, and the library holds both interfaces and the class. The
 * accessors at the end return references to these objects, which live as long as the program. The
 * dispatch ids come from TypeLibrary.h, so the description and the control's dispatching use the
 * same numbers.
 */
#include "TypeLibrary.h"

#include "Identities.h"

namespace nvxsock {

using namespace nvx::com;

namespace {

// OLE_HANDLE is a 32-bit integer type of the standard automation library.
constexpr VARTYPE OLE_HANDLE = VT_I4;

// TYPEFLAG_FHIDDEN keeps the interface out of object browsers while it stays dispatchable. Each
// entry is a dispatch id, name, kind, result type and parameter list. gethostbyname and connect
// return OLE_HANDLE, so both reach callers as 32-bit integers. connect takes the hostent value as
// it came in GotHost.
const InterfaceDesc dispatchInterface{
    DIID__DNvxWinSock,
    "_DNvxWinSock",
    "Dispatch interface for NvxWinSock Control",
    TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE,
    {
        {kDispVersion, "Version", MemberKind::Property, VT_I2, {}},
        {kDispSystemStatus, "SystemStatus", MemberKind::Property, VT_BSTR, {}},
        {kDispMaxSockets, "MaxSockets", MemberKind::Property, VT_I2, {}},
        {kDispHiVersion, "HiVersion", MemberKind::Property, VT_I2, {}},
        {kDispDescription, "Description", MemberKind::Property, VT_BSTR, {}},
        {kDispCreateSocket, "CreateSocket", MemberKind::Method, VT_I4, {{"bind_ip", VT_BSTR}}},
        {kDispGetHostByName, "gethostbyname", MemberKind::Method, OLE_HANDLE, {{"host", VT_BSTR}}},
        {kDispGetServByName, "getservbyname", MemberKind::Method, VT_I2, {{"service", VT_BSTR}}},
        {kDispAsyncSelect, "AsyncSelect", MemberKind::Method, VT_I4, {{"socket", VT_I4}, {"msg", VT_I4}}},
        {kDispConnect,
         "connect",
         MemberKind::Method,
         OLE_HANDLE,
         {{"socket", VT_I4}, {"port", VT_I2}, {"hostent", OLE_HANDLE}}},
        {kDispAboutBox, "AboutBox", MemberKind::Method, VT_EMPTY, {}},
    }};

// Not hidden, unlike the dispatch interface. Hosts that bind handlers by name see these parameter
// names (hTask, Data, ENum, hostent).
const InterfaceDesc eventInterface{
    DIID__DNvxWinSockEvents,
    "_DNvxWinSockEvents",
    "Event interface for NvxWinSock Control",
    TYPEFLAG_FDISPATCHABLE,
    {
        {kEventConnect, "connect", MemberKind::Method, VT_EMPTY, {{"hTask", OLE_HANDLE}}},
        {kEventRecvData,
         "RecvData",
         MemberKind::Method,
         VT_EMPTY,
         {{"hTask", OLE_HANDLE}, {"Data", VT_BSTR}}},
        {kEventSockError,
         "SockError",
         MemberKind::Method,
         VT_EMPTY,
         {{"hTask", OLE_HANDLE}, {"ENum", VT_I2}}},
        {kEventGotHost, "GotHost", MemberKind::Method, VT_EMPTY, {{"hostent", OLE_HANDLE}}},
    }};

// TYPEFLAG_FCANCREATE lets hosts create the class, and TYPEFLAG_FCONTROL marks it as a control.
const CoClassDesc controlClass{CLSID_NvxWinSock,     "NvxWinSock",
                               "NvxWinSock Control", TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                               &dispatchInterface,   &eventInterface};

// The library is version 1 minor 0 under locale id 1033, the same 1.0 that ServerRegistration
// writes into the control's Version key.
const TypeLibDesc library{LIBID_NvxWinSockLib,
                          "NvxWinSockLib",
                          "NvxWinSock OLE Control module",
                          1,
                          0,
                          1033,
                          LIBFLAG_FCONTROL,
                          {&dispatchInterface, &eventInterface},
                          {&controlClass}};

}  // namespace

// The accessors return references to namespace-scope constants, which stay valid for the whole
// program.
const TypeLibDesc& TypeLibrary() {
    return library;
}
const InterfaceDesc& DispatchInterface() {
    return dispatchInterface;
}
const InterfaceDesc& EventInterface() {
    return eventInterface;
}
const CoClassDesc& ControlClass() {
    return controlClass;
}

}  // namespace nvxsock
