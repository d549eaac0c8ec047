// A stand-in for the IPC socket of sway, for the tests of the sway backend.
//
//   sway_standin SOCKET LOG [--refuse] [--hang-up] [--trickle MS] [--no-mice]
//
// Listens on SOCKET and answers GET_INPUTS and RUN_COMMAND in sway's framing ("i3-ipc", payload length,
// payload type, native byte order), one connection after another. It knows a keyboard, a touchpad and
// two mice (--no-mice: a keyboard and the touchpad), and the commands "input type:pointer pointer_accel
// <-1..1>", which sets the mice, and "input type:touchpad pointer_accel <-1..1>", which sets the touchpad,
// several in one message separated by ";", as sway takes them; every message received is appended to LOG
// as a line. --refuse answers each command with a failure, --hang-up closes each connection once the
// message has arrived, without a reply, --trickle sends each reply one byte every MS milliseconds. A
// message that is not framed as sway frames it ends the connection.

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
constexpr char PointerCommand[] = "input type:pointer pointer_accel ";
constexpr char TouchpadCommand[] = "input type:touchpad pointer_accel ";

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

int TrickleMs = 0;

void Reply(int Fd, std::uint32_t Type, const std::string& Payload) {
    std::string Message(Magic, sizeof Magic);
    const auto Length = static_cast<std::uint32_t>(Payload.size());
    Message.append(reinterpret_cast<const char*>(&Length), sizeof Length);
    Message.append(reinterpret_cast<const char*>(&Type), sizeof Type);
    Message += Payload;
    if (TrickleMs == 0) {
        (void)!::send(Fd, Message.data(), Message.size(), MSG_NOSIGNAL);
        return;
    }
    for (const char Byte : Message) {
        if (::send(Fd, &Byte, 1, MSG_NOSIGNAL) != 1)
            return;
        ::usleep(static_cast<useconds_t>(TrickleMs) * 1000);
    }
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

// The result of one command, as a member of the reply's array.
std::string RunOne(const std::string& Text) {
    const char* Type = nullptr;
    std::size_t Prefix = 0;
    if (Text.rfind(PointerCommand, 0) == 0) {
        Type = "pointer";
        Prefix = sizeof PointerCommand - 1;
    } else if (Text.rfind(TouchpadCommand, 0) == 0) {
        Type = "touchpad";
        Prefix = sizeof TouchpadCommand - 1;
    }
    char* End = nullptr;
    const double Speed = Type != nullptr ? std::strtod(Text.c_str() + Prefix, &End) : NAN;
    if (End == nullptr || *End != '\0' || End == Text.c_str() + Prefix)
        return R"({"success": false, "parse_error": true, "error": "Invalid/unknown command"})";
    if (!(Speed >= -1.0 && Speed <= 1.0))
        return R"({"success": false, "parse_error": false, "error": "Invalid pointer accel; expected float between -1 and 1"})";
    for (TInput& Input : Inputs)
        if (std::strcmp(Input.Type, Type) == 0)
            Input.Speed = Speed;
    return R"({"success": true})";
}

std::string RunJson(const std::string& Text) {
    std::string Json = "[";
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = Text.find(';', Start);
        std::string Command = Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        while (!Command.empty() && Command.front() == ' ')
            Command.erase(0, 1);
        Json += (Json.size() > 1 ? ", " : "") + RunOne(Command);
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    return Json + "]";
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 3) {
        std::fprintf(stderr,
                     "usage: sway_standin SOCKET LOG [--refuse] [--hang-up] [--trickle MS] [--no-mice]\n");
        return 2;
    }
    bool Refuse = false, HangUp = false;
    for (int I = 3; I < Argc; ++I) {
        const std::string Option = Argv[I];
        if (Option == "--refuse") {
            Refuse = true;
        } else if (Option == "--hang-up") {
            HangUp = true;
        } else if (Option == "--trickle" && I + 1 < Argc) {
            TrickleMs = std::atoi(Argv[++I]);
        } else if (Option == "--no-mice") {
            std::erase_if(Inputs,
                          [](const TInput& Input) { return std::strcmp(Input.Type, "pointer") == 0; });
        } else {
            std::fprintf(stderr, "sway_standin: unknown option %s\n", Option.c_str());
            return 2;
        }
    }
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
            if (HangUp)
                break;
            if (Type == GetInputs)
                Reply(Client, Type, InputsJson());
            else if (Type == RunCommand && Refuse)
                Reply(Client, Type,
                      R"([{"success": false, "parse_error": false, "error": "Input config refused"}])");
            else if (Type == RunCommand)
                Reply(Client, Type, RunJson(Payload));
            else
                break;
        }
    }
}
