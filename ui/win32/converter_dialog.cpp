/*
 * Win32 version of the main dialog, driven by DoModal and the dialog procedure Proc, which finds
 * the object through DWLP_USER and hands each message to Handle for dispatch. ConverterLogic keeps
 * the file rows, their results and tooltips; the list view mirrors those rows by index, so each
 * add, remove and clear changes both in step. OnInitDialog runs DoDataExchange first, because
 * every other handler uses the cached control handles. "Convert" snapshots the controls through
 * Fields, lets the logic run the batch while progress messages go straight to the bar, and then
 * rewrites the result column.
 */
#include "ui/win32/converter_dialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "frontend/dialog_texts.h"
#include "frontend/dropped_files.h"
#include "frontend/progress_bar.h"
#include "model/platform.h"
#include "ui/win32/about_dialog.h"
#include "ui/win32/dialog_rules.h"
#include "ui/win32/preview_window.h"
#include "ui/win32/resource.h"

namespace kesh {
namespace {

// Sub-item indices of the list view; column n is inserted at position n, so index and position
// agree.
constexpr int kNameColumn = 0;
constexpr int kResultColumn = 1;

// ProgressMessages sends these frontend numbers unchanged to the bar through SendMessageW, so they
// must equal the progress bar messages of the common controls.
static_assert(kSetRange == PBM_SETRANGE && kSetPos == PBM_SETPOS && kSetStep == PBM_SETSTEP &&
              kStepIt == PBM_STEPIT);

// Allocates length+1 characters for the terminator, then shrinks to the count actually copied. A
// control holding "1.5" gives a 4-character buffer and a 3-character result; an empty control
// gives an empty string.
std::string TextOf(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return Utf8FromWide(text);
}

void SetText(HWND control, const std::string& text) {
    SetWindowTextW(control, WideFromUtf8(text).c_str());
}

// Line ends as Windows' controls draw them.
std::wstring WindowsLines(const std::string& text) {
    // Each L'\n' gains an L'\r' in front of it; for example "a\nb" becomes "a\r\nb".
    std::wstring wide;
    for (const wchar_t c : WideFromUtf8(text)) {
        if (c == L'\n') wide += L'\r';
        wide += c;
    }
    return wide;
}

// LVM_SETITEMTEXTW reads only iSubItem and pszText from the item, and the row comes through
// wParam. The control only reads the text, which is why the const_cast is acceptable here.
void SetItemText(HWND list, int row, int column, const std::wstring& text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// `pixels` at 96 dots an inch, in the pixels of the window's monitor: the dialog's own
// units follow its font, and a column beside them must grow with it.
int ForDpi(HWND window, int pixels) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    // Looked up at run time: Windows before 10 (1607) lacks it, and is then not per-monitor.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // Without the call the dialog counts as 96 dots an inch, so the width passes through
    // unchanged.
    const UINT dpi = getDpi != nullptr ? getDpi(window) : 96;
    // MulDiv rounds the scaled width: 200 pixels at 144 dpi give 300. A dpi of 0, which
    // GetDpiForWindow returns for a bad handle, is treated as 96.
    return MulDiv(pixels, static_cast<int>(dpi == 0 ? 96 : dpi), 96);
}

// Shows the wait cursor for as long as it lives, so that it is restored on every way out.
class WaitCursor {
  public:
    // SetCursor returns the cursor it replaces, and the destructor puts that cursor back.
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR previous_;
};

}  // namespace

// The large icon comes from LoadIconW and is shared, so it is never destroyed. The small icon is
// loaded at the system's small-icon size; it belongs to this object and is freed in the
// destructor.
ConverterDialog::ConverterDialog(HINSTANCE instance, bool allowTextures)
    : instance_(instance), logic_(allowTextures) {
    icon_ = LoadIconW(instance, MAKEINTRESOURCEW(IDI_KESH));
    smallIcon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_KESH), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
}

