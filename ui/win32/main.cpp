// kesh.exe: the dialog that converts OPT ship models into 3DO models, on Windows.
#include <windows.h>

#include <clocale>

#include "ui/win32/converter_app.h"

namespace {

// The program's one application object.
kesh::ConverterApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Numbers in the fields are read as atof and atoi read them in "C".
    std::setlocale(LC_ALL, "C");
    theApp.InitInstance(instance, GetCommandLineW());
    return 0;
}
