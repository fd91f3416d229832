/*
 * Builds core errors with their message ready made. The named factories go through one private
 * constructor, which has describe turn kind, number and text into a sentence for the base class
 * and keeps the three for later comparison. Kinds without a payload carry 0 and an empty string,
 * so two errors of such a kind are equal.
 */
#include "Foundation/CoreError.h"

namespace zavo {

// The base class is initialised before the members, so describe reads `text` while it is still
// whole; only then is it moved into text_.
CoreError::CoreError(Kind kind, std::int64_t number, std::string text)
    : ZavoError(describe(kind, number, text)), kind_(kind), number_(number), text_(std::move(text)) {}

std::string CoreError::describe(Kind kind, std::int64_t number, const std::string& text) {
    switch (kind) {
    case Kind::unsupportedFrames:
        return "This file contains " + std::to_string(number) +
               " frames or pages. Export a single image first.";
    case Kind::invalidProject:
        return "The project is damaged or unsupported: " + text;
    case Kind::futureVersion:
        return "This project uses format " + std::to_string(number) +
               ". Open it with a newer version of Zavo.";
    case Kind::conflict: {
        std::string name = text;
        // Trailing slashes go first, or the part after the last slash would be empty: "/a/Work/"
        // becomes "/a/Work" and then "Work". One character is always left, so "/" stays "/".
        while (name.size() > 1 && name.back() == '/')
            name.pop_back();
        const auto slash = name.rfind('/');
        if (slash != std::string::npos && name.size() > 1)
            name = name.substr(slash + 1);
        return "The original project changed externally. Your work was saved as " + name + ".";
    }
    case Kind::invalidImage:
        return "This image could not be decoded.";
    case Kind::tooLarge:
        return "This image exceeds the safety limit (32,768 pixels per side, 100 million pixels, or 512 MB "
               "decoded).";
    case Kind::encoding:
        return "The image could not be encoded. No output was committed.";
    case Kind::destinationChanged:
        return "The project destination folder changed. Choose the destination again.";
    case Kind::protectedBackup:
        return "An existing project backup could not be safely replaced. Move it aside and try again.";
    case Kind::unsupportedProjectVolume:
        return "This volume cannot safely replace a project package. Choose another destination.";
    }
    // Reached only by a value that is none of the enumerators. As the switch has no default label,
    // compilers can warn when a new kind has no message.
    return {};
}

CoreError CoreError::unsupportedFrames(std::int64_t count) {
    return {Kind::unsupportedFrames, count, {}};
}
CoreError CoreError::invalidProject(std::string reason) {
    return {Kind::invalidProject, 0, std::move(reason)};
}
CoreError CoreError::futureVersion(std::int64_t format) {
    return {Kind::futureVersion, format, {}};
}
CoreError CoreError::conflict(std::string location) {
    return {Kind::conflict, 0, std::move(location)};
}
CoreError CoreError::invalidImage() {
    return {Kind::invalidImage, 0, {}};
}
CoreError CoreError::tooLarge() {
    return {Kind::tooLarge, 0, {}};
}
CoreError CoreError::encoding() {
    return {Kind::encoding, 0, {}};
}
CoreError CoreError::destinationChanged() {
    return {Kind::destinationChanged, 0, {}};
}
CoreError CoreError::protectedBackup() {
    return {Kind::protectedBackup, 0, {}};
}
CoreError CoreError::unsupportedProjectVolume() {
    return {Kind::unsupportedProjectVolume, 0, {}};
}

} // namespace zavo