ConverterDialog::~ConverterDialog() {
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

// Passes `this` as the init parameter, which Proc picks up at WM_INITDIALOG. Returns the value
// given to EndDialog: IDCANCEL from "Done", Escape or the close button.
INT_PTR ConverterDialog::DoModal(HWND parent) {
    return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_CONVERTER), parent, Proc,
                           reinterpret_cast<LPARAM>(this));
}

// Messages that arrive before WM_INITDIALOG find DWLP_USER still zero and get FALSE, which means
// default handling. The pointer and window_ are stored before dispatch so that OnInitDialog can
// already use window_.
INT_PTR CALLBACK ConverterDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<ConverterDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->window_ = window;
    }
    auto* dialog = reinterpret_cast<ConverterDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return dialog != nullptr ? dialog->Handle(message, wParam, lParam) : FALSE;
}

// Returns TRUE for a handled message. For WM_NOTIFY and WM_COPYDATA the actual result goes into
// DWLP_MSGRESULT, while WM_QUERYDRAGICON returns its icon handle directly, as dialog procedures
// must for that message.
INT_PTR ConverterDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam), HIWORD(wParam));
        case WM_SYSCOMMAND:
            return OnSysCommand(wParam);
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(icon_);
        case WM_NOTIFY: {
            bool handled = false;
            const LRESULT result = OnNotify(*reinterpret_cast<const NMHDR*>(lParam), handled);
            // DWLP_MSGRESULT is written only when the notification was handled; otherwise the
            // default result stands.
            if (handled) SetWindowLongPtrW(window_, DWLP_MSGRESULT, result);
            return handled;
        }
        case WM_CONTEXTMENU:
            OnContextMenu(reinterpret_cast<HWND>(wParam), lParam);
            return TRUE;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wParam));
            return TRUE;
        case WM_COPYDATA: {
            const bool handled = OnCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, handled);
            return handled;
        }
        // Returning FALSE lets default processing handle the DPI change too, after the columns are
        // refitted.
        case WM_DPICHANGED:
            FitColumns();
            return FALSE;
        default:
            return FALSE;
    }
}

// Caches the child handles once. Every handler after OnInitDialog relies on them being set.
void ConverterDialog::DoDataExchange() {
    // In the order the template's members are bound.
    colourMapEdit_ = GetDlgItem(window_, IDC_COLOUR_MAP);
    maxGeoEdit_ = GetDlgItem(window_, IDC_MAXGEO);
    xwaCheck_ = GetDlgItem(window_, IDC_XWA);
    groupBox_ = GetDlgItem(window_, IDC_GROUP);
    progressBar_ = GetDlgItem(window_, IDC_PROGRESS);
    fileList_ = GetDlgItem(window_, IDC_FILE_LIST);
    scaleEdit_ = GetDlgItem(window_, IDC_SCALE);
    fitEngineCheck_ = GetDlgItem(window_, IDC_FIT_ENGINE);
}

