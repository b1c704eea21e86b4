/*
 * Drives the control from a command-line host. Control wraps the control's IDispatch: it finds the
 * default event source through IProvideClassInfo2, connects an EventSink to it, and calls members
 * by name through GetIDsOfNames. Session runs one connection through stages that only the
 * control's events advance. Between calls it pumps the sockets layer's messages under a single
 * deadline, and it reads the socket itself with recv, since the events only notify. RegisterModule
 * loads the module with dlopen and calls its registration entry, and ShowAbout creates a control
 * only to call AboutBox.
 */
#include "HostSession.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "nvx/com/Runtime.h"
#include "nvx/winsock/Messages.h"
#include "nvx/winsock/WinSock.h"

namespace nvxsock::host {

using namespace nvx::com;
namespace ws = nvx::winsock;

namespace {

std::string Hex(HRESULT hr) {
    char text[16];
    // Always eight hex digits: an HRESULT of 1 prints as "0x00000001".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Received bytes as printable text: control characters other than tab as \xNN.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        // DEL (0x7F) is escaped. Bytes from 0x80 up pass through unchanged, so multibyte UTF-8
        // survives. For example, "\r\n" prints as \x0D\x0A.
        if (c >= 0x20 && c != 0x7F) {
            out.push_back(static_cast<char>(c));
        } else if (c == '\t') {
            out.push_back('\t');
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

std::unique_ptr<Control> Control::Create(EventHandler handler, std::string& error) {
    // Each failure below returns null with error set. The half-built Control is then destroyed,
    // and its destructor unadvises only what was advised.
    std::unique_ptr<Control> c(new Control);
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kProgId, &clsid);
    if (FAILED(hr)) {
        error = std::string("the ProgID ") + kProgId + " is not registered (" + Hex(hr) + ")";
        return nullptr;
    }
    // In-process only; the control arrives as IDispatch in control_.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, c->control_.PutVoid());
    if (FAILED(hr)) {
        error = "cannot create the control (" + Hex(hr) + ")";
        return nullptr;
    }
    // The default source interface, as the control names it.
    ComPtr<IProvideClassInfo2> info;
    IID source{};
    ComPtr<IConnectionPointContainer> container;
    // The || chain short-circuits, so info and container are dereferenced only after the query
    // that fills them has succeeded.
    if (FAILED(c->control_.As(IID_IProvideClassInfo2, info)) ||
        FAILED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source)) ||
        FAILED(c->control_.As(IID_IConnectionPointContainer, container)) ||
        FAILED(container->FindConnectionPoint(source, c->point_.Put()))) {
        error = "the control offers no event connection";
        return nullptr;
    }
    c->sink_ = EventSink::Create({source}, std::move(handler));
    // A successful Advise leaves a nonzero cookie_, which the destructor tests.
    hr = c->point_->Advise(c->sink_.Get(), &c->cookie_);
    if (FAILED(hr)) {
        error = "cannot connect to the control's events (" + Hex(hr) + ")";
        return nullptr;
    }
    return c;
}

Control::~Control() {
    // A Control whose Advise never succeeded has no cookie, so it is not unadvised.
    if (point_ && cookie_)
        point_->Unadvise(cookie_);
}

HRESULT Control::IdOf(const char* name, DISPID& id) {
    std::u16string wide = Utf16FromUtf8(name);
    LPOLESTR names[] = {wide.data()};
    // GetIDsOfNames takes IID_NULL as its reserved argument; locale 0 is passed for the lookup.
    return control_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
}

HRESULT Control::Call(const char* name, std::vector<Variant> args, Variant& result) {
    DISPID id = 0;
    if (const HRESULT hr = IdOf(name, id); FAILED(hr))
        return hr;
    // Clears the result first, so reusing a Variant does not leak what it held before.
    VariantClear(result.get());
    return InvokeMethod(control_.Get(), id, std::move(args), result.get());
}

HRESULT Control::Get(const char* name, Variant& result) {
    DISPID id = 0;
    if (const HRESULT hr = IdOf(name, id); FAILED(hr))
        return hr;
    VariantClear(result.get());
    DISPPARAMS none{};
    // A property get with no arguments and no exception info, so a failure shows only as the
    // HRESULT.
    return control_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.get(), nullptr, nullptr);
}

long Control::CallI4(const char* name, std::vector<Variant> args, long onFailure) {
    Variant result;
    LONG value = 0;
    // A failed call or a result that does not convert to I4 both give onFailure.
    if (FAILED(Call(name, std::move(args), result)) || FAILED(result.ToI4(value)))
        return onFailure;
    return value;
}

