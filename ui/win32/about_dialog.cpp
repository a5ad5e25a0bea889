/*
 * Runs the About box modally from template IDD_ABOUT. Proc keeps the template's default focus and
 * ends the dialog with the id of whichever of OK or Cancel was sent.
 */
#include "ui/win32/about_dialog.h"

#include "ui/win32/resource.h"

namespace kesh {

INT_PTR AboutDialog::DoModal(HWND parent) {
    return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUT), parent, Proc, 0);
}

INT_PTR CALLBACK AboutDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            // Escape and the close button reach a dialog as IDCANCEL, so this one test ends the
            // box on all three.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(window, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace kesh
