// The conversion core's own pieces: text conversions of the settings and the all-or-nothing
// output file.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frontend/opt_files.h"
#include "model/number_text.h"
#include "model/output_file.h"
#include "model/platform.h"
#include "model/read_file.h"
#include "run/settings.h"
#include "test_support/scratch_dir.h"
#include "test_support/system.h"

namespace kesh {
namespace {

using test::ScratchDir;

TEST(TextToInt, ReadsLikeAtoi) {
    EXPECT_EQ(TextToInt("1"), 1);
    EXPECT_EQ(TextToInt("  -42xyz"), -42);
    EXPECT_EQ(TextToInt("+7"), 7);
    EXPECT_EQ(TextToInt("\t\n 3"), 3);
    EXPECT_EQ(TextToInt("abc"), 0);
    EXPECT_EQ(TextToInt(""), 0);
    EXPECT_EQ(TextToInt("3.9"), 3);
    EXPECT_EQ(TextToInt("0x10"), 0);
}

TEST(TextToDouble, ReadsLikeAtofInTheCLocale) {
    EXPECT_EQ(TextToDouble("0.00243902"), 0.00243902);
    EXPECT_EQ(TextToDouble("  1.5e2junk"), 150.0);
    EXPECT_EQ(TextToDouble("abc"), 0.0);
    EXPECT_EQ(TextToDouble(""), 0.0);
    EXPECT_EQ(TextToDouble("0x1p3"), 8.0);
    EXPECT_EQ(TextToDouble("1,5"), 1.0);  // the comma is never a decimal point
    EXPECT_TRUE(std::isinf(TextToDouble("inf")));
}

// Texts that probe every branch of the grammar, joined at random from pieces, read by
// TextToInt and TextToDouble. On Linux they are compared with glibc's strtod and strtoll in
// the C locale: the same value and the same number of characters read. Windows' C library
// reads some of them otherwise (mingw-w64's strtod takes "-x" as a sign read), so there the
// results are compared with glibc's through a digest of them all, taken on Linux, which the
// Linux run checks too.
TEST(TextToNumber, ReadsManyTextsAsGlibcDoesInTheCLocale) {
    std::setlocale(LC_ALL, "C");
    const char* const pieces[] = {" ",
                                  "\t",
                                  "\n",
                                  "+",
                                  "-",
                                  "0",
                                  "1",
                                  "7",
                                  "9",
                                  ".",
                                  "e",
                                  "E",
                                  "p",
                                  "P",
                                  "x",
                                  "X",
                                  "a",
                                  "f",
                                  "F",
                                  "inf",
                                  "INFINITY",
                                  "nan",
                                  "NaN(",
                                  "_1)",
                                  ")",
                                  "99999999999999999999",
                                  "e400",
                                  "e-400",
                                  "0x1.fffffffffffffp1023",
                                  "4e-320",
                                  ",",
                                  "5",
                                  "00"};
    std::mt19937 random(20261213);
    std::vector<std::string> texts = {"",
                                      "2147483648",
                                      "-2147483649",
                                      "9223372036854775807",
                                      "9223372036854775808",
                                      "-9223372036854775809",
                                      "18446744073709551617",
                                      "0x",
                                      "0x.",
                                      "1e",
                                      "1e+",
                                      "-.5",
                                      "0x1p-1075",
                                      "0x1p-1074",
                                      "1e-324",
                                      "2.5e-324",
                                      "1e309"};
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        for (size_t n = random() % 6; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }
    int mismatches = 0;
    uint64_t digest = 14695981039346656037u;  // FNV-1a over each value's bits and length read
    auto add = [&digest](uint64_t word) {
        for (int i = 0; i < 8; ++i, word >>= 8)
            digest = (digest ^ (word & 0xff)) * 1099511628211u;
    };
    for (const std::string& text : texts) {
        size_t usedDouble = 0, used = 0;
        const double value = TextToDouble(text, &usedDouble);
        const double canonical = std::isnan(value) ? std::copysign(NAN, value) : value;
        uint64_t bits = 0;
        std::memcpy(&bits, &canonical, sizeof bits);
        add(bits);
        add(usedDouble);
        const int32_t integer = TextToInt(text, &used);
        add(static_cast<uint32_t>(integer));
        add(used);
#ifndef _WIN32
        char* end = nullptr;
        const double expected = std::strtod(text.c_str(), &end);
        const bool same = std::isnan(expected)
                              ? std::isnan(value) && std::signbit(value) == std::signbit(expected)
                              : std::memcmp(&value, &expected, sizeof value) == 0;
        if (!same || usedDouble != static_cast<size_t>(end - text.c_str())) {
            if (++mismatches < 10) ADD_FAILURE() << "TextToDouble(\"" << text << "\")";
        }
        const auto expectedInt = static_cast<int32_t>(std::strtoll(text.c_str(), &end, 10));
        if (integer != expectedInt || used != static_cast<size_t>(end - text.c_str())) {
            if (++mismatches < 10) ADD_FAILURE() << "TextToInt(\"" << text << "\")";
        }
#endif
    }
    EXPECT_EQ(digest, 3280563806435656145u);
    EXPECT_EQ(mismatches, 0);
}

TEST(TextToNumber, SaysHowManyCharactersItRead) {
    size_t used = 99;
    EXPECT_EQ(TextToInt("  12ab", &used), 12);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(TextToInt(" - 1", &used), 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(TextToDouble("0x1p4z", &used), 16.0);
    EXPECT_EQ(used, 5u);
    EXPECT_EQ(TextToDouble("0x", &used), 0.0);
    EXPECT_EQ(used, 1u);  // the "0"
    EXPECT_TRUE(std::isnan(TextToDouble("-nan(abc)x", &used)));
    EXPECT_EQ(used, 9u);
    EXPECT_EQ(TextToDouble("1e500", &used), HUGE_VAL);
    EXPECT_EQ(TextToDouble("-1e-500", &used), 0.0);
    EXPECT_TRUE(std::signbit(TextToDouble("-1e-500")));
}

TEST(TextToNumber, AWholeNumberTextIsOneNumberWithBlanksAroundItAndNothingElse) {
    for (const char* text : {"2.5", " -1 ", "+2", ".5", "1e-3", "0x1p-4", "\t7\n", "inf"})
        EXPECT_TRUE(IsWholeNumberText(text, false)) << text;
    for (const char* text : {"", " ", "abc", "1,5", "2x", "1 2", "- 1", "0x"})
        EXPECT_FALSE(IsWholeNumberText(text, false)) << text;
    for (const char* text : {"3", " -1", "+0 "})
        EXPECT_TRUE(IsWholeNumberText(text, true)) << text;
    for (const char* text : {"x", "2.5", "1e3", "3 4"})
        EXPECT_FALSE(IsWholeNumberText(text, true)) << text;
}

TEST(ScaleFromText, HoldsTheValueAsAFloat) {
    EXPECT_EQ(ScaleFromText("0.00243902"), 0.00243902f);
    EXPECT_EQ(ScaleFromText("x"), 0.0f);
}

TEST(OptFiles, TakesEveryOptFileBelowAFolderInAnyCaseSorted) {
    EXPECT_TRUE(HasOptSuffix("ships/tie.OPT"));
    EXPECT_TRUE(HasOptSuffix("C:\\ships\\x.Opt"));
    EXPECT_FALSE(HasOptSuffix("ships/.opt"));  // a hidden file with no name before it
    EXPECT_FALSE(HasOptSuffix("ships.opt/tie"));
    EXPECT_FALSE(HasOptSuffix("tie.opt.bak"));

    ScratchDir dir;
    ASSERT_EQ(test::MakeDir(dir / "b"), 0);
    ASSERT_EQ(test::MakeDir(dir / "b/inner.opt"), 0);  // a folder, not a model
#ifndef _WIN32
    // A link back up the tree is not followed round and round. (Windows: making a symbolic
    // link needs a privilege that a user lacks.)
    ASSERT_EQ(symlink(dir.path().c_str(), (dir / "b/loop").c_str()), 0);
#endif
    for (const char* name : {"b/z.OPT", "b/a.opt", "c.opt", "notes.txt", "b/inner.opt/d.opt"})
        test::WriteFileText(dir / name, "x");
    std::error_code error;
    // Windows writes the found names with its own separator.
    auto slashes = [](std::vector<std::string> paths) {
        for (std::string& path : paths)
            std::replace(path.begin(), path.end(), '\\', '/');
        return paths;
    };
    EXPECT_EQ(
        slashes(OptFilesBelow(dir.path(), error)),
        slashes({dir / "b/a.opt", dir / "b/inner.opt/d.opt", dir / "b/z.OPT", dir / "c.opt"}));
    EXPECT_FALSE(error);
    EXPECT_TRUE(OptFilesBelow(dir / "missing", error).empty());
    EXPECT_TRUE(error);
}

TEST(OutputFile, CommitReplacesTheTargetWhole) {
    ScratchDir dir;
    const std::string target = dir / "out.3do";
    test::WriteFileText(target, "old");
    OutputFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Write("new ", 4));
    EXPECT_EQ(test::ReadFileText(target), "old");  // untouched until the commit
    ASSERT_TRUE(file.Write("text", 4));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test::ReadFileText(target), "new text");
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"out.3do"});
}

