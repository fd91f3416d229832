#pragma once

#include "Geometry.h"
#include "InkStyle.h"
#include "Json.h"
#include "ToolKinds.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace zavo {

// One annotation object: every tool result is a mark drawn from its points, text and style.
// Points are implicitly shared, so copying a scene full of marks copies no coordinates.
struct Mark {
    static constexpr std::int64_t maximumNumber = 1'000'000;
    static constexpr qsizetype maximumPoints = 1'000'000;
    static constexpr qsizetype maximumTextBytes = 1'000'000;
    static constexpr double minimumTextContainerWidth = 1;
    static constexpr double maximumTextContainerWidth = 100'000;

    QUuid id;
    Tool tool = Tool::pen;
    // In scene coordinates.
    QList<Point> points;
    // Stored for every tool; only text marks draw it.
    QString text;
    InkStyle style;
    // The badge number of number marks and numbered arrows.
    std::int64_t number = 0;
    bool locked = false;
    bool visible = true;
    // Radians.
    double textRotation = 0;
    // Width to which text is wrapped; none means no wrapping.
    std::optional<double> textContainerWidth;

    // A new mark with a fresh random id.
    Mark(Tool tool, QList<Point> points, QString text, InkStyle style, std::int64_t number);

    bool operator==(const Mark&) const = default;

    // The length of `text` in UTF-8, the measure of the text budgets.
    qsizetype textByteCount() const;

    // "textContainerWidth" is written only when there is one.
    Json toJson() const;
    // Reads within the limits of one mark. A text mark whose style has no "outlineWidth" comes from the
    // older form, whose text outline was 3 % of the font size; it keeps that look.
    static Mark fromJson(const Json& value);

private:
    Mark(QUuid id, Tool tool, QString text, InkStyle style);
};

} // namespace zavo