BOOL ConverterDialog::OnInitDialog() {
    DoDataExchange();

    if (HMENU systemMenu = GetSystemMenu(window_, FALSE); systemMenu != nullptr) {
        const wchar_t* text = nullptr;
        // With a buffer length of 0, LoadStringW returns a read-only pointer into the resource and
        // its length. That text has no terminator, so it is copied with its explicit length.
        const int length = LoadStringW(instance_, IDS_ABOUT, reinterpret_cast<LPWSTR>(&text), 0);
        if (length > 0) {
            const std::wstring about(text, static_cast<size_t>(length));
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            // OnSysCommand recognises this entry through IsAboutCommand.
            AppendMenuW(systemMenu, MF_STRING, kAboutCommand, about.c_str());
        }
    }
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    // Falls back to the large icon when the small one failed to load.
    SendMessageW(window_, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(smallIcon_ != nullptr ? smallIcon_ : icon_));

    // LVS_EX_INFOTIP makes the list ask for row tooltips through LVN_GETINFOTIPW, which OnNotify
    // answers.
    SendMessageW(fileList_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    const std::wstring fileHeading = WideFromUtf8(kFileColumnText);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    // Both columns start at the file width; FitColumns then gives "Result" whatever width is left.
    column.cx = ForDpi(window_, kFileColumnWidth);
    column.pszText = const_cast<wchar_t*>(fileHeading.c_str());
    column.iSubItem = kNameColumn;
    SendMessageW(fileList_, LVM_INSERTCOLUMNW, kNameColumn, reinterpret_cast<LPARAM>(&column));
    const std::wstring resultHeading = WideFromUtf8(kResultColumnText);
    column.pszText = const_cast<wchar_t*>(resultHeading.c_str());
    column.iSubItem = kResultColumn;
    SendMessageW(fileList_, LVM_INSERTCOLUMNW, kResultColumn, reinterpret_cast<LPARAM>(&column));
    FitColumns();

    // Entries are added in kGroupNames order and the first is selected. Fields reports the
    // selected position, not the text.
    for (const char* group : kGroupNames)
        SendMessageW(groupBox_, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(group).c_str()));
    SendMessageW(groupBox_, CB_SETCURSEL, 0, 0);
    SetText(maxGeoEdit_, kDefaultMaxGeoText);
    SetText(scaleEdit_, kDefaultScaleText);
    SetText(colourMapEdit_, kDefaultColourMapFile);
    SendMessageW(xwaCheck_, BM_SETCHECK, BST_CHECKED, 0);
    // The colour map edit and the XWA check become visible, and the title changes, only with
    // texture support.
    if (logic_.allowTextures()) {
        ShowWindow(colourMapEdit_, SW_SHOW);
        ShowWindow(xwaCheck_, SW_SHOW);
        SetText(window_, logic_.Title());
    }
    // Needs colourMapEdit_, so it runs after DoDataExchange.
    CreateColourMapTip();
    // Without this the dialog would receive no WM_DROPFILES.
    DragAcceptFiles(window_, TRUE);
    return TRUE;  // the focus goes to the first control in tab order, "Add..."
}

// Menu choices from TrackPopupMenu arrive with code 0, the same value as BN_CLICKED, so they pass
// this test as well. IDCANCEL comes from "Done", Escape and the close button.
bool ConverterDialog::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return false;  // menus send 0 as well; edits and lists their own
    switch (id) {
        case IDC_ADD:
            OnAdd();
            return true;
        case IDC_CONVERT:
            OnConvert();
            return true;
        case IDCANCEL:
            EndDialog(window_, IDCANCEL);
            return true;
        case IDM_PREVIEW: {
            // Preview needs exactly one selected row; the context menu greys the entry otherwise,
            // and this check holds for any other source of the command.
            const std::vector<int> rows = SelectedRows();
            if (rows.size() == 1) OnPreview(rows.front());
            return true;
        }
        case IDM_REMOVE:
            OnRemove();
            return true;
        case IDM_REMOVE_ALL:
            OnRemoveAll();
            return true;
        case IDM_ABOUT:
            OnAbout();
            return true;
        default:
            return false;
    }
}

bool ConverterDialog::OnSysCommand(WPARAM command) {
    if (!IsAboutCommand(command)) return false;  // move, close and the others: by default
    OnAbout();
    return true;
}

