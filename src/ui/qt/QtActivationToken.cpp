#include "ui/qt/QtActivationToken.h"

#include <QtGlobal>

#include <algorithm>

namespace ui::qt {

namespace {

constexpr qsizetype kLongestToken = 256;

} // namespace

bool IsActivationToken(const QString& Token) {
    return !Token.isEmpty() && Token.size() <= kLongestToken &&
           std::all_of(Token.begin(), Token.end(),
                       [](QChar C) { return C.unicode() >= 0x20 && C.unicode() <= 0x7E; });
}

bool PassActivationToken(const QString& Token, const std::function<bool()>& EnvironmentInUse) {
    if (!IsActivationToken(Token) || (EnvironmentInUse && EnvironmentInUse())) {
        return false;
    }
    return qputenv("XDG_ACTIVATION_TOKEN", Token.toLatin1());
}

} // namespace ui::qt
