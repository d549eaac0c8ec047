#include "os/posix/pointer/devices/SwayMouseSpeed.h"

#include "os/posix/pointer/common/Deadline.h"
#include "os/posix/pointer/common/SpeedErrors.h"
#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/common/UnixSocket.h"
#include "os/posix/pointer/glib/GLibPtr.h"
#include "rtl/posix/FileDescriptor.h"

#include <cstdint>
#include <cstring>
#include <json-glib/json-glib.h>

namespace os {

namespace {

// Messages and replies: "i3-ipc", the payload's length and its type as 32-bit integers in native order,
// then the payload; a reply carries the type of its message.
constexpr char Magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t HeaderSize = sizeof Magic + 2 * sizeof(std::uint32_t);
constexpr std::uint32_t RunCommand = 0;
constexpr std::uint32_t GetInputs = 100;
// A longer reply means the stream is not what we think it is.
constexpr std::uint32_t MaxPayload = 16U << 20;

using TIpcError = TSocketError;

// Sends one message on a connection of its own and returns the reply's payload. The user-interface thread
// waits on the compositor, so the whole exchange, however the reply is cut into chunks, ends at Deadline.
std::string Exchange(const std::string& SocketPath, std::uint32_t Type, const std::string& Payload,
                     const TDeadline& Deadline) {
    const rtl::TFileDescriptor Socket = ConnectUnixSocket(SocketPath, Deadline);
    char Header[HeaderSize];
    const auto Length = static_cast<std::uint32_t>(Payload.size());
    std::memcpy(Header, Magic, sizeof Magic);
    std::memcpy(Header + sizeof Magic, &Length, sizeof Length);
    std::memcpy(Header + sizeof Magic + sizeof Length, &Type, sizeof Type);
    SendAll(Socket.Get(), Header, sizeof Header, Deadline);
    SendAll(Socket.Get(), Payload.data(), Payload.size(), Deadline);

    ReceiveAll(Socket.Get(), Header, sizeof Header, Deadline);
    std::uint32_t ReplyLength = 0, ReplyType = 0;
    std::memcpy(&ReplyLength, Header + sizeof Magic, sizeof ReplyLength);
    std::memcpy(&ReplyType, Header + sizeof Magic + sizeof ReplyLength, sizeof ReplyType);
    if (std::memcmp(Header, Magic, sizeof Magic) != 0 || ReplyType != Type || ReplyLength > MaxPayload)
        throw TIpcError("malformed reply");
    std::string Reply(ReplyLength, '\0');
    ReceiveAll(Socket.Get(), Reply.data(), Reply.size(), Deadline);
    return Reply;
}

// Parses a reply that must be a JSON array; Array lives as long as the parser returned.
TGObjectPtr<JsonParser> ParseArray(const std::string& Reply, JsonArray*& Array) {
    TGObjectPtr<JsonParser> Parser(json_parser_new());
    GError* Raw = nullptr;
    if (!json_parser_load_from_data(Parser.get(), Reply.data(), static_cast<gssize>(Reply.size()), &Raw)) {
        const TGErrorPtr Error(Raw);
        throw TIpcError(std::string("malformed reply: ") + Error->message);
    }
    JsonNode* Root = json_parser_get_root(Parser.get());
    if (Root == nullptr || !JSON_NODE_HOLDS_ARRAY(Root))
        throw TIpcError("malformed reply");
    Array = json_node_get_array(Root);
    return Parser;
}

JsonObject* ObjectMember(JsonObject* Object, const char* Name) {
    JsonNode* Node = json_object_get_member(Object, Name);
    return Node != nullptr && JSON_NODE_HOLDS_OBJECT(Node) ? json_node_get_object(Node) : nullptr;
}

std::string StringMember(JsonObject* Object, const char* Name) {
    JsonNode* Node = json_object_get_member(Object, Name);
    return Node != nullptr && json_node_get_value_type(Node) == G_TYPE_STRING ? json_node_get_string(Node)
                                                                              : "";
}

std::optional<double> NumberMember(JsonObject* Object, const char* Name) {
    JsonNode* Node = json_object_get_member(Object, Name);
    if (Node == nullptr || !JSON_NODE_HOLDS_VALUE(Node))
        return std::nullopt;
    const GType Type = json_node_get_value_type(Node);
    if (Type == G_TYPE_DOUBLE)
        return json_node_get_double(Node);
    if (Type == G_TYPE_INT64)
        return static_cast<double>(json_node_get_int(Node));
    return std::nullopt;
}

class TSwayMouseSpeed final : public IMouseSpeed {
public:
    explicit TSwayMouseSpeed(std::string SocketPath) : FSocketPath(std::move(SocketPath)) {}

    std::optional<std::int32_t> GetSpeed() override {
        try {
            JsonArray* Inputs = nullptr;
            const auto Parser = ParseArray(Exchange(FSocketPath, GetInputs, "", TDeadline()), Inputs);
            // A mouse first; on a laptop sway often lists the touchpad before it.
            std::optional<std::int32_t> TouchpadSpeed;
            for (guint I = 0; I < json_array_get_length(Inputs); ++I) {
                JsonNode* Node = json_array_get_element(Inputs, I);
                if (!JSON_NODE_HOLDS_OBJECT(Node))
                    continue;
                JsonObject* Input = json_node_get_object(Node);
                JsonObject* Settings = ObjectMember(Input, "libinput");
                const std::string Kind = StringMember(Input, "type");
                const auto Accel = Settings != nullptr ? NumberMember(Settings, "accel_speed") : std::nullopt;
                if (!Accel)
                    continue;
                if (Kind == "pointer")
                    return AccelToSpeed(*Accel);
                if (Kind == "touchpad" && !TouchpadSpeed)
                    TouchpadSpeed = AccelToSpeed(*Accel);
            }
            return TouchpadSpeed;
        } catch (const TIpcError&) {
        }
        return std::nullopt;
    }

    void SetSpeed(std::int32_t Speed) override {
        try {
            JsonArray* Results = nullptr;
            // Mice and touchpads alike, as the Windows setting does; sway keeps both for devices to come.
            const std::string Accel = AccelText(SpeedToAccel(Speed));
            const auto Parser = ParseArray(Exchange(FSocketPath, RunCommand,
                                                    "input type:pointer pointer_accel " + Accel +
                                                        "; input type:touchpad pointer_accel " + Accel,
                                                    TDeadline()),
                                           Results);
            if (json_array_get_length(Results) == 0)
                throw TIpcError("no result");
            for (guint I = 0; I < json_array_get_length(Results); ++I) {
                JsonNode* Node = json_array_get_element(Results, I);
                JsonObject* Result = JSON_NODE_HOLDS_OBJECT(Node) ? json_node_get_object(Node) : nullptr;
                JsonNode* Success = Result ? json_object_get_member(Result, "success") : nullptr;
                if (Success == nullptr || json_node_get_value_type(Success) != G_TYPE_BOOLEAN)
                    throw TIpcError("malformed reply");
                if (!json_node_get_boolean(Success)) {
                    const std::string Error = StringMember(Result, "error");
                    throw TIpcError(Error.empty() ? "command failed" : Error);
                }
            }
        } catch (const TIpcError& Error) {
            RaiseSpeedRefused("sway IPC", Error.what());
        }
    }

private:
    std::string FSocketPath;
};

} // namespace

std::unique_ptr<IMouseSpeed> CreateSwayMouseSpeed(std::string SocketPath) {
    return std::make_unique<TSwayMouseSpeed>(std::move(SocketPath));
}

} // namespace os
