// The About box of kesh.exe, built from dialog template 100: the icon, the version, two
// credits, "OK" and the picture (bitmap 131). "OK", Escape and the close button end it.
#pragma once

#include <windows.h>

namespace kesh {

class AboutDialog {
  public:
    explicit AboutDialog(HINSTANCE instance) : instance_(instance) {}

    INT_PTR DoModal(HWND parent);

  private:
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
};

}  // namespace kesh
