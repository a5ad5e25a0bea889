// Loading an OPT file from disk: the whole file is read into memory with one plain read and
// handed to the in-memory reader. A copy, unlike a mapping, cannot be cut short under the
// reader by a program that truncates the file.
#include "opt/load_opt.h"

#include "model/read_file.h"

namespace kesh {

StageResult LoadOpt(OptModel& model, const char* path) {
    FileBytes file;
    if (StageResult read = ReadFile(path, file); !read) return read;
    return LoadOptBytes(model, file.span());
}

}  // namespace kesh
