// UTF-8 inside, UTF-16 at the Win32 calls. Written without the Win32 API so that the rules
// are tested on every system: a wchar_t holds one UTF-16 code unit.
#pragma once

#include <string>
#include <string_view>

namespace kesh {

// The UTF-16 form of UTF-8 text. A byte that does not start or continue a valid sequence
// becomes U+FFFD, so that any text reaches the screen.
std::wstring Widen(std::string_view utf8);

// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace kesh
