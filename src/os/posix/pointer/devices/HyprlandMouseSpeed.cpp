#include "os/posix/pointer/devices/HyprlandMouseSpeed.h"

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/common/UnixSocket.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>

namespace os {

namespace {

// Replies are a word or a short JSON object; a longer one is not what we asked for.
constexpr std::size_t MaxReply = 1 << 20;

// Sends Request on a connection of its own and returns the whole reply: Hyprland answers with one write
// and closes the connection.
std::string Request(const std::string& SocketPath, const std::string& Request, const TDeadline& Deadline) {
    const rtl::TFileDescriptor Socket = ConnectUnixSocket(SocketPath, Deadline);
    SendAll(Socket.Get(), Request.data(), Request.size(), Deadline);
    // Hyprland reads until a read returns less than its buffer; the end of our side tells it where the
    // request ends even when its length falls on a multiple of that buffer.
    ::shutdown(Socket.Get(), SHUT_WR);
    return ReceiveToEnd(Socket.Get(), MaxReply, Deadline);
}

// The value as Lua and hyprlang take it: '.' as the decimal point whatever the locale, no exponent.
std::string Number(double Value) {
    char Text[32];
    const auto Result = std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::fixed);
    return std::string(Text, Result.ptr);
}

bool Contains(const std::string& Text, std::string_view Part) {
    return Text.find(Part) != std::string::npos;
}

// The "float" member of getoption's JSON reply, none without one.
std::optional<double> FloatMember(const std::string& Reply) {
    const auto Key = Reply.find("\"float\"");
    if (Key == std::string::npos)
        return std::nullopt;
    auto At = Reply.find(':', Key);
    if (At == std::string::npos)
        return std::nullopt;
    At = Reply.find_first_not_of(" \t\r\n", At + 1);
    if (At == std::string::npos)
        return std::nullopt;
    double Value = 0;
    const auto Result = std::from_chars(Reply.data() + At, Reply.data() + Reply.size(), Value);
    if (Result.ec != std::errc() || !std::isfinite(Value))
        return std::nullopt;
    return Value;
}

class THyprlandMouseSpeed final : public IMouseSpeed {
public:
    explicit THyprlandMouseSpeed(std::string SocketPath) : FSocketPath(std::move(SocketPath)) {}

    std::optional<std::int32_t> GetSpeed() override {
        try {
            if (const auto Accel =
                    FloatMember(Request(FSocketPath, "j/getoption input:sensitivity", TDeadline())))
                return AccelToSpeed(*Accel);
        } catch (const TSocketError&) {
        }
        return std::nullopt;
    }

    void SetSpeed(std::int32_t Speed) override {
        const TDeadline Deadline;
        const std::string Accel = Number(SpeedToAccel(Speed));
        try {
            if (!FEval) {
                const std::string Reply =
                    Request(FSocketPath, "keyword input:sensitivity " + Accel, Deadline);
                if (Reply == "ok")
                    return;
                // 0.55 and later with a Lua configuration refuse keyword; later releases dropped it.
                if (!Contains(Reply, "non-legacy") && !Contains(Reply, "unknown request"))
                    throw TSocketError(Reply.empty() ? "no reply" : Reply);
                FEval = true;
            }
            const std::string Reply =
                Request(FSocketPath, "eval hl.config({input={sensitivity=" + Accel + "}})", Deadline);
            if (Reply != "ok")
                throw TSocketError(Reply.empty() ? "no reply" : Reply);
        } catch (const TSocketError& Error) {
            RaiseSpeedRefused("Hyprland", Error.what());
        }
    }

private:
    std::string FSocketPath;
    bool FEval = false; // this Hyprland takes eval, not keyword
};

} // namespace

std::string HyprlandSocketPath(const std::string& Signature) {
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat Info {};
    if (Runtime != nullptr && *Runtime != '\0') {
        const std::string Folder = std::string(Runtime) + "/hypr";
        if (::stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode))
            return Folder + "/" + Signature + "/.socket.sock";
    }
    return "/tmp/hypr/" + Signature + "/.socket.sock";
}

std::unique_ptr<IMouseSpeed> CreateHyprlandMouseSpeed(std::string SocketPath) {
    return std::make_unique<THyprlandMouseSpeed>(std::move(SocketPath));
}

} // namespace os
