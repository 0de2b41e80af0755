// One libFuzzer target: LEXITRAK_FUZZ_CHECK names the check of fuzz/Checks.h
// it runs on each input.
#include "fuzz/Checks.h"
#ifdef LEXITRAK_FUZZ_HEADER
#include LEXITRAK_FUZZ_HEADER // a check that needs more than the parsers' libraries
#endif

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Scratch files in memory: the checks write and sync files on every input.
    if (!std::getenv("TMPDIR") && access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
#ifdef LEXITRAK_FUZZ_GUI
    static QGuiApplication app(*argc, *argv); // fonts and text documents
#else
    static QCoreApplication app(*argc, *argv); // text codecs and file names as in the program
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzcheck::LEXITRAK_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
