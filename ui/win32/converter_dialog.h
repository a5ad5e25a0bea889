// The main dialog of kesh.exe, built from dialog template 102: the list of OPT files, the
// settings of a batch, "Convert" with its progress bar, and "Done". A view over
// ConverterLogic, as the Linux dialog is: "Convert" copies the fields into it, and the list
// shows the result and tooltip it keeps for each file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frontend/converter_logic.h"

namespace kesh {

class ConverterDialog {
  public:
    // Loads the icon (resource 128) of `instance`. `allowTextures` shows the colour map
    // field and the palette check box and names the texture support in the title.
    ConverterDialog(HINSTANCE instance, bool allowTextures);
    ~ConverterDialog();
    ConverterDialog(const ConverterDialog&) = delete;
    ConverterDialog& operator=(const ConverterDialog&) = delete;

    // Runs the dialog modally until "Done", Escape or the close button ends it.
    INT_PTR DoModal(HWND parent = nullptr);

    const std::vector<std::string>& inputFiles() const { return logic_.files().paths(); }

    // Appends each path (UTF-8) to the list and to inputFiles, with an empty result. The
    // current directory becomes the folder of the first, where the run's MAT files land.
    void AddFiles(const std::vector<std::string>& paths);

    // "Add...": the multi-select file picker; a cancelled or overfull choice adds nothing.
    void OnAdd();
    // "Convert": the colour map check with texture support, then the run over every file
    // under the wait cursor, stepping the progress bar; then each file's result, and the
    // message that sums up a run that went wrong.
    void OnConvert();
    void OnRemove();
    void OnRemoveAll();
    void OnAbout();
    // Shows the four views of the 3DO file converted from `row`, when there is one.
    void OnPreview(int row);

  private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void DoDataExchange();
    BOOL OnInitDialog();
    bool OnCommand(int id, int code);
    bool OnSysCommand(WPARAM command);
    bool OnPaint();
    LRESULT OnNotify(const NMHDR& header, bool& handled);
    void OnContextMenu(HWND target, LPARAM where);
    void OnDropFiles(HDROP drop);
    bool OnCopyData(const COPYDATASTRUCT& data);

    DialogFields Fields() const;
    std::vector<int> SelectedRows() const;
    void ShowResults();
    void FitColumns();
    void CreateColourMapTip();

    HINSTANCE instance_ = nullptr;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND colourMapEdit_ = nullptr;
    HWND maxGeoEdit_ = nullptr;
    HWND xwaCheck_ = nullptr;
    HWND groupBox_ = nullptr;
    HWND progressBar_ = nullptr;
    HWND fileList_ = nullptr;
    HWND scaleEdit_ = nullptr;
    HWND fitEngineCheck_ = nullptr;
    HWND colourMapTip_ = nullptr;
    std::wstring tipText_;  // the text a tooltip asked for last; it must outlive the reply
    ConverterLogic logic_;
};

}  // namespace kesh
