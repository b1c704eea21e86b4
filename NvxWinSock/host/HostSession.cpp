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
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Received bytes as printable text: control characters other than tab as \xNN.
std::string Printable(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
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
    std::unique_ptr<Control> c(new Control);
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kProgId, &clsid);
    if (FAILED(hr)) {
        error = std::string("the ProgID ") + kProgId + " is not registered (" + Hex(hr) + ")";
        return nullptr;
    }
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, c->control_.PutVoid());
    if (FAILED(hr)) {
        error = "cannot create the control (" + Hex(hr) + ")";
        return nullptr;
    }
    // The default source interface, as the control names it.
    ComPtr<IProvideClassInfo2> info;
    IID source{};
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(c->control_.As(IID_IProvideClassInfo2, info)) ||
        FAILED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source)) ||
        FAILED(c->control_.As(IID_IConnectionPointContainer, container)) ||
        FAILED(container->FindConnectionPoint(source, c->point_.Put()))) {
        error = "the control offers no event connection";
        return nullptr;
    }
    c->sink_ = EventSink::Create({source}, std::move(handler));
    hr = c->point_->Advise(c->sink_.Get(), &c->cookie_);
    if (FAILED(hr)) {
        error = "cannot connect to the control's events (" + Hex(hr) + ")";
        return nullptr;
    }
    return c;
}

Control::~Control() {
    if (point_ && cookie_)
        point_->Unadvise(cookie_);
}

HRESULT Control::IdOf(const char* name, DISPID& id) {
    std::u16string wide = Utf16FromUtf8(name);
    LPOLESTR names[] = {wide.data()};
    return control_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
}

HRESULT Control::Call(const char* name, std::vector<Variant> args, Variant& result) {
    DISPID id = 0;
    if (const HRESULT hr = IdOf(name, id); FAILED(hr))
        return hr;
    VariantClear(result.get());
    return InvokeMethod(control_.Get(), id, std::move(args), result.get());
}

HRESULT Control::Get(const char* name, Variant& result) {
    DISPID id = 0;
    if (const HRESULT hr = IdOf(name, id); FAILED(hr))
        return hr;
    VariantClear(result.get());
    DISPPARAMS none{};
    return control_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.get(), nullptr, nullptr);
}

long Control::CallI4(const char* name, std::vector<Variant> args, long onFailure) {
    Variant result;
    LONG value = 0;
    if (FAILED(Call(name, std::move(args), result)) || FAILED(result.ToI4(value)))
        return onFailure;
    return value;
}

std::string FirstAddressText(std::int32_t hostent) {
    // The handle is the address of the host entry; its pointers are 32-bit addresses too.
    ws::HOSTENT32 entry;
    std::memcpy(
        &entry,
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(hostent))),
        sizeof entry);
    if (!entry.h_addr_list)
        return "(no address)";
    std::uint32_t first = 0;
    std::memcpy(&first, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(entry.h_addr_list)), 4);
    if (!first)
        return "(no address)";
    in_addr ip{};
    std::memcpy(&ip, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first)), 4);
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &ip, text, sizeof text) ? text : "?";
}

