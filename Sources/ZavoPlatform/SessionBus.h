#pragma once

namespace zavo::platform {

// Starts connecting to the session bus on a worker thread. The toolkit's accessibility bridge connects
// on the first accessibility notice a widget sends, and waits for the bus while it does (without a bus,
// for a failed attempt to start one); begun at start-up, that wait overlaps the building of the first
// window instead of delaying it. Later users of the bus get the same connection.
void connectSessionBusInBackground();

} // namespace zavo::platform
