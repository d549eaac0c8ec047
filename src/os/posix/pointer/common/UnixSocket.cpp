#include "os/posix/pointer/common/UnixSocket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace os {

namespace {

[[noreturn]] void Fail(const std::string& What) {
    throw TSocketError(What + ": " + std::strerror(errno));
}

// Waits until Fd is ready for Events, at most until Deadline.
void WaitFor(int Fd, short Events, const TDeadline& Deadline) {
    for (;;) {
        if (Deadline.Passed())
            throw TSocketError("no answer in time");
        pollfd Poll{Fd, Events, 0};
        const int Ready = ::poll(&Poll, 1, Deadline.TimeoutMs());
        if (Ready > 0)
            return;
        if (Ready < 0 && errno != EINTR)
            Fail("poll");
    }
}

// Receives what has arrived, waiting for some; 0 when the peer has closed.
std::size_t ReceiveSome(int Fd, char* Data, std::size_t Size, const TDeadline& Deadline) {
    for (;;) {
        const ssize_t Received = ::recv(Fd, Data, Size, MSG_DONTWAIT);
        if (Received < 0 && errno == EINTR)
            continue;
        if (Received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitFor(Fd, POLLIN, Deadline);
            continue;
        }
        if (Received < 0)
            Fail("receive");
        return static_cast<std::size_t>(Received);
    }
}

} // namespace

rtl::TFileDescriptor ConnectUnixSocket(const std::string& Path, const TDeadline& Deadline) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Address.sun_path)
        throw TSocketError("socket path too long");
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    rtl::TFileDescriptor Socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!Socket)
        Fail("socket");
    // A compositor whose backlog is full lets connect wait; the send timeout bounds that wait.
    const int Left = Deadline.TimeoutMs(); // never 0, which would mean no timeout at all
    const timeval Timeout{static_cast<time_t>(Left / 1000), static_cast<suseconds_t>(Left % 1000 * 1000)};
    ::setsockopt(Socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &Timeout, sizeof Timeout);
    if (::connect(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0)
        Fail(Path);
    return Socket;
}

void SendAll(int Fd, const char* Data, std::size_t Size, const TDeadline& Deadline) {
    while (Size > 0) {
        // MSG_NOSIGNAL: a compositor that has gone must not end this process with SIGPIPE.
        const ssize_t Sent = ::send(Fd, Data, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (Sent < 0 && errno == EINTR)
            continue;
        if (Sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitFor(Fd, POLLOUT, Deadline);
            continue;
        }
        if (Sent <= 0)
            Fail("send");
        Data += Sent;
        Size -= static_cast<std::size_t>(Sent);
    }
}

void ReceiveAll(int Fd, char* Data, std::size_t Size, const TDeadline& Deadline) {
    while (Size > 0) {
        const std::size_t Received = ReceiveSome(Fd, Data, Size, Deadline);
        if (Received == 0)
            throw TSocketError("the compositor closed the connection");
        Data += Received;
        Size -= Received;
    }
}

std::string ReceiveToEnd(int Fd, std::size_t Limit, const TDeadline& Deadline) {
    std::string Reply;
    char Buffer[4096];
    for (;;) {
        const std::size_t Received = ReceiveSome(Fd, Buffer, sizeof Buffer, Deadline);
        if (Received == 0)
            return Reply;
        Reply.append(Buffer, Received);
        if (Reply.size() > Limit)
            throw TSocketError("malformed reply");
    }
}

} // namespace os