int RunSession(const Options& options, std::ostream& out) {
    enum class Stage { Lookup, Connect, Read, Done, Failed } stage = Stage::Lookup;
    long task = 0;
    long sock = -1;
    std::int32_t hostent = 0;

    auto handler = [&](DISPID id, const std::vector<Variant>& args) {
        LONG a0 = 0;
        if (!args.empty())
            args[0].ToI4(a0);
        switch (id) {
            case kGotHostEvent:
                hostent = a0;
                out << "event GotHost hostent=0x" << std::hex << static_cast<std::uint32_t>(a0) << std::dec
                    << " (" << FirstAddressText(a0) << ")\n";
                if (stage == Stage::Lookup)
                    stage = Stage::Connect;
                break;
            case kConnectEvent:
                out << "event connect hTask=" << a0 << "\n";
                if (stage == Stage::Connect && a0 == sock)
                    stage = Stage::Read;
                break;
            case kRecvDataEvent: {
                out << "event RecvData hTask=" << a0 << " Data=\""
                    << (args.size() > 1 ? args[1].ToUtf8() : "") << "\"\n";
                // The control only notifies: the host reads the socket itself.
                char buffer[4096];
                const ssize_t n = ::recv(static_cast<int>(a0), buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0)
                    out << "data: " << Printable(std::string(buffer, static_cast<std::size_t>(n))) << "\n";
                break;
            }
            case kSockErrorEvent: {
                LONG error = 0;
                if (args.size() > 1)
                    args[1].ToI4(error);
                out << "event SockError hTask=" << a0 << " ENum=" << error << "\n";
                if (error == -666 && a0 == sock)
                    stage = Stage::Done;
                else
                    stage = Stage::Failed;
                break;
            }
            default:
                out << "event " << id << "\n";
        }
        out.flush();
    };

    std::string error;
    const auto control = Control::Create(handler, error);
    if (!control) {
        out << "error: " << error << "\n";
        return 1;
    }
    Variant version, high, maxSockets, description, status;
    control->Get("Version", version);
    control->Get("HiVersion", high);
    control->Get("MaxSockets", maxSockets);
    control->Get("Description", description);
    control->Get("SystemStatus", status);
    LONG v = 0, h = 0, m = 0;
    version.ToI4(v), high.ToI4(h), maxSockets.ToI4(m);
    out << "sockets layer: Version=0x" << std::hex << v << " HiVersion=0x" << h << std::dec
        << " MaxSockets=" << m << " Description=\"" << description.ToUtf8() << "\" SystemStatus=\""
        << status.ToUtf8() << "\"\n";

    sock = control->CallI4("CreateSocket", {Variant::Text(options.bindIp)});
    out << "CreateSocket(\"" << options.bindIp << "\") = " << sock << "\n";
    if (sock == -1)
        return 1;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    auto pumpUntil = [&](Stage next) {
        while (stage != next && stage != Stage::Failed && stage != Stage::Done) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                out << "error: timed out\n";
                return false;
            }
            ws::PumpMessages(left);
        }
        return stage == next || (next == Stage::Done && stage == Stage::Done);
    };

    task = control->CallI4("gethostbyname", {Variant::Text(options.host)}, 0);
    out << "gethostbyname(\"" << options.host << "\") = " << task << "\n";
    if (task == 0 || !pumpUntil(Stage::Connect))
        return 1;

    long port = 0;
    if (!options.service.empty() && options.service.find_first_not_of("0123456789") == std::string::npos) {
        port = std::stol(options.service);
    } else {
        port = control->CallI4("getservbyname", {Variant::Text(options.service)}, 0);
        out << "getservbyname(\"" << options.service << "\") = " << port << "\n";
    }
    if (port <= 0 || port > 65535) {
        out << "error: unknown service " << options.service << "\n";
        return 1;
    }
    const long started = control->CallI4(
        "connect", {Variant::I4(sock), Variant::I2(static_cast<short>(port)), Variant::I4(hostent)});
    out << "connect(" << sock << ", " << port << ", hostent) = " << started << "\n";
    if (!pumpUntil(Stage::Read))
        return 1;

    const long selected =
        control->CallI4("AsyncSelect", {Variant::I4(sock), Variant::I4(ws::FD_READ | ws::FD_CLOSE)});
    out << "AsyncSelect(" << sock << ", 33) = " << selected << "\n";
    if (selected != 0 || !pumpUntil(Stage::Done))
        return 1;
    ws::closesocket(static_cast<ws::SOCKET>(sock));
    out << "closed\n";
    return 0;
}

int RegisterModule(const std::string& modulePath, bool unregister, std::ostream& out) {
    std::error_code ec;
    const auto absolute = std::filesystem::canonical(modulePath, ec);
    if (ec) {
        out << "error: no module at " << modulePath << "\n";
        return 1;
    }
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
        code = hr == S_OK ? 0 : 1;
    }
    dlclose(module);
    return code;
}

int ShowAbout(std::ostream& out) {
    std::string error;
    const auto control = Control::Create(nullptr, error);
    if (!control) {
        out << "error: " << error << "\n";
        return 1;
    }
    Variant none;
    return SUCCEEDED(control->Call("AboutBox", {}, none)) ? 0 : 1;
}

}  // namespace nvxsock::host