// Draws only while the dialog is minimised, placing the icon at the point IconOrigin derives from
// the client size and the icon size. Otherwise it returns false and painting is left to the
// default.
bool ConverterDialog::OnPaint() {
    if (!IsIconic(window_)) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    // Asks for the background behind the icon to be erased before the icon is drawn over it.
    SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(window_, &client);
    const Point at = IconOrigin(client.right - client.left, client.bottom - client.top,
                                GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(dc, at.x, at.y, icon_);
    EndPaint(window_, &paint);
    return true;
}

LRESULT ConverterDialog::OnNotify(const NMHDR& header, bool& handled) {
    if (header.hwndFrom == fileList_) {
        // The Delete key in the list removes the selected rows.
        if (header.code == LVN_KEYDOWN &&
            reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_DELETE) {
            OnRemove();
            handled = true;
        } else if (header.code == NM_DBLCLK) {
            const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
            // iItem is -1 when the double-click lands outside any row, and then nothing is
            // previewed.
            if (row >= 0) OnPreview(row);
            handled = true;
        } else if (header.code == LVN_GETINFOTIPW) {
            // Copies at most cchTextMax-1 characters plus a terminator: with cchTextMax 80, a
            // 100-character tip is cut to 79. An index outside the logic's rows leaves the buffer
            // as the control supplied it.
            auto& tip =
                const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
            const auto& rows = logic_.files().rows();
            if (tip.iItem >= 0 && static_cast<size_t>(tip.iItem) < rows.size() &&
                tip.cchTextMax > 0) {
                const std::wstring text = WindowsLines(rows[static_cast<size_t>(tip.iItem)].tip);
                const size_t length =
                    std::min(text.size(), static_cast<size_t>(tip.cchTextMax - 1));
                std::copy_n(text.c_str(), length, tip.pszText);
                tip.pszText[length] = L'\0';
            }
            handled = true;
        }
        return 0;
    }
    // The colour map tip asks for its text each time it shows, because it was registered with
    // LPSTR_TEXTCALLBACKW.
    if (header.hwndFrom == colourMapTip_ && header.code == TTN_GETDISPINFOW) {
        auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
        // The current directory, and the file in it, may have changed since the last tip.
        tipText_ = WideFromUtf8(logic_.ColourMapTipFor(TextOf(colourMapEdit_)));
        // tipText_ is a member because the tooltip reads lpszText after this handler returns, so a
        // local string would already be gone.
        info.lpszText = tipText_.data();
        handled = true;
    }
    return 0;
}

// `where` holds screen coordinates, read as signed shorts so that monitors left of or above the
// primary give negative values. A value of -1 means the menu was opened from the keyboard.
void ConverterDialog::OnContextMenu(HWND target, LPARAM where) {
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) {  // from the keyboard: at the control's corner
        RECT rect;
        GetWindowRect(target, &rect);
        at = {rect.left + 8, rect.top + 8};
    }
    HMENU menu = CreatePopupMenu();
    // List entries are enabled by the selection: Preview for exactly one row, Remove for one or
    // more, and Remove all when any file is listed. About is always present.
    if (target == fileList_) {
        const size_t selected = SelectedRows().size();
        const auto enabled = [](bool on) { return MF_STRING | (on ? MF_ENABLED : MF_GRAYED); };
        AppendMenuW(menu, enabled(selected == 1), IDM_PREVIEW, WideFromUtf8(kPreviewText).c_str());
        AppendMenuW(menu, enabled(selected > 0), IDM_REMOVE, WideFromUtf8(kRemoveText).c_str());
        AppendMenuW(menu, enabled(!logic_.files().empty()), IDM_REMOVE_ALL,
                    WideFromUtf8(kRemoveAllText).c_str());
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, IDM_ABOUT, WideFromUtf8(kAboutMenuText).c_str());
    // Without TPM_RETURNCMD the chosen entry is sent to window_ as WM_COMMAND with code 0, and
    // OnCommand handles it. The call returns only once the menu is dismissed, so destroying the
    // menu right after is fine.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
    DestroyMenu(menu);
}

void ConverterDialog::OnDropFiles(HDROP drop) {
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of dropped items rather than a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        // Same pattern as TextOf: query the length, allocate one extra character, then shrink to
        // the count copied.
        path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
        std::string utf8 = Utf8FromWide(path);
        if (MayHoldOptFiles(utf8)) paths.push_back(std::move(utf8));
    }
    // Frees the drop handle. This has to follow every DragQueryFileW call, since the handle cannot
    // be used afterwards.
    DragFinish(drop);
    // MayHoldOptFiles keeps only candidate paths; OptFilesIn turns those into the files that are
    // finally added.
    AddFiles(OptFilesIn(paths));
}

