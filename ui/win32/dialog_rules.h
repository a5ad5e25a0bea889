// The rules of the Win32 dialog that need no window: what the file picker's result holds,
// how another program hands files to the dialog, the system menu's About command, where
// the minimised icon is drawn, and the progress bar's messages. Written without the Win32
// API, so that they are tested on every system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/progress_bar.h"

namespace kesh {

// The file picker's result buffer, in characters: the folder and every chosen name together,
// with their terminators. A larger selection is refused by the picker and adds nothing.
inline constexpr size_t kPickerBufferChars = 260;

// The full paths in a multi-select picker's result, in the picker's order. The buffer holds
// either one full path, or the folder followed by each chosen name, every part ended by a
// NUL and the whole by a second NUL. A folder that ends in a separator (a drive's root) is
// not given a second one.
std::vector<std::wstring> PickedPaths(std::wstring_view buffer);

// The part of a Windows command line after the program name: the name is the first word,
// or the text between the first pair of quotes when the line starts with one.
std::wstring_view ArgumentsOf(std::wstring_view commandLine);

// The system menu's About entry: its command id, and the rule that the low four bits of a
// system command's id are the system's own and are ignored.
inline constexpr unsigned kAboutCommand = 16;
inline constexpr bool IsAboutCommand(uintptr_t command) {
    return (command & 0xFFF0u) == kAboutCommand;
}

struct Point {
    int x = 0;
    int y = 0;
};

// Where the icon of a minimised window is drawn in its client area: centred, with each
// difference halved by a signed division that truncates toward zero.
inline constexpr Point IconOrigin(int clientWidth, int clientHeight, int iconWidth,
                                  int iconHeight) {
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

// A WM_COPYDATA message whose dwData is kAddFilesData hands the dialog files as the picker
// would: UTF-16 full paths, each ended by a NUL. Test programs and scripts use it to drive
// the dialog without the picker's window.
inline constexpr uintptr_t kAddFilesData = 0x4B455348;  // "KESH"

std::wstring JoinPaths(const std::vector<std::wstring>& paths);
std::vector<std::wstring> SplitPaths(std::wstring_view data);

// The messages of a standard progress control (msctls_progress32).
enum ProgressMessage : unsigned {
    kSetRange = 0x0401,  // PBM_SETRANGE: lParam holds the lower bound low, the upper high
    kSetPos = 0x0402,    // PBM_SETPOS
    kSetStep = 0x0404,   // PBM_SETSTEP
    kStepIt = 0x0405,    // PBM_STEPIT
};

// A standard progress control's operations as its messages, sent through `send`;
// `repaint` runs after every step, so the bar advances while a run holds the only thread.
class ProgressMessages final : public ProgressControl {
  public:
    using Send = std::function<void(unsigned message, uintptr_t wParam, intptr_t lParam)>;

    ProgressMessages(Send send, std::function<void()> repaint)
        : send_(std::move(send)), repaint_(std::move(repaint)) {}

    void SetStep(int step) override;
    void SetRange(uint16_t lower, uint16_t upper) override;
    void Step() override;
    void SetPosition(int position) override;

  private:
    Send send_;
    std::function<void()> repaint_;
};

}  // namespace kesh
