#pragma once

// Shared by the fuzz targets that read files: a private scratch folder that lives for the whole run, and
// plain file helpers that report failures of the harness itself by aborting (never as a finding of the
// reader under test).
#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zavo::fuzz {

// Set ZAVO_FUZZ_VERBOSE=1 to see why each input was refused, for checking seeds by hand.
inline bool verbose() {
    static const bool on = std::getenv("ZAVO_FUZZ_VERBOSE") != nullptr;
    return on;
}

inline void report(const char* what, const char* message) {
    if (verbose())
        std::fprintf(stderr, "%s: %s\n", what, message);
}

// Readers log what they refuse; thousands of lines a second would only slow the run down.
inline void silenceQtMessages() {
    if (!verbose())
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

[[noreturn]] inline void harnessFailure(const char* what) {
    std::fprintf(stderr, "fuzz harness failure: %s\n", what);
    std::abort();
}

// One folder per process, in memory when the system offers it, so each input costs no disk writes. It is
// removed at a normal exit; after a crash it stays, holding the files of the input that crashed (set
// ZAVO_FUZZ_KEEP=1 to keep it after a normal run too, e.g. to copy a package laid out from one input).
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        pattern += "/zavo-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            harnessFailure("cannot make the scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        if (std::getenv("ZAVO_FUZZ_KEEP"))
            std::fprintf(stderr, "scratch folder kept: %s\n", path_.c_str());
        else
            std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

// An empty folder `name` in the scratch folder, whatever an earlier input left there.
inline std::filesystem::path freshFolder(const std::string& name) {
    const std::filesystem::path folder = scratchFolder() / name;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error || !std::filesystem::create_directory(folder, error) || error)
        harnessFailure("cannot reset a scratch folder");
    return folder;
}

inline void writeFile(const std::filesystem::path& path, const QByteArray& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        harnessFailure("cannot create a file");
    const bool written =
        bytes.isEmpty() || std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file) ==
                               static_cast<std::size_t>(bytes.size());
    if (std::fclose(file) != 0 || !written)
        harnessFailure("cannot write a file");
}

// Reads a file the harness itself expects to be there; its absence is a failure of the harness.
inline QByteArray readFile(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        harnessFailure("cannot open a file");
    QByteArray bytes;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(count));
    std::fclose(file);
    return bytes;
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace zavo::fuzz
