// What the dialog tests compare a row's result and tooltip with: a file's failure in the
// command line's words.
#pragma once

#include <string>

#include "frontend/run_messages.h"
#include "run/run.h"

namespace kesh::test {

// The failure of a file as the command line words it, without the file's path; its warnings
// left out.
inline std::string FailureWords(const FileOutcome& file) {
    std::string words;
    for (const std::string& line : DescribeFile(file)) {
        const std::string text = line.substr(file.inputPath.size() + 2);
        if (text.starts_with("warning: ")) continue;
        words += (words.empty() ? "" : "; ") + text;
    }
    return words;
}

}  // namespace kesh::test