std::string FirstAddressText(std::int32_t hostent) {
    // The handle is the address of the host entry; its pointers are 32-bit addresses too.
    ws::HOSTENT32 entry;
    // Three reads through 32-bit addresses: the host entry, then the first pointer in h_addr_list,
    // then that address's 4 bytes.
    std::memcpy(
        &entry,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(hostent))),
        sizeof entry);
    if (!entry.h_addr_list)
        return "(no address)";
    std::uint32_t first = 0;
    std::memcpy(&first, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry.h_addr_list)), 4);
    // An empty address list ends with a zero first pointer.
    if (!first)
        return "(no address)";
    in_addr ip{};
    std::memcpy(&ip, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first)), 4);
    char text[INET_ADDRSTRLEN];
    // If inet_ntop fails, the text is "?".
    return inet_ntop(AF_INET, &ip, text, sizeof text) ? text : "?";
}

namespace {

// One session: resolve the host, look up the service, connect, read until the peer closes. The
// control's events move the stage forward; every step and event is printed.
class Session {
public:
    Session(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    // Steps run in order, and each stops the session with 1 on failure. The deadline starts after
    // CreateSocket and covers everything from the lookup to the peer's close. The exit code is 0
    // only when the session reaches Done.
    int Run() {
        std::string error;
        control_ = Control::Create([this](DISPID id, const std::vector<Variant>& args) { OnEvent(id, args); },
                                   error);
        if (!control_) {
            out_ << "error: " << error << "\n";
            return 1;
        }
        PrintSocketsLayer();
        sock_ = control_->CallI4("CreateSocket", {Variant::Text(options_.bindIp)});
        out_ << "CreateSocket(\"" << options_.bindIp << "\") = " << sock_ << "\n";
        // The session treats -1 as "no socket".
        if (sock_ == -1)
            return 1;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
        if (!Resolve())
            return 1;
        const long port = ServicePort();
        if (port == 0 || !Connect(port) || !ReadUntilClosed())
            return 1;
        ws::closesocket(static_cast<ws::SOCKET>(sock_));
        out_ << "closed\n";
        return 0;
    }

private:
    enum class Stage { Lookup, Connect, Read, Done, Failed };

    void PrintSocketsLayer() {
        Variant version, high, maxSockets, description, status;
        control_->Get("Version", version);
        control_->Get("HiVersion", high);
        control_->Get("MaxSockets", maxSockets);
        control_->Get("Description", description);
        control_->Get("SystemStatus", status);
        LONG v = 0, h = 0, m = 0;
        version.ToI4(v), high.ToI4(h), maxSockets.ToI4(m);
        out_ << "sockets layer: Version=0x" << std::hex << v << " HiVersion=0x" << h << std::dec
             << " MaxSockets=" << m << " Description=\"" << description.ToUtf8() << "\" SystemStatus=\""
             << status.ToUtf8() << "\"\n";
    }

    bool Resolve() {
        const long task = control_->CallI4("gethostbyname", {Variant::Text(options_.host)}, 0);
        out_ << "gethostbyname(\"" << options_.host << "\") = " << task << "\n";
        // A task of 0 means no lookup started; otherwise the session waits for GotHost to move the
        // stage to Connect.
        return task != 0 && PumpUntil(Stage::Connect);
    }

    // The port of the service (a number, or a name the control looks up); 0 when there is none.
    long ServicePort() {
        long port = 0;
        if (!options_.service.empty() &&
            options_.service.find_first_not_of("0123456789") == std::string::npos) {
            port = std::stol(options_.service);
        } else {
            port = control_->CallI4("getservbyname", {Variant::Text(options_.service)}, 0);
            out_ << "getservbyname(\"" << options_.service << "\") = " << port << "\n";
        }
        if (port <= 0 || port > 65535) {
            out_ << "error: unknown service " << options_.service << "\n";
            return 0;
        }
        return port;
    }

    bool Connect(long port) {
        const long started = control_->CallI4(
            "connect", {Variant::I4(sock_), Variant::I2(static_cast<short>(port)), Variant::I4(hostent_)});
        out_ << "connect(" << sock_ << ", " << port << ", hostent) = " << started << "\n";
        // The call's result is only printed; success depends on the connect event for this socket.
        return PumpUntil(Stage::Read);
    }

    bool ReadUntilClosed() {
        // FD_READ | FD_CLOSE is the 33 that the output line prints.
        const long selected =
            control_->CallI4("AsyncSelect", {Variant::I4(sock_), Variant::I4(ws::FD_READ | ws::FD_CLOSE)});
        out_ << "AsyncSelect(" << sock_ << ", 33) = " << selected << "\n";
        // The session treats 0 from AsyncSelect as success.
        return selected == 0 && PumpUntil(Stage::Done);
    }

    // Pumps the control's messages until the events reach `next`; false on a failure, the end of
    // the session before `next`, or the deadline.
    bool PumpUntil(Stage next) {
        // A wait for Read also stops at Done or Failed. For example, if the peer closes first,
        // PumpUntil(Stage::Read) returns false.
        while (stage_ != next && stage_ != Stage::Failed && stage_ != Stage::Done) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                out_ << "error: timed out\n";
                return false;
            }
            // Pumping delivers the control's messages, and the events come back into OnEvent
            // during this call and change stage_.
            ws::PumpMessages(left);
        }
        return stage_ == next;
    }

