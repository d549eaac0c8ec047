// A stand-in for Hyprland's request socket, for the tests of the Hyprland backend.
//
//   hyprland_standin SOCKET LOG [--lua | --no-keyword | --mute]
//
// Listens on SOCKET and answers one request per connection as Hyprland does: it reads 1023 bytes at a time
// until a read returns fewer, answers with one write and closes the connection. It knows
// "keyword input:sensitivity <value>", "eval hl.config({input={sensitivity=<value>}})" and
// "j/getoption input:sensitivity"; each request is appended to LOG as a line. By default it has a hyprlang
// configuration: keyword answers "ok" and eval is refused. --lua: a Lua configuration, keyword refused with
// Hyprland's words and eval taken. --no-keyword: a release without keyword ("unknown request"), Lua
// configuration. --mute: takes the connection and never answers.

#include "rtl/posix/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

enum class TMode { Hyprlang, Lua, NoKeyword, Mute };

double Sensitivity = 0.0;

// The value the way hyprlang or Lua reads it: a plain number with '.', nothing after it; none otherwise.
bool ParseValue(const std::string& Text, double& Value) {
    if (Text.empty() || Text.find(',') != std::string::npos)
        return false;
    char* End = nullptr;
    Value = std::strtod(Text.c_str(), &End);
    return End == Text.c_str() + Text.size();
}

std::string Answer(TMode Mode, const std::string& Request) {
    const std::string Keyword = "keyword input:sensitivity ";
    const std::string EvalStart = "eval hl.config({input={sensitivity=";
    const std::string EvalEnd = "}})";
    if (Request == "j/getoption input:sensitivity") {
        char Reply[128];
        std::snprintf(Reply, sizeof Reply,
                      "{\"option\": \"input:sensitivity\", \"float\": %f, \"set\": true }", Sensitivity);
        return Reply;
    }
    if (Request.rfind("keyword", 0) == 0) {
        if (Mode == TMode::NoKeyword)
            return "unknown request";
        if (Mode == TMode::Lua)
            return "keyword can't work with non-legacy parsers. Use eval.";
        double Value = 0;
        if (Request.rfind(Keyword, 0) != 0 || !ParseValue(Request.substr(Keyword.size()), Value))
            return "Invalid input: command and value not properly formatted";
        Sensitivity = Value < -1 ? -1 : Value > 1 ? 1 : Value;
        return "ok";
    }
    if (Request.rfind("eval", 0) == 0) {
        if (Mode == TMode::Hyprlang)
            return "eval is only supported with the lua config manager";
        double Value = 0;
        if (Request.rfind(EvalStart, 0) != 0 || !Request.ends_with(EvalEnd) ||
            !ParseValue(Request.substr(EvalStart.size(), Request.size() - EvalStart.size() - EvalEnd.size()),
                        Value))
            return "error: [string \"eval\"]:1: syntax error";
        Sensitivity = Value < -1 ? -1 : Value > 1 ? 1 : Value;
        return "ok";
    }
    return "unknown request";
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 3) {
        std::fprintf(stderr, "usage: hyprland_standin SOCKET LOG [--lua | --no-keyword | --mute]\n");
        return 2;
    }
    TMode Mode = TMode::Hyprlang;
    for (int I = 3; I < Argc; ++I) {
        const std::string Option = Argv[I];
        if (Option == "--lua") {
            Mode = TMode::Lua;
        } else if (Option == "--no-keyword") {
            Mode = TMode::NoKeyword;
        } else if (Option == "--mute") {
            Mode = TMode::Mute;
        } else {
            std::fprintf(stderr, "hyprland_standin: unknown option %s\n", Option.c_str());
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
        std::perror("hyprland_standin");
        return 1;
    }
    std::vector<rtl::TFileDescriptor> Held; // --mute: answered never, closed never
    for (;;) {
        rtl::TFileDescriptor Connection(::accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!Connection)
            continue;
        if (Mode == TMode::Mute) {
            Held.push_back(std::move(Connection));
            continue;
        }
        std::string Request;
        char Buffer[1024];
        for (;;) {
            const ssize_t N = ::read(Connection.Get(), Buffer, 1023);
            if (N < 0 && errno == EINTR)
                continue;
            if (N > 0)
                Request.append(Buffer, static_cast<std::size_t>(N));
            if (N < 1023)
                break;
        }
        if (FILE* Log = std::fopen(Argv[2], "a")) {
            std::fprintf(Log, "%s\n", Request.c_str());
            std::fclose(Log);
        }
        const std::string Reply = Answer(Mode, Request);
        (void)!::send(Connection.Get(), Reply.data(), Reply.size(), MSG_NOSIGNAL);
    }
}
