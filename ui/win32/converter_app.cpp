/*
 * Start-up of kesh.exe: registers the common control classes the dialog template uses, then runs
 * the main dialog modally.
 */
#include "ui/win32/converter_app.h"

#include <commctrl.h>

#include "frontend/command_line.h"
#include "model/platform.h"
#include "ui/win32/converter_dialog.h"
#include "ui/win32/dialog_rules.h"

namespace kesh {

bool ConverterApp::InitInstance(HINSTANCE instance, std::wstring_view commandLine) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // Only ever turns texture support on. ArgumentsOf drops the program name, so the switch is not
    // looked for inside the program's own path.
    if (HasTextureSwitch(Utf8FromWide(ArgumentsOf(commandLine)))) allowTextures_ = true;

    ConverterDialog dialog(instance, allowTextures_);
    dialog.DoModal();
    return false;
}

}  // namespace kesh
