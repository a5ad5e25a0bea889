// The application object of kesh.exe: start-up decides texture support from the command
// line once, then runs the main dialog modally; the program ends when the dialog closes.
#pragma once

#include <windows.h>

#include <string_view>

namespace kesh {

class ConverterApp {
  public:
    // Start-up: switches on the common controls, searches the text after the program name
    // in `commandLine` (as GetCommandLineW gives it) for "allow_textures", then constructs
    // the main dialog and runs it until "Done", Escape or the close button ends it. Returns
    // false, so that the program ends instead of entering a message loop of its own.
    bool InitInstance(HINSTANCE instance, std::wstring_view commandLine);

    bool allowTextures() const { return allowTextures_; }

  private:
    bool allowTextures_ = false;
};

}  // namespace kesh
