#include "os/MouseSpeed.h"

#include <windows.h>

#include <cstdint>

namespace os {

namespace {

class TWin32MouseSpeed final : public IMouseSpeed {
public:
    std::optional<std::int32_t> GetSpeed() override {
        int Speed = 0;
        if (!::SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &Speed, 0))
            return std::nullopt;
        // Wine answers 0 after a set; a value off the scale is no speed we could select.
        if (Speed < 1 || Speed > 20)
            return std::nullopt;
        return Speed;
    }

    void SetSpeed(std::int32_t Speed) override {
        // The speed travels in the pointer argument itself, not behind it. The change is announced to the
        // running programs but not written to the user profile.
        ::SystemParametersInfoW(SPI_SETMOUSESPEED, 0, reinterpret_cast<PVOID>(static_cast<INT_PTR>(Speed)),
                                SPIF_SENDCHANGE);
    }
};

} // namespace

std::unique_ptr<IMouseSpeed> CreateSystemMouseSpeed() {
    return std::make_unique<TWin32MouseSpeed>();
}

} // namespace os
