/*
 * Builds a temporary's name from the target's folder, a '.', a shortened target name and the
 * unique characters.
 */
#include "model/output_file.h"

#include <string>

#include "model/paths.h"

namespace kesh {

namespace {

constexpr size_t kUniqueChars = 6;

}  // namespace

std::string TemporaryNameFor(const std::string& target, const std::string& unique) {
    const std::string_view name = BaseName(target);
    const std::string folder = target.substr(0, target.size() - name.size());
    // Dropping seven characters keeps the length: "ship.3do" keeps "s", giving ".s" plus six,
    // eight characters.
    const size_t kept = name.size() > 1 + kUniqueChars ? name.size() - 1 - kUniqueChars : 0;
    return folder + "." + std::string(name.substr(0, kept)) + unique;
}

}  // namespace kesh
