#include "ui/qt/QtImageResource.h"

#include "ui/qt/QtText.h"

namespace ui::qt {

// Sizes are given so that nothing is decoded before an image is drawn; that keeps the image readers out of
// the start-up.
QIcon ImageResource(const rtl::String& Name) {
    QIcon Icon;
    if (Name == u"MAINICON") {
        for (int Size : {16, 32, 48, 256}) {
            Icon.addFile(QStringLiteral(":/icons/tavelko-%1.png").arg(Size), QSize(Size, Size));
        }
    } else if (Name == u"WINDOWICON") {
        Icon.addFile(QStringLiteral(":/icons/tavelko-48.png"), QSize(48, 48));
    } else {
        Icon.addFile(QStringLiteral(":/icons/%1.png").arg(ToQString(Name)), QSize(32, 32));
    }
    return Icon;
}

} // namespace ui::qt
