#pragma once

namespace zavo {

// A property field that can take its typed text on request. Letting the keyboard go only settles the
// text a turn of the event loop later, too late for a command that reads the scene right after.
class FinishableField {
public:
    virtual ~FinishableField() = default;
    // Takes the typed text now; false when the field refuses it (it has shown why and beeped) and
    // keeps the keyboard.
    virtual bool finishEditing() = 0;

protected:
    FinishableField() = default;
    FinishableField(const FinishableField&) = default;
    FinishableField& operator=(const FinishableField&) = default;
};

} // namespace zavo
