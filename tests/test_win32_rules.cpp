// The rules of the Windows dialog that need no window: UTF-8 and UTF-16, the file picker's
// result, the command line after the program name, the system menu's About command, the
// minimised icon's place, the files another program hands over, and the progress bar's
// messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/command_line.h"
#include "ui/win32/dialog_rules.h"
#include "ui/win32/utf16.h"

namespace kesh {
namespace {

using namespace std::string_literals;

std::wstring Units(std::initializer_list<unsigned> units) {
    std::wstring text;
    for (const unsigned unit : units)
        text.push_back(static_cast<wchar_t>(unit));
    return text;
}

TEST(Utf16, NamesOutsideTheAnsiCodePageGoBothWaysUnchanged) {
    for (const std::string& name : {"ship.opt"s,
                                    "\xc3\x89"
                                    "clair.opt"s,
                                    "\xce\xa9mega.opt"s, "\xe8\x88\xb9.opt"s,
                                    "sk\xc3\xad\xc3\xb0.opt"s, "\xf0\x9f\x9a\x80.opt"s, ""s}) {
        EXPECT_EQ(Narrow(Widen(name)), name) << name;
    }
    EXPECT_EQ(Widen("\xce\xa9"), Units({0x03A9}));
    EXPECT_EQ(Widen("\xe8\x88\xb9"), Units({0x8239}));
    // Beyond the basic plane: a surrogate pair.
    EXPECT_EQ(Widen("\xf0\x9f\x9a\x80"), Units({0xD83D, 0xDE80}));
    EXPECT_EQ(Narrow(Units({0xD83D, 0xDE80})), "\xf0\x9f\x9a\x80");
}

TEST(Utf16, BytesThatAreNotUtf8AndLoneSurrogatesBecomeTheReplacementCharacter) {
    const std::wstring replacement = Units({0xFFFD});
    EXPECT_EQ(Widen("a\xff"
                    "b"),
              L"a" + replacement + L"b");
    EXPECT_EQ(Widen("\xc3"), replacement);                                      // cut short
    EXPECT_EQ(Widen("\xc0\xaf"), replacement + replacement);                    // overlong '/'
    EXPECT_EQ(Widen("\xed\xa0\x80"), replacement + replacement + replacement);  // a surrogate
    EXPECT_EQ(Widen("\xf4\x90\x80\x80").substr(0, 1), replacement);             // beyond U+10FFFF
    EXPECT_EQ(Narrow(Units({'a', 0xD800, 'b'})),
              "a\xef\xbf\xbd"
              "b");
    EXPECT_EQ(Narrow(Units({0xDC00})), "\xef\xbf\xbd");
}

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
    EXPECT_FALSE(HasTextureSwitch(Narrow(ArgumentsOf(L"\"C:\\allow_textures\\kesh.exe\""))));
    EXPECT_TRUE(HasTextureSwitch(Narrow(ArgumentsOf(L"kesh.exe /allow_textures"))));
    EXPECT_FALSE(HasTextureSwitch(Narrow(ArgumentsOf(L"kesh.exe ALLOW_TEXTURES"))));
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
    ProgressMessages progress(
        [&](unsigned message, uintptr_t, intptr_t lParam) {
            messages.push_back(message);
            if (message == 0x0401) {
                EXPECT_EQ(lParam, 9 << 16);
            }
        },
        nullptr);
    RunSettings settings;
    const RunReport report =
        RunConversion(settings, {"/none/a.opt", "/none/b.opt", "/none/c.opt"}, progress);
    EXPECT_EQ(report.files.size(), 3u);
    ASSERT_EQ(messages.size(), 12u);
    EXPECT_EQ(messages[0], 0x0404u);
    EXPECT_EQ(messages[1], 0x0401u);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), 0x0405u), 9);
    EXPECT_EQ(messages.back(), 0x0402u);
}

}  // namespace
}  // namespace kesh
