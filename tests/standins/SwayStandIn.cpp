// A stand-in for the IPC socket of sway, for the tests of the sway backend.
//
//   sway_standin SOCKET LOG [--refuse | --hang-up]
//
// Listens on SOCKET and answers GET_INPUTS and RUN_COMMAND in sway's framing ("i3-ipc", payload length,
// payload type, native byte order), one connection after another. It knows a keyboard, a touchpad and
// two mice, and the command "input type:pointer pointer_accel <-1..1>", which sets both mice; every
// command received is appended to LOG as a line. --refuse answers each command with a failure,
// --hang-up closes each connection once the message has arrived, without a reply. A message that is not
// framed as sway frames it ends the connection.

#include "rtl/posix/FileDescriptor.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char Magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t RunCommand = 0;
constexpr std::uint32_t GetInputs = 100;
constexpr char Command[] = "input type:pointer pointer_accel ";

struct TInput {
    const char* Identifier;
    const char* Type;
    bool Accel;
    double Speed;
};

std::vector<TInput> Inputs = {
    {"1:1:AT_Translated_Set_2_keyboard", "keyboard", false, 0.0},
    {"1267:12377:ELAN_Touchpad", "touchpad", true, 0.4},
    {"1133:16511:Logitech_G502", "pointer", true, -0.3},
    {"1133:49271:Logitech_USB_Optical_Mouse", "pointer", true, -0.3},
};

bool ReadAll(int Fd, void* Data, std::size_t Size) {
    auto* P = static_cast<char*>(Data);
    while (Size > 0) {
        const ssize_t N = ::read(Fd, P, Size);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return false;
        P += N;
        Size -= static_cast<std::size_t>(N);
    }
    return true;
}

void Reply(int Fd, std::uint32_t Type, const std::string& Payload) {
    std::string Message(Magic, sizeof Magic);
    const auto Length = static_cast<std::uint32_t>(Payload.size());
    Message.append(reinterpret_cast<const char*>(&Length), sizeof Length);
    Message.append(reinterpret_cast<const char*>(&Type), sizeof Type);
    Message += Payload;
    (void)!::send(Fd, Message.data(), Message.size(), MSG_NOSIGNAL);
}

std::string InputsJson() {
    std::string Json = "[";
    for (const TInput& Input : Inputs) {
        char Entry[512];
        std::snprintf(Entry, sizeof Entry,
                      "%s{\"identifier\": \"%s\", \"name\": \"%s\", \"vendor\": 1, \"product\": 1, "
                      "\"type\": \"%s\", \"libinput\": {\"send_events\": \"enabled\"%s",
                      Json.size() > 1 ? ", " : "", Input.Identifier, Input.Identifier, Input.Type,
                      Input.Accel ? ", \"accel_profile\": \"adaptive\", \"accel_speed\": " : "");
        Json += Entry;
        if (Input.Accel) {
            std::snprintf(Entry, sizeof Entry, "%.17g", Input.Speed);
            Json += Entry;
        }
        Json += "}}";
    }
    return Json + "]";
}

std::string RunJson(const std::string& Text) {
    char* End = nullptr;
    const double Speed =
        Text.rfind(Command, 0) == 0 ? std::strtod(Text.c_str() + sizeof Command - 1, &End) : NAN;
    if (End == nullptr || *End != '\0' || End == Text.c_str() + sizeof Command - 1)
        return R"([{"success": false, "parse_error": true, "error": "Invalid/unknown command"}])";
    if (!(Speed >= -1.0 && Speed <= 1.0))
        return R"([{"success": false, "parse_error": false, "error": "Invalid pointer accel; expected float between -1 and 1"}])";
    for (TInput& Input : Inputs)
        if (std::strcmp(Input.Type, "pointer") == 0)
            Input.Speed = Speed;
    return R"([{"success": true}])";
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 3) {
        std::fprintf(stderr, "usage: sway_standin SOCKET LOG [--refuse | --hang-up]\n");
        return 2;
    }
    const std::string Mode = Argc > 3 ? Argv[3] : "";
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Argv[1], sizeof Address.sun_path - 1);
    const rtl::TFileDescriptor Listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ::unlink(Argv[1]);
    if (!Listener || ::bind(Listener.Get(), reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        ::listen(Listener.Get(), 8) != 0) {
        std::perror("sway_standin");
        return 1;
    }
    for (;;) {
        const rtl::TFileDescriptor Connection(::accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!Connection)
            continue;
        const int Client = Connection.Get();
        char Header[sizeof Magic + 8];
        std::uint32_t Length = 0, Type = 0;
        while (ReadAll(Client, Header, sizeof Header) && std::memcmp(Header, Magic, sizeof Magic) == 0) {
            std::memcpy(&Length, Header + sizeof Magic, sizeof Length);
            std::memcpy(&Type, Header + sizeof Magic + 4, sizeof Type);
            std::string Payload(Length, '\0');
            if (Length > (1U << 20) || !ReadAll(Client, Payload.data(), Length))
                break;
            if (Type == RunCommand) {
                if (FILE* Log = std::fopen(Argv[2], "a")) {
                    std::fprintf(Log, "%s\n", Payload.c_str());
                    std::fclose(Log);
                }
            }
            if (Mode == "--hang-up")
                break;
            if (Type == GetInputs)
                Reply(Client, Type, InputsJson());
            else if (Type == RunCommand && Mode == "--refuse")
                Reply(Client, Type,
                      R"([{"success": false, "parse_error": false, "error": "Input config refused"}])");
            else if (Type == RunCommand)
                Reply(Client, Type, RunJson(Payload));
            else
                break;
        }
    }
}
