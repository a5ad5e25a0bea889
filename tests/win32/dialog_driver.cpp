// Drives kesh.exe's dialog from outside through its window messages, as a person's clicks
// would reach it: files are handed over by WM_COPYDATA (the path the picker's result takes),
// "Convert" is pressed with BM_CLICK, the list's results are read with LVM_GETITEMTEXTW.
//
//   kesh-dialog-driver test KESH.EXE WORK-FOLDER SAMPLE.OPT COLOUR-MAP EXPECTED.3DO
//       checks the dialog and the files it writes; prints "N passed, N failed"
//   kesh-dialog-driver shoot KESH.EXE OUT-FOLDER SAMPLE.OPT WORK-FOLDER
//       saves PNG pictures of the dialog, with texture support, the About box, the results
//       and message of a run over the sample and a broken file, and the sample's preview
//
// Paths may be given in Linux form under Wine (/work/x.opt is Z:\work\x.opt).
#include <windows.h>

#include <commctrl.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/platform.h"
#include "ui/win32/dialog_rules.h"
#include "ui/win32/resource.h"

namespace kesh {
namespace {

int passed = 0;
int failed = 0;

// Counts every outcome but prints only failures, with their description. Output is flushed at
// once, so a failure already reported stays visible even if the driver later hangs in a wait.
void Check(bool condition, const std::string& what) {
    if (condition) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
    std::fflush(stdout);
}

// Quotes both strings into the description, so a failure reads, for example, `MaxGeo: "2",
// expected "1"`.
void CheckEqual(const std::string& actual, const std::string& expected, const std::string& what) {
    Check(actual == expected, what + ": \"" + actual + "\", expected \"" + expected + "\"");
}

// An absolute Linux path gets the Wine drive letter, and every slash is turned round. For example,
// "/tmp/a/b.opt" becomes "Z:\tmp\a\b.opt", and "out/x.png" becomes "out\x.png". An empty path
// stays empty. The UTF-8 result is then widened, so non-ASCII names reach the wide Win32 calls
// intact.
std::wstring WindowsPath(const std::string& path) {
    std::string windows = path;
    if (!windows.empty() && windows.front() == '/') windows = "Z:" + windows;
    for (char& c : windows) {
        if (c == '/') c = '\\';
    }
    return WideFromUtf8(windows);
}

// Used by every polling loop here, mostly in steps of 50 ms.
void Pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Sent with a 10 s timeout, so a window that no longer answers cannot block the driver forever.
// The buffer starts zeroed, so a timeout or a null window yields "". Text longer than 4095
// characters is cut off.
std::string TextOf(HWND window) {
    wchar_t text[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                        10000, nullptr);
    return Utf8FromWide(text);
}

// Compared against "#32770" for dialogs and message boxes, and against "KeshPreview" for the
// preview window.
std::string ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return Utf8FromWide(name);
}

// A running kesh.exe and its windows.
class Kesh {
  public:
    // The command line repeats the quoted exe path as its first word, so `arguments` must start
    // with a space (" -allow_textures") or be empty. `data()` gives the writable buffer
    // CreateProcessW needs. If the start fails, `process_` stays zeroed and `dialog_` stays null,
    // which callers detect through dialog(). Otherwise it waits for the program to go idle, then
    // up to 60 s for its unowned visible dialog.
    Kesh(const std::wstring& exe, const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + exe + L"\"" + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process_)) {
            std::printf("cannot start %s: error %lu\n", Utf8FromWide(exe).c_str(), GetLastError());
            return;
        }
        WaitForInputIdle(process_.hProcess, 60000);
        dialog_ = WaitForWindow(nullptr, 60000);
    }

    // Does nothing for a process that never started. If the process is still running (a zero wait
    // times out), it is killed with exit code 1 and given 10 s to go. A failed Close therefore
    // never leaves kesh.exe behind for the next session.
    ~Kesh() {
        if (process_.hProcess == nullptr) return;
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 10000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    HWND dialog() const { return dialog_; }
    // A control of the main dialog by its resource id.
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    // The visible dialog of the process owned by `owner` (none: the main dialog).
    HWND WaitForWindow(HWND owner, int milliseconds) const {
        // Polls every 50 ms, so 1500 ms means 31 enumerations, and 0 still looks once. The real
        // time is longer, because each enumeration also takes time.
        for (int waited = 0; waited <= milliseconds; waited += 50) {
            // A fresh Search each pass, so `found` starts null every time.
            Search search{process_.dwProcessId, owner, nullptr};
            EnumWindows(&Kesh::Visit, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) return search.found;
            Pause(50);
        }
        return nullptr;
    }

    // Returns once the dialog has handled every message sent before: at the end of a run,
    // or once a message box of the run waits for its "OK".
    void WaitUntilIdle() const {
        // A sent WM_NULL returns only once the dialog thread takes it, after what it was handling.
        // The 5-minute cap covers long conversions. On a timeout it simply returns, and the result
        // is never read.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, 300000, &result);
    }

    // The paths are turned into Windows form and joined by JoinPaths. They are tagged
    // kAddFilesData, so the dialog treats them like the picker's result. cbData counts bytes
    // without the terminating null: 10 characters give 20 bytes. WM_COPYDATA must be sent, not
    // posted, so the list is filled when this returns.
    void AddFiles(const std::vector<std::string>& paths) const {
        std::vector<std::wstring> wide;
        for (const std::string& path : paths)
            wide.push_back(WindowsPath(path));
        const std::wstring data = JoinPaths(wide);
        COPYDATASTRUCT copy{};
        copy.dwData = kAddFilesData;
        copy.cbData = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        copy.lpData = const_cast<wchar_t*>(data.data());
        SendMessageW(dialog_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    }

    // Presses "Convert" and waits until the run has ended or shows its message; returns the
    // message box, if any.
    HWND Convert() const {
        // The click is posted, because a sent BM_CLICK would not return while the run's message
        // box waits. A sent message is taken before a posted one, so the pause lets the click
        // start the run before WM_NULL arrives. Without it, WaitUntilIdle could return at once. A
        // null result means no box appeared within 1.5 s.
        PostMessageW(Item(IDC_CONVERT), BM_CLICK, 0, 0);
        Pause(200);
        WaitUntilIdle();
        return WaitForWindow(dialog_, 1500);
    }

    int ItemCount() const {
        // LVM_GETITEMCOUNT carries no pointer, so it can be sent across processes as is.
        return static_cast<int>(SendMessageW(Item(IDC_FILE_LIST), LVM_GETITEMCOUNT, 0, 0));
    }

    // Makes `row` the only selected row of the list (-1: none), through an LVITEMW in
    // kesh.exe's own memory.
    void Select(int row) const {
        // LVM_SETITEMSTATE reads its LVITEMW at an address in the list's own process, so the item
        // is written into memory allocated there. The first send uses index -1, which applies to
        // every row: state 0 under the selected and focused mask clears both everywhere. If the
        // allocation fails, nothing changes.
        auto* remote = static_cast<uint8_t*>(VirtualAllocEx(
            process_.hProcess, nullptr, sizeof(LVITEMW), MEM_COMMIT, PAGE_READWRITE));
        if (remote == nullptr) return;
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        WriteProcessMemory(process_.hProcess, remote, &item, sizeof(item), nullptr);
        SendMessageW(Item(IDC_FILE_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(remote));
        // Only then is the chosen row set, reusing the same remote item with its state filled in.
        if (row >= 0) {
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            WriteProcessMemory(process_.hProcess, remote, &item, sizeof(item), nullptr);
            SendMessageW(Item(IDC_FILE_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(remote));
        }
        VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    }

    // The visible top-level window of the process whose class is `className`.
    HWND WaitForClass(const std::string& className, int milliseconds) const {
        // Polls like WaitForWindow, but matches by class and ignores the owner.
        for (int waited = 0; waited <= milliseconds; waited += 50) {
            ClassSearch search{process_.dwProcessId, className, nullptr};
            EnumWindows(&Kesh::VisitClass, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr) return search.found;
            Pause(50);
        }
        return nullptr;
    }

    // The text of a cell of the list, read through a buffer in kesh.exe's own memory.
    std::string ItemText(int row, int column) const {
        // One allocation holds the LVITEMW followed by room for 1024 characters. `pszText` is an
        // address inside kesh.exe, where the list writes the cell.
        constexpr size_t kChars = 1024;
        const size_t bytes = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
        auto* remote = static_cast<uint8_t*>(
            VirtualAllocEx(process_.hProcess, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE));
        // This text never equals a real cell, so a failed allocation fails every comparison
        // instead of passing for an empty cell.
        if (remote == nullptr) return "<no memory>";
        LVITEMW item{};
        item.iSubItem = column;
        item.cchTextMax = kChars;
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        WriteProcessMemory(process_.hProcess, remote, &item, sizeof(item), nullptr);
        SendMessageW(Item(IDC_FILE_LIST), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(remote));
        // The buffer is read back whole. wcsnlen stops at 1024 if no terminator came, and resize
        // drops the trailing nulls, so an empty cell gives "".
        std::wstring text(kChars, L'\0');
        ReadProcessMemory(process_.hProcess, remote + sizeof(LVITEMW), text.data(),
                          kChars * sizeof(wchar_t), nullptr);
        VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
        text.resize(wcsnlen(text.c_str(), kChars));
        return Utf8FromWide(text);
    }

    // "Done"; true when the program ended.
    bool Close() const {
        // Presses Done as IDCANCEL. It is posted, so a busy dialog does not block the driver. It
        // then waits up to 30 s, and on false the destructor kills the process.
        PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        return WaitForSingleObject(process_.hProcess, 30000) == WAIT_OBJECT_0;
    }

  private:
    // The process to match, the owner a window must have (null for the main dialog), and the first
    // window found.
    struct Search {
        DWORD process;
        HWND owner;
        HWND found;
    };

    // Skips windows of other processes and hidden ones. It keeps only the dialog class, which
    // message boxes share, and wants the exact owner. Returning FALSE ends EnumWindows at the
    // first match.
    static BOOL CALLBACK Visit(HWND window, LPARAM lParam) {
        auto& search = *reinterpret_cast<Search*>(lParam);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != search.process || !IsWindowVisible(window)) return TRUE;
        if (ClassOf(window) != "#32770") return TRUE;
        if (GetWindow(window, GW_OWNER) != search.owner) return TRUE;
        search.found = window;
        return FALSE;
    }

    // The process to match, the wanted class name, and the first window found.
    struct ClassSearch {
        DWORD process;
        std::string className;
        HWND found;
    };

    // Like Visit, but matches the class name and takes any owner.
    static BOOL CALLBACK VisitClass(HWND window, LPARAM lParam) {
        auto& search = *reinterpret_cast<ClassSearch*>(lParam);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != search.process || !IsWindowVisible(window)) return TRUE;
        if (ClassOf(window) != search.className) return TRUE;
        search.found = window;
        return FALSE;
    }

    // Zero-initialised, so the destructor recognises a start that failed by its null process
    // handle.
    PROCESS_INFORMATION process_{};
    // Null if the process did not start or showed no dialog within 60 s.
    HWND dialog_ = nullptr;
};

// The text of a message box: its static text control.
std::string MessageText(HWND box) {
    // If no such control exists, GetDlgItem gives null and TextOf returns "".
    return TextOf(GetDlgItem(box, 0xFFFF));
}

// Posts OK, then polls for up to 5 s until the box is destroyed or hidden. It returns either way,
// without reporting.
void CloseBox(HWND box) {
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int waited = 0; IsWindow(box) && IsWindowVisible(box) && waited < 5000; waited += 50)
        Pause(50);
}

