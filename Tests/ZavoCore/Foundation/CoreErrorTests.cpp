/*
 * Compares the whole text that errorDescription gives for errors made by CoreError's factories, in
 * one table, so a changed wording in a factory has to be changed here as well.
 */
#include "Foundation/CoreError.h"

#include <gtest/gtest.h>

using namespace zavo;

TEST(CoreError, ComposedMessages) {
    // The two conflict rows pass a full path and expect just its last component: "/tmp/a/X
    // Conflict 1.zavo" shows as "X Conflict 1.zavo", and "/tmp/a/" shows as "a", so a trailing
    // slash must not leave the name empty. An empty reason for invalidProject still keeps the
    // prefix with its colon and space.
    struct Case {
        CoreError error;
        const char* message;
    } cases[] = {
        {CoreError::unsupportedFrames(1000),
         "This file contains 1000 frames or pages. Export a single image first."},
        {CoreError::invalidProject(""), "The project is damaged or unsupported: "},
        {CoreError::invalidProject("unknown history version"),
         "The project is damaged or unsupported: unknown history version"},
        {CoreError::futureVersion(8), "This project uses format 8. Open it with a newer version of Zavo."},
        {CoreError::conflict("/tmp/a/X Conflict 1.zavo"),
         "The original project changed externally. Your work was saved as X Conflict 1.zavo."},
        {CoreError::tooLarge(), "This image exceeds the safety limit (32,768 pixels per side, 100 million "
                                "pixels, or 512 MB decoded)."},
        {CoreError::conflict("/tmp/a/"),
         "The original project changed externally. Your work was saved as a."},
        {CoreError::invalidImage(), "This image could not be decoded."},
        {CoreError::encoding(), "The image could not be encoded. No output was committed."},
        {CoreError::destinationChanged(),
         "The project destination folder changed. Choose the destination again."},
        {CoreError::protectedBackup(),
         "An existing project backup could not be safely replaced. Move it aside and try again."},
        {CoreError::unsupportedProjectVolume(),
         "This volume cannot safely replace a project package. Choose another destination."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.message);
}