// A large file that replaces another is handed to the disk in steps while it is written
// (a new one is not); every byte still arrives in order, and a second file through the
// same object starts its count afresh.
TEST(OutputFile, ALargeFileArrivesWholeWhateverTheWriteSizes) {
    ScratchDir dir;
    OutputFile file;
    for (const char* name : {"large.3do", "again.3do", "new.3do"}) {
        const std::string target = dir / name;
        const bool replaces = std::string(name) != "new.3do";
        if (replaces) test::WriteFileText(target, "old");
        ASSERT_TRUE(file.Open(target));
        std::string expected;
        size_t size = 1;
        while (expected.size() < (size_t{20} << 20)) {
            std::string chunk(size, static_cast<char>('a' + expected.size() % 26));
            chunk.back() = '\n';
            ASSERT_TRUE(file.Write(chunk.data(), chunk.size()));
            expected += chunk;
            size = size * 3 % 3000001 + 1;
        }
        if (replaces) {
            EXPECT_EQ(test::ReadFileText(target), "old");
        }
        ASSERT_TRUE(file.Commit());
        EXPECT_TRUE(test::ReadFileText(target) == expected) << name;
    }
}

TEST(OutputFile, DiscardedFileLeavesNothingAndKeepsTheOldFile) {
    ScratchDir dir;
    const std::string target = dir / "out.3do";
    test::WriteFileText(target, "old");
    {
        OutputFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.Write("partial", 7));
    }
    EXPECT_EQ(test::ReadFileText(target), "old");
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"out.3do"});
}

