#include "fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace xltest {

std::filesystem::path scratch_dir(const std::string& test) {
    auto dir = std::filesystem::path(WPFORGE_BINARY_DIR) / "test-scratch" / "xl" / test;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string openpyxl(const std::string& arguments) {
    auto command = std::string("/usr/bin/python3 ") + WPFORGE_SOURCE_DIR + "/tests/xl/openpyxl_check.py " + arguments;
    std::string output;
    auto* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    std::array<char, 4096> buffer;
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

}  // namespace xltest
