// The 3DO reader's engine mode, which reader3do.h describes: the reader of that header calls
// it; nothing else does.
#pragma once

#include <string_view>

#include "reader3do/reader3do.h"

namespace kesh {

// Reads `text` as the engine's loader does into an empty `model`. False with `error` set at
// the first line it cannot read.
bool ReadEngine3do(std::string_view text, Model3do& model, Read3doError& error);

}  // namespace kesh