TEST(OutputFile, RefusesADirectoryAndAMissingFolder) {
    ScratchDir dir;
    OutputFile file;
    StageResult r = file.Open(dir.path());
    EXPECT_EQ(r.failure, Failure::CannotCreate);
    EXPECT_EQ(r.systemError, test::kIsDirectory);
    r = file.Open(dir / "missing/out.3do");
    EXPECT_EQ(r.failure, Failure::CannotCreate);
    EXPECT_EQ(r.systemError, test::kNoSuchFolder);
}

TEST(OutputFile, NeverReplacesAReadOnlyFile) {
    ScratchDir dir;
    const std::string target = dir / "out.3do";
    test::WriteFileText(target, "old");
    ASSERT_EQ(test::SetReadOnly(target, true), 0);
    OutputFile file;
    const StageResult r = file.Open(target);
    EXPECT_EQ(r.failure, Failure::CannotCreate);
    EXPECT_EQ(r.systemError, test::kReadOnly);
    EXPECT_EQ(test::ReadFileText(target), "old");
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"out.3do"});
    test::SetReadOnly(target, false);
}

TEST(OutputFile, KeepsThePermissionsOfAReplacedFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions; Windows keeps a replaced file's attributes instead "
                    "(KeepsTheAttributesOfAReplacedFile)";
#else
    ScratchDir dir;
    const std::string target = dir / "out.3do";
    test::WriteFileText(target, "old");
    chmod(target.c_str(), 0640);
    OutputFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
}