    void OnEvent(DISPID id, const std::vector<Variant>& args) {
        LONG first = 0;
        // For every event the first argument is read as I4: the hTask, or the hostent for GotHost.
        if (!args.empty())
            args[0].ToI4(first);
        switch (id) {
            case kGotHostEvent:
                OnGotHost(first);
                break;
            case kConnectEvent:
                out_ << "event connect hTask=" << first << "\n";
                // Only a connect for this session's socket, while the session waits in Connect,
                // moves it on.
                if (stage_ == Stage::Connect && first == sock_)
                    stage_ = Stage::Read;
                break;
            case kRecvDataEvent:
                OnRecvData(first, args);
                break;
            case kSockErrorEvent:
                OnSockError(first, args);
                break;
            default:
                out_ << "event " << id << "\n";
        }
        out_.flush();
    }

    void OnGotHost(LONG hostent) {
        // hostent_ is saved in any stage, but only a GotHost during Lookup advances the stage.
        hostent_ = hostent;
        out_ << "event GotHost hostent=0x" << std::hex << static_cast<std::uint32_t>(hostent) << std::dec
             << " (" << FirstAddressText(hostent) << ")\n";
        if (stage_ == Stage::Lookup)
            stage_ = Stage::Connect;
    }

    void OnRecvData(LONG socket, const std::vector<Variant>& args) {
        out_ << "event RecvData hTask=" << socket << " Data=\"" << (args.size() > 1 ? args[1].ToUtf8() : "")
             << "\"\n";
        // The control only notifies: the host reads the socket itself.
        char buffer[4096];
        // MSG_DONTWAIT keeps a notification with nothing to read from blocking the pump; n of 0 or
        // less prints nothing.
        const ssize_t n = ::recv(static_cast<int>(socket), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            out_ << "data: " << Printable(std::string(buffer, static_cast<std::size_t>(n))) << "\n";
    }

    // The peer's close of our socket (-666) ends the session; any other error fails it.
    void OnSockError(LONG task, const std::vector<Variant>& args) {
        LONG error = 0;
        if (args.size() > 1)
            args[1].ToI4(error);
        out_ << "event SockError hTask=" << task << " ENum=" << error << "\n";
        // ENum -666 on sock_ gives Done. The same -666 for another task, or any other error, gives
        // Failed.
        stage_ = error == -666 && task == sock_ ? Stage::Done : Stage::Failed;
    }

    const Options& options_;
    std::ostream& out_;
    Stage stage_ = Stage::Lookup;
    long sock_ = -1;
    std::int32_t hostent_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::unique_ptr<Control> control_;  // last: gone first, before the state its events change
};

}  // namespace

int RunSession(const Options& options, std::ostream& out) {
    // Each call runs a fresh Session, and its control goes away on return.
    return Session(options, out).Run();
}

int RegisterModule(const std::string& modulePath, bool unregister, std::ostream& out) {
    std::error_code ec;
    // canonical fails for a missing file and gives dlopen and the messages an absolute path.
    const auto absolute = std::filesystem::canonical(modulePath, ec);
    if (ec) {
        out << "error: no module at " << modulePath << "\n";
        return 1;
    }
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here and not in
    // the call.
    void* module = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        out << "error: cannot load " << absolute.string() << ": " << dlerror() << "\n";
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto call = reinterpret_cast<DllRegisterServerFunction>(dlsym(module, entry));
    int code = 1;
    if (!call) {
        out << "error: " << absolute.string() << " has no " << entry << "\n";
    } else {
        const HRESULT hr = call();
        out << entry << "(" << absolute.string() << ") = " << Hex(hr) << "\n";
        // Only S_OK gives 0; S_FALSE or any failure code gives 1.
        code = hr == S_OK ? 0 : 1;
    }
    // The module is closed on both branches, after the entry has returned.
    dlclose(module);
    return code;
}

int ShowAbout(std::ostream& out) {
    std::string error;
    // No handler is given, since no events are wanted.
    const auto control = Control::Create(nullptr, error);
    if (!control) {
        out << "error: " << error << "\n";
        return 1;
    }
    Variant none;
    return SUCCEEDED(control->Call("AboutBox", {}, none)) ? 0 : 1;
}

}  // namespace nvxsock::host
