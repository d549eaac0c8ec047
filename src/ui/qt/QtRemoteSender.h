#pragma once
// A later start's side of org.orvinproject.Tavelko: it calls the running copy.

#include "ui/Types.h"

#include <QString>

#include <chrono>

namespace ui::qt {

// Calls the method of Request on the running copy over the session bus and waits for its answer until
// Deadline, trying again while the name has no owner yet or the copy answers that it is still starting.
// ActivationToken goes with Show.
TDeliveryResult SendOverSessionBus(const TRemoteRequest& Request, const QString& ActivationToken,
                                   std::chrono::steady_clock::time_point Deadline);

} // namespace ui::qt