// Open handles of this process on files that have been deleted or replaced.
TEST(OutputFile, TheTemporaryIsHiddenBesideItsTargetAndNoLongerThanItsName) {
    EXPECT_EQ(TemporaryNameFor("ships/shuttle.3do", "abc123"), "ships/.shutabc123");
    EXPECT_EQ(TemporaryNameFor("C:\\ships\\shut_00000.mat", "abc123"), "C:\\ships\\.shut_00abc123");
    EXPECT_EQ(TemporaryNameFor("tie.3do", "abc123"), ".abc123");
    // Names shorter than the hidden mark and the six unique characters get those alone.
    EXPECT_EQ(TemporaryNameFor("/tmp/3do", "abc123"), "/tmp/.abc123");
    const std::string longest = "/tmp/" + std::string(251, 'x') + ".3do";
    EXPECT_EQ(TemporaryNameFor(longest, "abc123").size(), longest.size());
}

TEST(OutputFile, WritesATargetWhoseNameIsAsLongAsTheFileSystemTakes) {
    ScratchDir dir;
    const std::string target = dir / (std::string(251, 'x') + ".3do");
    for (const char* text : {"first", "second"}) {
        OutputFile file;
        ASSERT_TRUE(file.Open(target));
        ASSERT_TRUE(file.Write(text, std::strlen(text)));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(test::ReadFileText(target), text);
    }
    EXPECT_EQ(test::ListDir(dir.path()).size(), 1u);
}

TEST(OutputFile, AFifoInTheWayIsReplacedWithoutWaitingForAWriter) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFO in its file system";
#else
    // Replacing must not open the old file: opening a FIFO for reading would wait forever.
    ScratchDir dir;
    const std::string target = dir / "out.3do";
    ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    OutputFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Write("text", 4));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test::ReadFileText(target), "text");
#endif
}

// Names in UTF-8, the same bytes on both systems: written, replaced, read back and listed.
TEST(OutputFile, WritesAndReadsFilesWhoseNamesAreNotAscii) {
    ScratchDir dir;
    for (const std::string name : {"\xc3\x89"
                                   "clair.3do",
                                   "\xce\xa9mega.3do", "\xe8\x88\xb9.3do"}) {
        for (const char* text : {"first", "second"}) {
            OutputFile file;
            ASSERT_TRUE(file.Open(dir / name)) << name;
            ASSERT_TRUE(file.Write(text, std::strlen(text)));
            ASSERT_TRUE(file.Commit()) << name;
        }
        FileBytes bytes;
        ASSERT_TRUE(ReadFile((dir / name).c_str(), bytes)) << name;
        EXPECT_EQ(std::string(bytes.span().begin(), bytes.span().end()), "second");
    }
    EXPECT_EQ(test::ListDir(dir.path()),
              (std::vector<std::string>{"\xc3\x89"
                                        "clair.3do",
                                        "\xce\xa9mega.3do", "\xe8\x88\xb9.3do"}));
}

// Every byte value, line ends and the old end-of-file mark among them, comes back as it was
// written: nothing is read or written as text.
TEST(ReadFile, ReadsEveryByteAsItIsOnTheDisk) {
    ScratchDir dir;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 51496; ++i)
        bytes.push_back(static_cast<uint8_t>(i % 7 == 0 ? '\n' : i % 5 == 0 ? '\r' : i % 256));
    bytes[100] = 0x1a;
    OutputFile file;
    ASSERT_TRUE(file.Open(dir / "all.opt"));
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    ASSERT_TRUE(file.Commit());
    FileBytes read;
    ASSERT_TRUE(ReadFile((dir / "all.opt").c_str(), read));
    ASSERT_EQ(read.size, 51496u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.data.get()));
}

