#pragma once
// File helpers shared by the tests.

#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testfiles {

// The whole file as bytes; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` as the whole file.
inline void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// An empty folder in the run's private temporary folder, named after the
// running test (or `name`).
inline std::filesystem::path freshFolder(const std::string& name = {})
{
    const std::string leaf = name.empty() ? ::testing::UnitTest::GetInstance()->current_test_info()->name() : name;
    const std::filesystem::path dir = platform::folders::tempFolder() / leaf;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs a shell command; its exit status and what it wrote (both streams).
struct CommandResult {
    int status = -1;
    std::string output;
};
inline CommandResult runCommand(const std::string& command)
{
    CommandResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    r.status = pclose(p);
    return r;
}

} // namespace testfiles
