#pragma once
// The launcher's activation token on its way to Qt's Wayland client, which lets a window come to the front
// with it (xdg-activation).

#include <QString>

#include <functional>

namespace ui::qt {

// Whether Token has the form the launchers' protocols give a token: printable ASCII, 1 to 256 characters.
bool IsActivationToken(const QString& Token);

// Puts Token into XDG_ACTIVATION_TOKEN, where Qt's Wayland client takes it when a window next asks to be
// activated: Qt 6.4 has no call that takes it directly. Only a token of that form goes in, and only while
// EnvironmentInUse says that no other thread of the program may be reading the environment: the C
// library does not make setenv safe against a getenv on another thread. Otherwise the window comes up
// without it. Returns whether the token was set.
bool PassActivationToken(const QString& Token, const std::function<bool()>& EnvironmentInUse);

} // namespace ui::qt
