#pragma once
// The names nvxd and its clients share: what service/dbus/com.quorvan_miradex.Norvex1.xml writes
// down.
namespace nvxservice {

inline constexpr const char* kBusName = "com.quorvan_miradex.Norvex1";
inline constexpr const char* kObjectPath = "/com/quorvan_miradex/Norvex1";
inline constexpr const char* kInterface = "com.quorvan_miradex.Norvex1";
inline constexpr const char* kJobInterface = "com.quorvan_miradex.Norvex1.Job";
inline constexpr const char* kJobPathPrefix = "/com/quorvan_miradex/Norvex1/jobs/";
// A refusal's D-Bus error is this prefix and the RefusalName ("...Error.NotAuthorized").
inline constexpr const char* kErrorPrefix = "com.quorvan_miradex.Norvex1.Error.";

// The polkit actions.
inline constexpr const char* kActionRead = "com.quorvan_miradex.Norvex1.read";
inline constexpr const char* kActionModify = "com.quorvan_miradex.Norvex1.modify";
inline constexpr const char* kActionSend = "com.quorvan_miradex.Norvex1.send";
inline constexpr const char* kActionUpdate = "com.quorvan_miradex.Norvex1.update";

}  // namespace nvxservice
