#pragma once

#include "Document/Scene.h"
#include "Foundation/Geometry.h"

#include <QByteArray>
#include <QUuid>
#include <memory>
#include <optional>
#include <string>

namespace zavo {

struct ActionHistoryArchive;
class DesktopHistoryArchive;

// What a project package holds: the writer's input and the reader's output. The histories can be
// hundreds of megabytes, so a snapshot shares them instead of copying; null means absent.
struct ProjectSnapshot {
    Scene scene;
    // The base image as PNG data, kept byte for byte.
    std::optional<QByteArray> base;
    Size size;
    QUuid revision;
    std::shared_ptr<const ActionHistoryArchive> history;
    std::shared_ptr<const DesktopHistoryArchive> desktopHistory;
    // The content fingerprint of the package it was read from; the writer ignores it.
    std::optional<std::string> sourceFingerprint;
};

} // namespace zavo
