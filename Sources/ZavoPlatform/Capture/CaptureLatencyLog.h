#pragma once

#include <QLoggingCategory>

namespace zavo {

// Where the time of a capture goes, from the request to the overlay's first picture on screen. Off
// unless asked for ("zavo.capture-latency.debug=true" in QT_LOGGING_RULES); the latency scripts under
// bench/e2e read it to split their figures.
Q_DECLARE_LOGGING_CATEGORY(captureLatencyLog)

namespace captureLatency {

// Starts the clock of a new capture request (a shortcut press or a command).
void start(const char* what);
// Logs `step` with the milliseconds since the last start; nothing when the category is off.
void mark(const char* step);

} // namespace captureLatency

} // namespace zavo
