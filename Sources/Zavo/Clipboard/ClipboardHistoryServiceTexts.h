#pragma once

// What the clipboard history service records as the source of its own records, and the failures more than
// one of its files reports.
namespace zavo::clipboardServiceTexts {

inline constexpr const char* productName = "Zavo";
inline constexpr const char* pausedMessage = "Clipboard saving is paused.";
inline constexpr const char* busyMessage = "Clipboard history is updating. Please try again.";

} // namespace zavo::clipboardServiceTexts
