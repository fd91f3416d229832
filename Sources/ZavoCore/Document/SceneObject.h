#pragma once

#include "Document/Mark.h"
#include "Document/Sticker.h"

#include <variant>

namespace zavo {

// Either kind of scene object, for code that walks a scene in layer order.
// The bounds of an object come with the geometry of marks.
class SceneObject {
public:
    SceneObject(Mark mark) : value_(std::move(mark)) {}
    SceneObject(Sticker sticker) : value_(std::move(sticker)) {}

    bool isMark() const { return std::holds_alternative<Mark>(value_); }
    bool isSticker() const { return std::holds_alternative<Sticker>(value_); }
    // nullptr when the object is of the other kind.
    const Mark* mark() const { return std::get_if<Mark>(&value_); }
    const Sticker* sticker() const { return std::get_if<Sticker>(&value_); }

    const QUuid& id() const {
        return std::visit([](const auto& object) -> const QUuid& { return object.id; }, value_);
    }
    bool visible() const {
        return std::visit([](const auto& object) { return object.visible; }, value_);
    }

    // A mark's bounds; a sticker's frame as stored.
    Rect bounds() const {
        if (const Mark* m = mark())
            return m->bounds();
        return sticker()->frame;
    }

    bool operator==(const SceneObject&) const = default;

private:
    std::variant<Mark, Sticker> value_;
};

} // namespace zavo
