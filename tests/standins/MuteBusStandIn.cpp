// A stand-in for a session bus that hangs: it takes each connection, completes the D-Bus authentication
// (SASL EXTERNAL, file-descriptor passing agreed) and from then on reads everything and answers nothing,
// not even Hello.
//
//   mute_bus_standin SOCKET
//
// Listens on SOCKET and serves any number of clients at once until it is ended.

#include "rtl/posix/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

namespace {

struct TClient {
    rtl::TFileDescriptor Socket;
    std::string Pending; // a line not yet complete
    bool Began = false;  // past BEGIN: the messages that follow are read and dropped
    bool NulSeen = false;
};

// The server's answer to one line of the client's side of the exchange; none for none.
const char* Answer(const std::string& Line, TClient& Client) {
    if (Line.rfind("AUTH EXTERNAL ", 0) == 0 || Line.rfind("DATA", 0) == 0)
        return "OK 0123456789abcdef0123456789abcdef\r\n";
    if (Line == "AUTH EXTERNAL")
        return "DATA\r\n";
    if (Line.rfind("AUTH", 0) == 0 || Line == "CANCEL" || Line.rfind("ERROR", 0) == 0)
        return "REJECTED EXTERNAL\r\n";
    if (Line == "NEGOTIATE_UNIX_FD")
        return "AGREE_UNIX_FD\r\n";
    if (Line == "BEGIN") {
        Client.Began = true;
        return nullptr;
    }
    return "ERROR\r\n";
}

// Takes what arrived; false once the client has gone.
bool Serve(TClient& Client) {
    char Buffer[4096];
    const ssize_t Got = ::read(Client.Socket.Get(), Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR)
        return true;
    if (Got <= 0)
        return false;
    std::size_t At = 0;
    if (!Client.NulSeen) {
        // The exchange begins with one NUL byte.
        Client.NulSeen = true;
        At = Buffer[0] == '\0' ? 1 : 0;
    }
    for (; At < static_cast<std::size_t>(Got) && !Client.Began; ++At) {
        Client.Pending += Buffer[At];
        if (Client.Pending.size() >= 2 && Client.Pending.compare(Client.Pending.size() - 2, 2, "\r\n") == 0) {
            const std::string Line = Client.Pending.substr(0, Client.Pending.size() - 2);
            Client.Pending.clear();
            if (const char* Reply = Answer(Line, Client)) {
                [[maybe_unused]] const ssize_t Sent = ::write(Client.Socket.Get(), Reply, std::strlen(Reply));
            }
        }
    }
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: mute_bus_standin SOCKET\n");
        return 2;
    }
    const rtl::TFileDescriptor Listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::strncpy(Address.sun_path, Argv[1], sizeof Address.sun_path - 1);
    if (!Listener || ::bind(Listener.Get(), reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        ::listen(Listener.Get(), 16) != 0) {
        std::perror("mute_bus_standin");
        return 1;
    }
    std::vector<TClient> Clients;
    for (;;) {
        std::vector<pollfd> Watched{{Listener.Get(), POLLIN, 0}};
        for (const TClient& Client : Clients)
            Watched.push_back({Client.Socket.Get(), POLLIN, 0});
        if (::poll(Watched.data(), Watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        for (std::size_t I = Watched.size() - 1; I > 0; --I) {
            if (Watched[I].revents != 0 && !Serve(Clients[I - 1]))
                Clients.erase(Clients.begin() + static_cast<std::ptrdiff_t>(I - 1));
        }
        if (Watched[0].revents & POLLIN) {
            TClient Client;
            Client.Socket = rtl::TFileDescriptor(::accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (Client.Socket)
                Clients.push_back(std::move(Client));
        }
    }
}
