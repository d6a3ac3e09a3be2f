/*
 * Writes a shader text to a scratch directory, runs the external compiler on it through the shell
 * and turns exit status and printed output into one verdict. Without a compiler it returns early
 * with a failed result and a message, touching no files. Otherwise each check owns its directory
 * from creation to removal.
 */
#include "support/glslang_check.h"

#include <sys/wait.h>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Quenvaro::testing {

namespace {

#ifdef KYREL_GLSLANG_VALIDATOR
constexpr const char* kCompiler = KYREL_GLSLANG_VALIDATOR;
#else
constexpr const char* kCompiler = "";
#endif

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string Numbered(const std::string& text) {
    std::ostringstream out;
    std::istringstream in(text);
    std::string line;
    int number = 1;
    while (std::getline(in, line)) {
        out << number++ << ": " << line << "\n";
    }
    return out.str();
}

// A directory of its own for each check, so that tests running side by side never share files.
std::filesystem::path MakeScratchDirectory() {
    // The process ID separates test programs running at once; the atomic counter separates checks
    // within one process, threads included.
    static std::atomic<int> counter{0};
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kyrel_glslang_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

bool GlslangAvailable() {
    return kCompiler[0] != '\0' && std::filesystem::exists(kCompiler);
}

GlslangResult CheckWithGlslang(const std::string& text, GlslangStage stage) {
    GlslangResult result;
    if (!GlslangAvailable()) {
        result.output = "glslangValidator was not found when the tests were configured";
        return result;
    }
    const std::filesystem::path dir = MakeScratchDirectory();
    const bool pixel = stage == GlslangStage::kPixel;
    const std::filesystem::path source = dir / (pixel ? "program.frag" : "program.vert");
    const std::filesystem::path binary = dir / "program.spv";
    {
        // The inner scope closes the file, so the text is flushed before the compiler opens it.
        std::ofstream file(source, std::ios::binary);
        file << text;
    }
    const std::string command = Quoted(kCompiler) + " -D -V -e Main --hlsl-dx9-compatible -S " +
                                (pixel ? "frag " : "vert ") + Quoted(source.string()) + " -o " +
                                Quoted(binary.string()) + " 2>&1";
    std::string output;
    // Stays -1 if the pipe cannot be opened, which counts as a failure below.
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
            output.append(buffer, got);
        }
        status = ::pclose(pipe);
    }
    const bool exited_cleanly = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Searched before the source is appended, so these words in the shader text itself cannot fail
    // it.
    const bool complained = output.find("WARNING") != std::string::npos || output.find("ERROR") != std::string::npos;
    result.ok = exited_cleanly && !complained;
    result.output = output;
    if (!result.ok) {
        result.output += "\n--- text ---\n" + Numbered(text);
    }
    std::error_code ignored;
    // With an error code given, a failed removal does not throw and the verdict stands.
    std::filesystem::remove_all(dir, ignored);
    return result;
}

}  // namespace Quenvaro::testing
