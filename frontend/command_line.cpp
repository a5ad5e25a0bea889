/*
 * Reads the raw command line before any window opens. It finds the texture switch anywhere in the
 * joined words, and it answers "--version" or "--help" with text for the caller to print.
 */
#include "frontend/command_line.h"

#include "frontend/dialog_texts.h"

namespace kesh {

std::string JoinArguments(int argc, const char* const* argv) {
    std::string text;
    // Starts at 1 to skip the program name. With only the name, the text stays empty.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

bool HasTextureSwitch(std::string_view commandLine) {
    return commandLine.find("allow_textures") != std::string_view::npos;
}

InfoRequest FindInfoRequest(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // Only whole words match, and the first one found wins: "--help --version" asks for help.
        if (word == "--version") return InfoRequest::Version;
        if (word == "--help") return InfoRequest::Help;
    }
    return InfoRequest::None;
}

std::string InfoText(InfoRequest request) {
    switch (request) {
        case InfoRequest::None:
            return {};
        case InfoRequest::Version:
            return kVersionLine + "\n";
        case InfoRequest::Help:
            return "Usage: kesh [allow_textures]\n"
                   "Opens the dialog that converts OPT ship models into 3DO models.\n"
                   "  allow_textures  also write every texture as a MAT file for a colour map\n"
                   "  --help          print this text and exit\n"
                   "  --version       print the version and exit\n"
                   "Other words are ignored. For batches and scripts, use kesh-convert.\n";
    }
    // Not reached for the named values; it covers any other value the enum type can hold.
    return {};
}

}  // namespace kesh
