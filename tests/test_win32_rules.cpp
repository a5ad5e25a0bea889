// The rules of the Windows dialog that need no window: the file picker's result, the
// command line after the program name, the system menu's About command, the minimised
// icon's place, the files another program hands over, and the progress bar's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "ui/win32/dialog_rules.h"

namespace kesh {
namespace {

TEST(PickedPaths, OneFileIsItsFullPathAndSeveralAreTheFolderAndEachNameInOrder) {
    EXPECT_EQ(PickedPaths(std::wstring(L"C:\\ships\\shuttle.opt\0\0", 23)),
              (std::vector<std::wstring>{L"C:\\ships\\shuttle.opt"}));
    EXPECT_EQ(PickedPaths(std::wstring(L"C:\\ships\0shuttle.opt\0probe.opt\0\0", 32)),
              (std::vector<std::wstring>{L"C:\\ships\\shuttle.opt", L"C:\\ships\\probe.opt"}));
    // A drive's root already ends in a separator.
    EXPECT_EQ(PickedPaths(std::wstring(L"D:\\\0a.opt\0b.opt\0\0", 17)),
              (std::vector<std::wstring>{L"D:\\a.opt", L"D:\\b.opt"}));
    // A cancelled picker leaves the buffer empty; what follows the double NUL is not read.
    EXPECT_TRUE(PickedPaths(std::wstring(260, L'\0')).empty());
    EXPECT_EQ(PickedPaths(std::wstring(L"C:\\s\0a.opt\0\0stale.opt\0", 23)),
              (std::vector<std::wstring>{L"C:\\s\\a.opt"}));
}

TEST(WindowsCommandLine, TheSwitchCountsOnlyAfterTheProgramName) {
    EXPECT_EQ(ArgumentsOf(L"kesh.exe allow_textures"), L" allow_textures");
    EXPECT_EQ(ArgumentsOf(L"kesh.exe"), L"");
    EXPECT_EQ(ArgumentsOf(L""), L"");
    EXPECT_EQ(ArgumentsOf(L"\"C:\\allow_textures\\kesh.exe\" x"), L" x");
    EXPECT_EQ(ArgumentsOf(L"\"C:\\allow_textures\\kesh.exe\"allow_textures"), L"allow_textures");
    EXPECT_EQ(ArgumentsOf(L"C:\\allow_textures\\kesh.exe\t-allow_textures"), L"\t-allow_textures");
}

TEST(SystemMenu, TheAboutCommandIgnoresTheLowFourBits) {
    EXPECT_TRUE(IsAboutCommand(16));
    EXPECT_TRUE(IsAboutCommand(17));
    EXPECT_TRUE(IsAboutCommand(31));
    EXPECT_FALSE(IsAboutCommand(15));
    EXPECT_FALSE(IsAboutCommand(32));
    EXPECT_FALSE(IsAboutCommand(0xF060));  // SC_CLOSE
    EXPECT_FALSE(IsAboutCommand(0xF010));  // SC_MOVE
}

TEST(MinimisedIcon, IsCentredWithDivisionsThatTruncateTowardZero) {
    EXPECT_EQ(IconOrigin(36, 36, 32, 32).x, 2);  // (36 - 32 + 1) / 2 = 2
    EXPECT_EQ(IconOrigin(37, 38, 32, 32).x, 3);
    EXPECT_EQ(IconOrigin(37, 38, 32, 32).y, 3);
    // Smaller than the icon: -30 / 2 and -29 / 2 truncate toward zero, not downward.
    EXPECT_EQ(IconOrigin(1, 2, 32, 32).x, -15);
    EXPECT_EQ(IconOrigin(1, 2, 32, 32).y, -14);
    EXPECT_EQ(IconOrigin(0, 0, 0, 0).x, 0);
}

TEST(CopyData, PathsHandedOverComeBackInOrderAndAnEmptyOneEndsTheList) {
    const std::vector<std::wstring> paths = {L"C:\\s\\a.opt", L"C:\\s\\\x8239.opt", L"b.opt"};
    EXPECT_EQ(SplitPaths(JoinPaths(paths)), paths);
    EXPECT_TRUE(SplitPaths(JoinPaths({})).empty());
    EXPECT_EQ(SplitPaths(std::wstring(L"a.opt\0\0b.opt\0", 14)),
              (std::vector<std::wstring>{L"a.opt"}));
    // Data cut short without its last NUL still gives the last path.
    EXPECT_EQ(SplitPaths(L"a.opt"), (std::vector<std::wstring>{L"a.opt"}));
}

TEST(ProgressMessages, ARunSendsTheStandardControlsMessagesAndRepaintsAfterEveryStep) {
    std::vector<std::tuple<unsigned, uintptr_t, intptr_t>> sent;
    int repaints = 0;
    ProgressMessages progress([&](unsigned message, uintptr_t wParam,
                                  intptr_t lParam) { sent.emplace_back(message, wParam, lParam); },
                              [&] { ++repaints; });
    progress.SetStep(1);
    progress.SetRange(0, 9);
    progress.Step();
    progress.SetRange(2, 65535);
    progress.SetPosition(0);
    EXPECT_EQ(sent, (std::vector<std::tuple<unsigned, uintptr_t, intptr_t>>{
                        {0x0404, 1, 0},           // PBM_SETSTEP
                        {0x0401, 0, 9 << 16},     // PBM_SETRANGE, 0 .. 9
                        {0x0405, 0, 0},           // PBM_STEPIT
                        {0x0401, 0, 0xFFFF0002},  // PBM_SETRANGE, 2 .. 65535
                        {0x0402, 0, 0}}));        // PBM_SETPOS
    EXPECT_EQ(repaints, 2);
}

TEST(ProgressMessages, TheRunOfThreeFilesStepsNineTimesAndEndsAtZero) {
    std::vector<unsigned> messages;
    ProgressMessages bar(
        [&](unsigned message, uintptr_t, intptr_t lParam) {
            messages.push_back(message);
            if (message == 0x0401) {
                EXPECT_EQ(lParam, 9 << 16);
            }
        },
        nullptr);
    ProgressBarEvents events(bar);
    RunSettings settings;
    const RunReport report =
        RunConversion(settings, {"/none/a.opt", "/none/b.opt", "/none/c.opt"}, events);
    EXPECT_EQ(report.files.size(), 3u);
    ASSERT_EQ(messages.size(), 12u);
    EXPECT_EQ(messages[0], 0x0404u);
    EXPECT_EQ(messages[1], 0x0401u);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), 0x0405u), 9);
    EXPECT_EQ(messages.back(), 0x0402u);
}

}  // namespace
}  // namespace kesh
