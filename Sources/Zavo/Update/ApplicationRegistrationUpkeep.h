#pragma once

#include "Update/ApplicationRegistration.h"

#include <QString>
#include <optional>

namespace zavo::ApplicationRegistrationUpkeep {

// Called once when launching has finished: when this copy is an installed one (not reached through a link,
// without a store receipt, with readable versions) and the desktop's database tools are installed, tidies
// the desktop registrations on a background thread 2 seconds later. Silent whatever happens.
void schedule();

// What is known of the copy in the bundle folder at `path`; nothing when it is not a readable bundle.
std::optional<registration::Application> readApplication(const QString& path);

// The reader's result if it arrives within `timeoutSeconds`; the reader may go on alone past that.
std::optional<registration::Snapshot>
boundedSnapshot(double timeoutSeconds, std::function<std::optional<registration::Snapshot>()> read);

// The uptime clock the upkeep's budget is measured with.
double uptimeSeconds();

} // namespace zavo::ApplicationRegistrationUpkeep