TEST(SystemErrorText, SaysWhatHappenedInTheSystemsWords) {
    FileBytes bytes;
    ScratchDir dir;
    const StageResult missing = ReadFile((dir / "missing.opt").c_str(), bytes);
    EXPECT_EQ(missing.systemError, test::kNoSuchFile);
    EXPECT_TRUE(IsNoSuchFile(missing.systemError));
#ifdef _WIN32
    EXPECT_EQ(Describe(missing), "cannot open input: " + SystemErrorText(ERROR_FILE_NOT_FOUND));
    // The system's own sentence for each code, without its full stop and line end.
    const std::string notFound = SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_NE(notFound, SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_NE(notFound, SystemErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_NE(SystemErrorText(ERROR_FILE_READ_ONLY), SystemErrorText(ERROR_ACCESS_DENIED));
    for (const int code : {int{ERROR_FILE_NOT_FOUND}, int{ERROR_SHARING_VIOLATION},
                           int{ERROR_FILE_READ_ONLY}, int{ERROR_DISK_FULL}, kErrorIsDirectory}) {
        const std::string words = SystemErrorText(code);
        EXPECT_FALSE(words.empty());
        EXPECT_NE(words.back(), '.') << words;
        EXPECT_NE(words.back(), '\n') << words;
        EXPECT_EQ(words.find("system error"), std::string::npos) << code << ": no words";
    }
#else
    EXPECT_EQ(Describe(missing), "cannot open input: No such file or directory");
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
#endif
}

#ifdef _WIN32

// The temporary that stands in for the target until the commit carries the hidden
// attribute, so that Explorer does not show a half-written file.
TEST(OutputFile, TheTemporaryIsHiddenWhileItIsWritten) {
    ScratchDir dir;
    OutputFile file;
    ASSERT_TRUE(file.Open(dir / "ship.3do"));
    const std::vector<std::string> names = test::ListDir(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0][0], '.');
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(dir / names[0]).c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(file.Commit());
    const DWORD written = GetFileAttributesW(WideFromUtf8(dir / "ship.3do").c_str());
    EXPECT_FALSE(written & FILE_ATTRIBUTE_HIDDEN);
}

TEST(OutputFile, KeepsTheAttributesOfAReplacedFile) {
    ScratchDir dir;
    const std::string target = dir / "out.3do";
    test::WriteFileText(target, "old");
    const std::wstring name = WideFromUtf8(target);
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
    OutputFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(test::ReadFileText(target), "new");
}

// Another program that holds the target open without letting it be deleted keeps it from
// being replaced: the commit fails in words, and the earlier file and its folder stay as
// they were.
TEST(OutputFile, ATargetHeldOpenByAnotherProgramIsReportedInWords) {
    ScratchDir dir;
    const std::string target = dir / "out.3do";
    test::WriteFileText(target, "old");
    const HANDLE held =
        CreateFileW(WideFromUtf8(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    OutputFile file;
    ASSERT_TRUE(file.Open(target));
    ASSERT_TRUE(file.Write("new", 3));
    const StageResult r = file.Commit();
    CloseHandle(held);
    EXPECT_EQ(r.failure, Failure::CannotCreate);
    EXPECT_EQ(r.systemError, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Describe(r), "cannot create output: " + SystemErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(test::ReadFileText(target), "old");
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"out.3do"});
}

TEST(FileNameKey, IgnoresCaseAndTheKindOfSlashOnWindows) {
    EXPECT_EQ(FileNameKey("c1/Ship.3do"), FileNameKey("C1\\SHIP.3DO"));
    EXPECT_EQ(FileNameKey("\xc3\xa9"
                          "clair.3do"),
              FileNameKey("\xc3\x89"
                          "CLAIR.3DO"));  // é and É
    EXPECT_NE(FileNameKey("ship.3do"), FileNameKey("ship2.3do"));
}

#else

TEST(FileNameKey, IsTheNameItselfOnLinux) {
    EXPECT_EQ(FileNameKey("c1/Ship.3do"), "c1/Ship.3do");
    EXPECT_NE(FileNameKey("ship.3do"), FileNameKey("SHIP.3do"));
}

#endif

}  // namespace
}  // namespace kesh
