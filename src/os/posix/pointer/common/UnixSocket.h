#pragma once
// A compositor's request socket, spoken within the apply's bound: every wait, for the connection, the
// request and each chunk of the reply, ends at one deadline.

#include "os/posix/pointer/common/Deadline.h"
#include "rtl/posix/FileDescriptor.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace os {

// What went wrong talking to the compositor, in words for the error box.
class TSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stream connection to the Unix socket at Path. Raises TSocketError.
rtl::TFileDescriptor ConnectUnixSocket(const std::string& Path, const TDeadline& Deadline);
// Sends all of Size bytes. Raises TSocketError, also once Deadline has passed.
void SendAll(int Fd, const char* Data, std::size_t Size, const TDeadline& Deadline);
// Receives exactly Size bytes. Raises TSocketError, also when the peer closes first.
void ReceiveAll(int Fd, char* Data, std::size_t Size, const TDeadline& Deadline);
// Receives until the peer closes the connection, at most Limit bytes. Raises TSocketError.
std::string ReceiveToEnd(int Fd, std::size_t Limit, const TDeadline& Deadline);

} // namespace os
