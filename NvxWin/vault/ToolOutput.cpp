/*
 * Runs the program's command-line tools and reads what they leave in the scratch file: Run starts
 * a tool from the program folder and waits, ReadScratchLines splits the scratch file into lines,
 * DeleteScratchFile removes it, and Hex formats codes.
 */
#include "nvxwin/vault/ToolOutput.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "nvx/system/Paths.h"
#include "nvxwin/core/modNVXW.h"

namespace nvxwin::tool {

std::optional<std::int32_t> Run(const std::string& name, const std::string& arguments) {
    try {
        return RunAndWait(nvx::sys::ProgramFolder() + "/" + name, arguments);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> ReadScratchLines() {
    std::ifstream file(kScratchFile, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return std::nullopt;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find_first_of("\r\n", start)) != std::string::npos;) {
        lines.push_back(text.substr(start, end - start));
        // CR LF, a lone CR and a lone LF each end one line; nothing after a final line end adds no
        // empty line.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

void DeleteScratchFile() {
    ::unlink(kScratchFile);  // never a folder of that name, as remove() would
}

std::string Hex(std::int32_t code, bool twoDigits) {
    char digits[16];
    // The cast makes a negative code print as its 32-bit two's-complement digits, so -1 gives
    // FFFFFFFF.
    std::snprintf(digits, sizeof digits, twoDigits ? "%02X" : "%X", static_cast<std::uint32_t>(code));
    return digits;
}

}  // namespace nvxwin::tool
