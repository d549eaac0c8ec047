#pragma once
// A later start's side of org.orvinproject.Tavelko: it calls the running copy.

#include "ui/DeliveryWait.h"
#include "ui/Types.h"

#include <QString>

namespace ui::qt {

// Calls the method of Request on the running copy over the session bus and waits for its answer as long as
// Wait allows, trying again while the name has no owner yet or the copy answers that it is still starting.
// ActivationToken goes with Show. The reason of a failure is one of our own texts, chosen by the error's
// name: neither the peer's text nor QtDBus's, which are English, reaches the user.
TDeliveryResult SendOverSessionBus(const TRemoteRequest& Request, const QString& ActivationToken,
                                   TDeliveryWait& Wait);

} // namespace ui::qt
