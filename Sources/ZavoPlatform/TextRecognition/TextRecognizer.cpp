#include "TextRecognition/TextRecognizer.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace zavo::platform {

std::optional<Rect> TextCandidate::boundingBox(Utf16Range range) const {
    // Asked once per character and once per block: a search keeps a long line from costing its length
    // squared.
    auto character = std::partition_point(
        characterBoxes.begin(), characterBoxes.end(),
        [&range](const OCRGraphemeGeometry& entry) { return entry.utf16Range.end() <= range.location; });
    std::optional<Rect> united;
    for (; character != characterBoxes.end() && character->utf16Range.location < range.end(); ++character) {
        if (!character->normalizedBounds || !character->normalizedBounds->isFinite())
            continue;
        const Rect box = character->normalizedBounds->standardized();
        united = united ? united->united(box) : box;
    }
    return united;
}

std::optional<Rect> TextObservation::usableBoundingBox() const {
    if (!boundingBox.isFinite())
        return std::nullopt;
    return boundingBox.standardized();
}

void limitRecognitionThreads() {
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    if (limit && std::strcmp(limit, "1") == 0)
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    // Qt's own hashing library links the OpenMP runtime, so it is usually loaded, and has read its
    // limit, before `main` runs: the program then starts itself again, same process, with the limit set.
    if (!dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD))
        return;
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> arguments = commandLine.readAll().split('\0');
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    if (arguments.isEmpty())
        return;
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::fprintf(stderr, "zavo: could not restart with one recognition thread: %s\n", std::strerror(errno));
}

} // namespace zavo::platform
