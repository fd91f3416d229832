#include "Capture/CaptureService.h"

namespace zavo {

CaptureService::CaptureService(QObject* parent) : QObject(parent) {}

} // namespace zavo