// Another window can add files by sending WM_COPYDATA with dwData kAddFilesData and wide-character
// text. Any other data is refused by returning false.
bool ConverterDialog::OnCopyData(const COPYDATASTRUCT& data) {
    if (data.dwData != kAddFilesData || data.lpData == nullptr) return false;
    // cbData counts bytes, so 20 bytes give 10 characters; an odd trailing byte is dropped.
    const std::wstring_view text(static_cast<const wchar_t*>(data.lpData),
                                 data.cbData / sizeof(wchar_t));
    std::vector<std::string> paths;
    for (const std::wstring& path : SplitPaths(text))
        paths.push_back(Utf8FromWide(path));
    AddFiles(paths);
    return true;
}

// Reads the controls at the moment of the call. CB_GETCURSEL yields CB_ERR (-1) when no group is
// selected.
DialogFields ConverterDialog::Fields() const {
    DialogFields fields;
    fields.colourMap = TextOf(colourMapEdit_);
    fields.groupPosition = static_cast<int>(SendMessageW(groupBox_, CB_GETCURSEL, 0, 0));
    fields.maxGeo = TextOf(maxGeoEdit_);
    fields.scale = TextOf(scaleEdit_);
    fields.xwaChecked = SendMessageW(xwaCheck_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    fields.fitEngineChecked = SendMessageW(fitEngineCheck_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return fields;
}

// LVM_GETNEXTITEM from -1 finds the first selected row, and each later call searches after the
// previous row until it returns -1. The rows therefore come back in ascending order.
std::vector<int> ConverterDialog::SelectedRows() const {
    std::vector<int> rows;
    int row = -1;
    while ((row = static_cast<int>(SendMessageW(fileList_, LVM_GETNEXTITEM,
                                                static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
        rows.push_back(row);
    }
    return rows;
}

// files().Add returns the index of its first new row. Each row from there to the end is inserted
// at its own index, so list row n keeps showing logic row n.
void ConverterDialog::AddFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const size_t first = logic_.files().Add(paths);
    const std::vector<InputRow>& rows = logic_.files().rows();
    for (size_t n = first; n < rows.size(); ++n) {
        const std::wstring name = WideFromUtf8(rows[n].name);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(n);
        item.pszText = const_cast<wchar_t*>(name.c_str());
        SendMessageW(fileList_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

void ConverterDialog::OnAdd() {
    // The picker's buffer holds the folder and every chosen name together; a selection that
    // does not fit is refused by the picker and adds nothing.
    wchar_t buffer[kPickerBufferChars] = {};
    OPENFILENAMEW picker{};
    picker.lStructSize = sizeof(picker);
    picker.hwndOwner = window_;
    // The filter is pairs of null-terminated strings (label, pattern), ended by an extra null.
    picker.lpstrFilter = L"OPT Files (*.opt)\0*.opt\0\0";
    picker.lpstrFile = buffer;
    picker.nMaxFile = static_cast<DWORD>(kPickerBufferChars);
    picker.lpstrDefExt = L"opt";
    // Without OFN_NOCHANGEDIR: the picker's folder becomes the current directory, where the
    // run's MAT files land.
    picker.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    // A cancelled picker, or one that failed, adds nothing.
    if (!GetOpenFileNameW(&picker)) return;
    std::vector<std::string> paths;
    // The whole buffer is passed on, and PickedPaths reads the folder and names out of it.
    for (const std::wstring& path : PickedPaths(std::wstring_view(buffer, kPickerBufferChars)))
        paths.push_back(Utf8FromWide(path));
    AddFiles(paths);
}

void ConverterDialog::OnConvert() {
    // Convert receives the fields and a runner, and decides itself whether the runner is called.
    // The wait cursor and progress bar exist only while the run is under way.
    const ConvertOutcome outcome = logic_.Convert(
        Fields(), [this](const RunSettings& settings, const std::vector<std::string>& files) {
            const WaitCursor waitCursor;
            ProgressMessages bar(
                [this](unsigned message, uintptr_t wParam, intptr_t lParam) {
                    SendMessageW(progressBar_, message, wParam, lParam);
                },
                [this] { UpdateWindow(progressBar_); });
            ProgressBarEvents events(bar);
            return RunConversion(settings, files, events);
        });
    // The result column is rewritten only when a run actually took place. A refused colour map
    // leaves the old results in place and only shows the message.
    if (outcome.ran) ShowResults();
    if (!outcome.message.empty()) {
        MessageBoxW(window_, WindowsLines(outcome.message).c_str(),
                    WideFromUtf8(logic_.Title()).c_str(), MB_OK | MB_ICONWARNING);
    }
}

// Relies on list row n showing logic row n, as AddFiles and OnRemove keep it.
void ConverterDialog::ShowResults() {
    const std::vector<InputRow>& rows = logic_.files().rows();
    for (size_t n = 0; n < rows.size(); ++n)
        SetItemText(fileList_, static_cast<int>(n), kResultColumn, WideFromUtf8(rows[n].result));
}

void ConverterDialog::OnRemove() {
    std::vector<int> rows = SelectedRows();
    std::vector<size_t> indices(rows.begin(), rows.end());
    // The logic gets the original, ascending indices, which it must treat as positions from before
    // any removal.
    logic_.files().Remove(indices);
    // From the last row up, so that the rows still to go keep their numbers.
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows)
        SendMessageW(fileList_, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

// Clears the logic and the list together so that their indices stay aligned.
void ConverterDialog::OnRemoveAll() {
    logic_.files().Clear();
    SendMessageW(fileList_, LVM_DELETEALLITEMS, 0, 0);
}

void ConverterDialog::OnAbout() {
    AboutDialog about(instance_);
    about.DoModal(window_);
}

// An empty path from PreviewModel means the row has no converted model.
void ConverterDialog::OnPreview(int row) {
    if (row < 0) return;
    const std::string modelPath = logic_.PreviewModel(static_cast<size_t>(row));
    if (modelPath.empty()) return;  // not converted yet
    // The colour map is taken from the current fields, so edits made since "Convert" apply to the
    // preview.
    ShowPreviewWindow(instance_, window_, modelPath,
                      SettingsFromFields(logic_.allowTextures(), Fields()).colourMapFile);
}

void ConverterDialog::FitColumns() {
    // "Filename" keeps its width and "Result" takes the rest of the list's.
    const int fileWidth = ForDpi(window_, kFileColumnWidth);
    SendMessageW(fileList_, LVM_SETCOLUMNWIDTH, kNameColumn, fileWidth);
    RECT client;
    GetClientRect(fileList_, &client);
    // A list with a 500-pixel client area and a 200-pixel file column gives "Result" 300 pixels. A
    // narrower list still gets the minimum of 40 pixels scaled for the DPI.
    const int rest = client.right - client.left - fileWidth;
    SendMessageW(fileList_, LVM_SETCOLUMNWIDTH, kResultColumn, std::max(rest, ForDpi(window_, 40)));
}

void ConverterDialog::CreateColourMapTip() {
    colourMapTip_ = CreateWindowExW(
        0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    // Without a tooltip window there is no colour map tip, and the dialog works as before.
    if (colourMapTip_ == nullptr) return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // With TTF_IDISHWND, uId is the edit's handle. TTF_SUBCLASS lets the tooltip watch that edit's
    // mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(colourMapEdit_);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(colourMapTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // A maximum width makes the tooltip wrap long text over several lines.
    SendMessageW(colourMapTip_, TTM_SETMAXTIPWIDTH, 0, 600);
}

}  // namespace kesh
