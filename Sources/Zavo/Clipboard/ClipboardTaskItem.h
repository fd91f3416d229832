#pragma once

#include <QByteArray>
#include <QString>

namespace zavo {

// One clipboard record handed to an editing task: its text, or its PNG image bytes.
struct ClipboardTaskItem {
    enum class Kind { text, image };
    Kind kind = Kind::text;
    QString text;
    QByteArray image;

    static ClipboardTaskItem makeText(QString text) { return {Kind::text, std::move(text), {}}; }
    static ClipboardTaskItem makeImage(QByteArray png) { return {Kind::image, {}, std::move(png)}; }
};

} // namespace zavo
