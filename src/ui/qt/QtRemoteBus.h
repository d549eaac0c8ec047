#pragma once
// The program's own interface on the session bus, org.orvinproject.Tavelko: its names and the errors its
// calls answer with. Both ends use them: the running copy that serves the interface and a later start that
// calls it.

#include <QString>

namespace ui::qt {

inline const QString kRemoteService = QStringLiteral("org.orvinproject.Tavelko");
inline const QString kRemotePath = QStringLiteral("/org/orvinproject/Tavelko");
inline const QString kRemoteInterface = QStringLiteral("org.orvinproject.Tavelko");

// ApplyPreset with a slot other than 1 or 2.
inline const QString kErrorInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
// The running copy shows a message box and takes no request until it is dismissed.
inline const QString kErrorRefused = QStringLiteral("org.orvinproject.Tavelko.Error.Refused");
// The running copy is still starting: worth trying again.
inline const QString kErrorNotReady = QStringLiteral("org.orvinproject.Tavelko.Error.NotReady");
// ApplyPreset of a preset that the running copy does not know: Config.xml could not be read at its start,
// nor when the call came, or the preset's content there is no integer.
inline const QString kErrorPresetUnknown = QStringLiteral("org.orvinproject.Tavelko.Error.PresetUnknown");

} // namespace ui::qt
