/*
 * Checks that a fresh temporary program folder already holds both language files.
 */
#include "support/ProgramFolder.h"
#include <gtest/gtest.h>

TEST(ProgramFolder, CopiesLanguageFiles)
{
    torvex::test::TempProgramFolder folder;
    EXPECT_TRUE(folder.exists("INGLESE.LNG"));
    EXPECT_TRUE(folder.exists("ITALIANO.LNG"));
}