// A missing file gives an empty string, so callers check for emptiness before comparing two files.
// Reading goes in 64 KiB chunks until a read fails or returns no bytes.
std::string ReadFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    // The `::` reaches the Win32 ReadFile, which this function's own name hides.
    while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

bool CopyInto(const std::string& from, const std::string& to) {
    // FALSE lets the copy overwrite an existing file. Callers ignore the result.
    return CopyFileW(WindowsPath(from).c_str(), WindowsPath(to).c_str(), FALSE) != 0;
}

bool Exists(const std::string& path) {
    // Any existing entry counts, folders included.
    return GetFileAttributesW(WindowsPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The do-while counts the first match that FindFirstFileW already returned. A missing folder or no
// match gives 0.
int CountFiles(const std::string& folder, const std::wstring& pattern) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((WindowsPath(folder) + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

void MakeFolder(const std::string& path) {
    // Failure is ignored, so an existing folder is simply reused. Only the last level is created.
    CreateDirectoryW(WindowsPath(path).c_str(), nullptr);
}

void WriteText(const std::string& path, const std::string& text) {
    // CREATE_ALWAYS truncates an existing file. Errors are ignored.
    HANDLE file = CreateFileW(WindowsPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// A control id and its rectangle in dialog units as the template gives it. A height of 0 leaves
// the bottom edge unchecked.
struct Place {
    int id, x, y, width, height;
};

// Each control where its template puts it: its rectangle in dialog units, scaled by the
// dialog's client area (`units` wide and high), to within a pixel. A combo box's height
// (given as 0) is that of its closed field, not of the list the template sizes.
void CheckLayout(HWND dialog, SIZE units, std::initializer_list<Place> places) {
    RECT client;
    GetClientRect(dialog, &client);
    // Pixels per dialog unit come from the client area. A 404x356 client with units {202, 178}
    // gives 2.0 both ways, so IDC_ADD at 164,66 sized 35x14 should span 328,132 to 398,160.
    const double unitX = client.right / static_cast<double>(units.cx);
    const double unitY = client.bottom / static_cast<double>(units.cy);
    // Allows one pixel of rounding, plus a little for floating-point error.
    const auto within = [](long pixels, double expected) {
        return std::abs(pixels - expected) <= 1.01;
    };
    for (const Place& place : places) {
        RECT rect;
        GetWindowRect(GetDlgItem(dialog, place.id), &rect);
        // GetWindowRect gives screen coordinates. Mapping its two corners from the screen (null)
        // into the dialog makes them client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        const bool where =
            within(rect.left, place.x * unitX) && within(rect.top, place.y * unitY) &&
            within(rect.right, (place.x + place.width) * unitX) &&
            (place.height == 0 || within(rect.bottom, (place.y + place.height) * unitY));
        // The title, the id and the actual pixel rectangle are named, so a failure shows where the
        // control really is.
        Check(where, TextOf(dialog) + ": control " + std::to_string(place.id) + " at " +
                         std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
                         std::to_string(rect.right - rect.left) + "x" +
                         std::to_string(rect.bottom - rect.top) + " where the template puts it");
    }
}

// Template 102.
void CheckDialogLayout(HWND dialog) {
    // The dialog's client area is 202 by 178 dialog units.
    CheckLayout(dialog, {202, 178},
                {{IDC_ADD, 164, 66, 35, 14},
                 {IDC_FILE_LIST, 40, 3, 159, 60},
                 {IDC_SCALE, 40, 98, 60, 14},
                 {IDC_GROUP, 40, 116, 60, 0},
                 {IDC_MAXGEO, 40, 133, 60, 14},
                 {IDC_COLOUR_MAP, 106, 98, 87, 14},
                 {IDC_XWA, 106, 116, 87, 10},
                 {IDC_FIT_ENGINE, 106, 133, 87, 10},
                 {IDC_CONVERT, 86, 161, 60, 14},
                 {IDCANCEL, 149, 161, 50, 14},
                 {IDC_PROGRESS, 3, 163, 78, 10}});
}

// Runs two kesh.exe sessions in turn, without and with texture support, counting into the shared
// totals. It returns 1 early, without the summary line, if a dialog fails to open. Otherwise it
// returns 0 only when nothing failed.
int Test(const std::wstring& exe, const std::string& work, const std::string& sample,
         const std::string& colourMap, const std::string& expected3do) {
    // This name is used for the second copy of the sample and for its output, to exercise UTF-8
    // file names.
    const std::string omega = "\xce\xa9mega";  // a name outside every ANSI code page
    const std::string textures = work + "/textures";
    // What an earlier run left would pass for this run's work.
    for (const std::string& stale :
         {work + "/sample.3do", work + "/" + omega + ".3do", work + "/broken.3do",
          textures + "/sample.3do", textures + "/uicolorm.cmp"}) {
        // Files that are not there fail to delete, which is harmless.
        DeleteFileW(WindowsPath(stale).c_str());
    }
    MakeFolder(work);
    // Three inputs: the sample twice under different names, and a text file that cannot parse.
    CopyInto(sample, work + "/sample.opt");
    CopyInto(sample, work + "/" + omega + ".opt");
    WriteText(work + "/broken.opt", "These bytes are no OPT model.\n");

    {
        // The session ends with this block. The destructor kills it if Close failed, so two
        // kesh.exe never run at once.
        const Kesh kesh(exe, L"");
        HWND dialog = kesh.dialog();
        Check(dialog != nullptr, "the dialog opens");
        if (dialog == nullptr) return 1;
        CheckEqual(TextOf(dialog), "Kesh - OPT to 3DO Converter", "the title");
        // Without texture support these controls are hidden, yet the check box is already checked.
        Check(!IsWindowVisible(kesh.Item(IDC_COLOUR_MAP)), "the colour map field is hidden");
        Check(!IsWindowVisible(kesh.Item(IDC_XWA)), "the check box is hidden");
        Check(SendMessageW(kesh.Item(IDC_XWA), BM_GETCHECK, 0, 0) == BST_CHECKED,
              "the hidden check box is checked");
        CheckDialogLayout(dialog);
        CheckEqual(TextOf(kesh.Item(IDC_SCALE)), "0.00243902", "Scale");
        CheckEqual(TextOf(kesh.Item(IDC_MAXGEO)), "1", "MaxGeo");
        // Four group choices, with the first one selected.
        Check(SendMessageW(kesh.Item(IDC_GROUP), CB_GETCOUNT, 0, 0) == 4, "four groups");
        Check(SendMessageW(kesh.Item(IDC_GROUP), CB_GETCURSEL, 0, 0) == 0, "Red (default)");

        // Menus belong to their process under Wine, so the system menu is read as a person
        // reads it: opened from the keyboard, its last entry chosen.
        PostMessageW(dialog, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        // Gives the menu time to open before the keys arrive. Up from the opened menu wraps to its
        // last entry, and Return chooses it.
        Pause(500);
        PostMessageW(dialog, WM_KEYDOWN, VK_UP, 0);
        PostMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0);
        // The About box is owned by the dialog, which tells it apart from the dialog itself.
        HWND fromMenu = kesh.WaitForWindow(dialog, 10000);
        Check(fromMenu != nullptr && TextOf(fromMenu) == "About Kesh",
              "the system menu's last entry opens the About box");
        if (fromMenu != nullptr) CloseBox(fromMenu);

        // The low four bits of a system command are ignored.
        PostMessageW(dialog, WM_SYSCOMMAND, kAboutCommand | 0x7, 0);
        HWND box = kesh.WaitForWindow(dialog, 10000);
        Check(box != nullptr && TextOf(box) == "About Kesh", "the About box opens");
        if (box != nullptr) {
            // The About template is 235 by 70 units, with OK at its right.
            CheckLayout(box, {235, 70}, {{IDOK, 181, 7, 47, 14}});
            CloseBox(box);
        }
        // A short look confirms that no owned dialog remains.
        Check(kesh.WaitForWindow(dialog, 300) == nullptr, "OK closes the About box");

        // Every level of detail, as the expected file was converted.
        SendMessageW(kesh.Item(IDC_MAXGEO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"-1"));
        // Rows follow this order, which the row checks below rely on.
        kesh.AddFiles({work + "/sample.opt", work + "/broken.opt", work + "/" + omega + ".opt"});
        Check(kesh.ItemCount() == 3, "three files in the list");
        CheckEqual(kesh.ItemText(0, 0), "sample.opt", "row 1");
        CheckEqual(kesh.ItemText(2, 0), omega + ".opt", "row 3");
        CheckEqual(kesh.ItemText(0, 1), "", "no result before the run");

        // The broken file makes the run end in a message box.
        HWND message = kesh.Convert();
        Check(message != nullptr, "a run with a broken file ends in a message");
        if (message != nullptr) {
            CheckEqual(TextOf(message), "Kesh - OPT to 3DO Converter", "the message's title");
            const std::string text = MessageText(message);
            // The summary line, a CRLF, then the broken file's name and its reason.
            Check(text.starts_with("2 of 3 files converted.\r\nbroken.opt: "),
                  "the message sums up the run: \"" + text + "\"");
            CloseBox(message);
        }
        // The run may still update the list after OK, so the driver waits again before reading
        // results.
        kesh.WaitUntilIdle();
        CheckEqual(kesh.ItemText(0, 1), "Converted", "row 1's result");
        const std::string broken = kesh.ItemText(1, 1);
        Check(!broken.empty() && broken != "Converted", "row 2 says why: \"" + broken + "\"");
        CheckEqual(kesh.ItemText(2, 1), "Converted", "row 3's result");
        // PBM_GETRANGE with FALSE returns the upper limit: 3 files times 3 stages gives 9.
        Check(SendMessageW(kesh.Item(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0) == 9,
              "the bar's range is 3 files x 3 stages");
        Check(SendMessageW(kesh.Item(IDC_PROGRESS), PBM_GETPOS, 0, 0) == 0,
              "the bar is empty at the end");
        // The emptiness check keeps two missing files from comparing equal.
        const std::string written = ReadFile(WindowsPath(work + "/sample.3do"));
        Check(!written.empty() && written == ReadFile(WindowsPath(expected3do)),
              "sample.3do has the expected bytes");
        // The name is in the banner and in the material names, in UTF-8.
        std::string renamed = written;
        // Builds the second file's expected bytes from the first. The banner's file name changes,
        // and the name's first four bytes replace "samp" in material names. The search resumes
        // after the inserted text, so an insertion is never replaced again.
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"'sample.3do'", "'" + omega + ".3do'"},
              {"samp_", omega.substr(0, 4) + "_"}}) {
            for (size_t at = renamed.find(from); at != std::string::npos;
                 at = renamed.find(from, at + to.size())) {
                renamed.replace(at, from.size(), to);
            }
        }
        Check(ReadFile(WindowsPath(work + "/" + omega + ".3do")) == renamed,
              "the file with a Greek name converts under its UTF-8 name");
        // broken.3do was deleted at the start, so its absence shows this run wrote nothing.
        Check(!Exists(work + "/broken.3do"), "nothing is written for the broken file");

        // "Preview" of a converted file: its four views in a window of their own.
        kesh.Select(0);
        // Posted after selecting row 0, so the preview is of sample.3do. The preview is found by
        // its class, since it is no dialog.
        PostMessageW(dialog, WM_COMMAND, IDM_PREVIEW, 0);
        HWND preview = kesh.WaitForClass("KeshPreview", 10000);
        Check(preview != nullptr && TextOf(preview).starts_with("Preview - ") &&
                  TextOf(preview).ends_with("sample.3do"),
              "Preview opens the converted file's window");
        if (preview != nullptr) {
            // Posted, then polled for up to 5 s until the window is destroyed.
            PostMessageW(preview, WM_CLOSE, 0, 0);
            for (int waited = 0; IsWindow(preview) && waited < 5000; waited += 50)
                Pause(50);
            Check(!IsWindow(preview), "the preview closes");
        }

        // Delete takes the selected file out of the list, and out of the files to convert.
        kesh.Select(1);
        // Row 1, the broken file, is selected, and the key goes to the list itself.
        PostMessageW(kesh.Item(IDC_FILE_LIST), WM_KEYDOWN, VK_DELETE, 0);
        // A posted key is handled after messages sent later: wait for its effect.
        for (int waited = 0; kesh.ItemCount() == 3 && waited < 5000; waited += 50)
            Pause(50);
        // With row 1 gone, the last file moves up to row 1.
        Check(kesh.ItemCount() == 2 && kesh.ItemText(1, 0) == omega + ".opt",
              "Delete removes the selected row");
        // Only the two good files are left, so no message box should appear.
        message = kesh.Convert();
        Check(message == nullptr, "the files left convert without a message");
        if (message != nullptr) CloseBox(message);

        // Sent, so the list is already empty when this returns.
        SendMessageW(dialog, WM_COMMAND, IDM_REMOVE_ALL, 0);
        Check(kesh.ItemCount() == 0, "Remove all empties the list");
        Check(kesh.Close(), "Done ends the program");
    }

    // With texture support: the colour map is checked before anything is converted.
    MakeFolder(textures);
    // A copy in a folder of its own. Its outputs and the colour map stay apart from the first
    // session's. uicolorm.cmp was deleted at the start, so the first run here lacks it.
    CopyInto(sample, textures + "/sample.opt");
    {
        // The argument keeps the leading space the constructor expects.
        const Kesh kesh(exe, L" -allow_textures");
        HWND dialog = kesh.dialog();
        Check(dialog != nullptr, "the dialog opens with texture support");
        if (dialog == nullptr) return 1;
        CheckEqual(TextOf(dialog), "Kesh - OPT to 3DO Converter - Tex Support", "the title");
        Check(IsWindowVisible(kesh.Item(IDC_COLOUR_MAP)) && IsWindowVisible(kesh.Item(IDC_XWA)),
              "the colour map field and the check box show");
        kesh.AddFiles({textures + "/sample.opt"});
        HWND message = kesh.Convert();
        Check(message != nullptr &&
                  MessageText(message).find("Nothing was converted") != std::string::npos,
              "a missing colour map is reported");
        if (message != nullptr) CloseBox(message);
        Check(!Exists(textures + "/sample.3do"), "and nothing is converted");

        // The colour map goes next to the model, under the name uicolorm.cmp. The same list entry
        // is then converted again.
        CopyInto(colourMap, textures + "/uicolorm.cmp");
        message = kesh.Convert();
        Check(message == nullptr, "a run that went well shows no message");
        if (message != nullptr) CloseBox(message);
        CheckEqual(kesh.ItemText(0, 1), "Converted", "the result with textures");
        Check(Exists(textures + "/sample.3do"), "the 3DO file is written");
        Check(CountFiles(textures, L"*.mat") > 0, "the MAT files land in the picked folder");
        // One file with textures takes 4 stages, so the upper limit is 4.
        Check(SendMessageW(kesh.Item(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0) == 4,
              "4 stages per file with textures");
        Check(kesh.Close(), "Done ends the program");
    }
    // Printed only when both sessions opened their dialog.
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

// --- Pictures ------------------------------------------------------------------------------

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // A wide path, so output folders with non-ASCII names work.
    FILE* file = _wfopen(WindowsPath(path).c_str(), L"wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any later error. The structs are freed, the file is closed and
    // false is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // 8-bit RGB, no interlacing. `rgb` must hold width times height times 3 bytes, rows top to
    // bottom.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Returns the result of fclose, so a failed final flush is reported too.
    return std::fclose(file) == 0;
}

// Saves what the screen shows of the windows, with a margin around them.
void Shoot(const std::vector<HWND>& windows, const std::string& path) {
    // Starts empty. The first window's rectangle is taken as is, and later ones are unioned in, so
    // the picture covers a box and its dialog together.
    RECT area{};
    for (HWND window : windows) {
        // Forces an immediate repaint of each window and its children before capture.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT rect;
        GetWindowRect(window, &rect);
        if (IsRectEmpty(&area)) {
            area = rect;
        } else {
            UnionRect(&area, &area, &rect);
        }
    }
    // Gives kesh.exe time to finish painting. InflateRect adds 4 pixels on each side: 300x200 at
    // 40,40 becomes 308x208 at 36,36.
    Pause(700);
    InflateRect(&area, 4, 4);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its row 0 is the top row, as PNG writes
    // them.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copies the screen at the area's position. CAPTUREBLT also takes layered windows.
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
    // Makes sure the copy has finished before the bits are read directly.
    GdiFlush();
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const auto* bgra = static_cast<const uint8_t*>(bits);
    // Each 32-bit pixel is stored blue, green, red, then an unused byte. Pixel 10 reads bytes 40
    // to 42 and writes bytes 30 to 32 in reverse order.
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        rgb[3 * i] = bgra[4 * i + 2];
        rgb[3 * i + 1] = bgra[4 * i + 1];
        rgb[3 * i + 2] = bgra[4 * i];
    }
    // The GDI objects are released before the PNG is written. Only `rgb` is needed from here on.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    const bool written = WritePng(path, width, height, rgb);
    std::printf("%s %s (%dx%d)\n", written ? "wrote" : "cannot write", path.c_str(), width, height);
}

void Show(HWND dialog) {
    // Moves the window to 40,40 without resizing (the 0,0 size is ignored), shows it, and brings
    // it to the front so nothing covers it in the picture.
    SetWindowPos(dialog, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(dialog);
}

// Three sessions, each shot in turn. It returns 1 if one fails to open its dialog. Close results
// are not checked, and each destructor ends its process anyway.
int ShootAll(const std::wstring& exe, const std::string& out, const std::string& sample,
             const std::string& work) {
    {
        const Kesh kesh(exe, L"");
        if (kesh.dialog() == nullptr) return 1;
        Show(kesh.dialog());
        Shoot({kesh.dialog()}, out + "/kesh-win-dialog.png");
        kesh.Close();
    }
    {
        const Kesh kesh(exe, L" allow_textures");
        if (kesh.dialog() == nullptr) return 1;
        Show(kesh.dialog());
        Shoot({kesh.dialog()}, out + "/kesh-win-dialog-tex.png");
        // The About box is opened by its system command, without the menu.
        PostMessageW(kesh.dialog(), WM_SYSCOMMAND, kAboutCommand, 0);
        if (HWND about = kesh.WaitForWindow(kesh.dialog(), 10000); about != nullptr) {
            Shoot({about}, out + "/kesh-win-about.png");
            CloseBox(about);
        }
        kesh.Close();
    }
    {
        // The same inputs as the test, so the run ends in a message box.
        MakeFolder(work);
        CopyInto(sample, work + "/sample.opt");
        WriteText(work + "/broken.opt", "These bytes are no OPT model.\n");
        const Kesh kesh(exe, L"");
        if (kesh.dialog() == nullptr) return 1;
        Show(kesh.dialog());
        kesh.AddFiles({work + "/sample.opt", work + "/broken.opt"});
        if (HWND message = kesh.Convert(); message != nullptr) {
            // The dialog and its message box are taken in one picture, covering both.
            Shoot({kesh.dialog(), message}, out + "/kesh-win-dialog-message.png");
            CloseBox(message);
        }
        // Taken after the box closed, showing the list's results.
        Shoot({kesh.dialog()}, out + "/kesh-win-dialog-results.png");
        kesh.Select(0);
        PostMessageW(kesh.dialog(), WM_COMMAND, IDM_PREVIEW, 0);
        if (HWND preview = kesh.WaitForClass("KeshPreview", 10000); preview != nullptr) {
            // Moved to 20,20 before capture, keeping its size.
            SetWindowPos(preview, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
            Shoot({preview}, out + "/kesh-win-preview.png");
            PostMessageW(preview, WM_CLOSE, 0, 0);
        }
        kesh.Close();
    }
    return 0;
}

}  // namespace
}  // namespace kesh

int wmain(int argc, wchar_t** argv) {
    using kesh::Utf8FromWide;
    // Each argument is turned to UTF-8. Paths are turned to Windows form where they are used, the
    // exe path once here.
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8FromWide(argv[i]));
    // Seven arguments: the program, the mode and five paths. shoot takes four paths.
    if (args.size() == 7 && args[1] == "test") {
        return kesh::Test(kesh::WindowsPath(args[2]), args[3], args[4], args[5], args[6]);
    }
    if (args.size() == 6 && args[1] == "shoot") {
        return kesh::ShootAll(kesh::WindowsPath(args[2]), args[3], args[4], args[5]);
    }
    std::fprintf(stderr,
                 "usage: kesh-dialog-driver test KESH.EXE WORK SAMPLE.OPT COLOUR-MAP EXPECTED.3DO\n"
                 "       kesh-dialog-driver shoot KESH.EXE OUT-FOLDER SAMPLE.OPT WORK\n");
    // 2 marks bad usage, apart from the 1 of a failed test.
    return 2;
}
