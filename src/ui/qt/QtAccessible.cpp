#include "ui/qt/QtAccessible.h"

#include "ui/qt/QtFormPeer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace ui::qt {

namespace {

QAccessibleInterface* FormWindowInterface(const QString&, QObject* Object) {
    // Qt names the window by its title already; only the role needs saying.
    if (auto* Window = dynamic_cast<TQtWindow*>(Object)) {
        return new QAccessibleWidget(Window, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleFactory() {
    QAccessible::installFactory(FormWindowInterface);
}

} // namespace ui::qt
