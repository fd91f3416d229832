#pragma once

#include "Foundation/DefaultsValue.h"

#include <optional>
#include <vector>

namespace zavo {

class DefaultsStore;

// The user's saved common aspect ratios (width / height), oldest first, kept in "captureCommonRatios".
namespace CaptureRatioPreferences {

inline constexpr const char* key = "captureCommonRatios";
inline constexpr std::size_t limit = 8;
inline constexpr double minimumRatio = 0.01;
inline constexpr double maximumRatio = 100;

// Finite and within 0.01...100.
bool isValid(double ratio);
// Whether `candidate` repeats `kept` up to rounding: within 1e-6, relative once the larger is 1 or more.
bool nearDuplicate(double kept, double candidate);
// What the stored list means: numbers and "width:height" texts, valid and without near duplicates, the
// last eight. Anything else is skipped.
std::vector<double> normalized(const DefaultsValue::Array& stored);
std::vector<double> stored(const DefaultsStore& defaults);
// Saves the ratio as the newest entry (moving it there when already listed); false for an invalid ratio.
bool remember(double ratio, DefaultsStore& defaults);
// "%.3g:1", the ratio as menus show it.
QString title(double ratio);

} // namespace CaptureRatioPreferences

} // namespace zavo
