#include "engine/debug_trace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each case traces into its own file through the WPFORGE_TRACE setting.
class Trace : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("trace-test-" + std::to_string(getpid()));
    fs::path file = dir / "test.txt";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        use(file);
    }
    void TearDown() override { fs::remove_all(dir); }

    static void use(const fs::path& p) { setenv("WPFORGE_TRACE", p.c_str(), 1); }

    std::string bytes() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(Trace, DebugLogWithoutAFileStartsItWithTestLine) {
    Udebug::DebugLog("ASHEET.nameSheet1");
    EXPECT_EQ(bytes(), "test:\r\nASHEET.nameSheet1\r\n");
}

TEST_F(Trace, WriteLogWithoutAFileStartsItToo) {
    Udebug::WriteLog("=========");
    EXPECT_EQ(bytes(), "test:\r\n=========\r\n");
}

TEST_F(Trace, ResetAndClearLeaveOnlyTheTestLine) {
    for (int i = 0; i < 2000; ++i) Udebug::WriteLog("a long trace line " + std::to_string(i));
    Udebug::ResetLog();
    EXPECT_EQ(bytes(), "test:\r\n");
    Udebug::WriteLog("x");
    Udebug::ClearLog();
    EXPECT_EQ(bytes(), "test:\r\n");
}

TEST_F(Trace, LinesAppearInCallOrderAndAnEmptyTextIsAnEmptyLine) {
    Udebug::ClearLog();
    Udebug::WriteLog("first");
    Udebug::DebugLog("");
    Udebug::WriteLog("second");
    EXPECT_EQ(bytes(), "test:\r\nfirst\r\n\r\nsecond\r\n");
}

TEST_F(Trace, TextIsWrittenInCodePage936) {
    Udebug::ClearLog();
    Udebug::WriteLog("行3 :借");
    Udebug::WriteLog("长度  ： 2");
    // 行 D0 D0, 借 BD E8, 长 B3 A4, 度 B6 C8, ： A3 BA
    EXPECT_EQ(bytes(), "test:\r\n"
                       "\xD0\xD0" "3 :\xBD\xE8\r\n"
                       "\xB3\xA4\xB6\xC8  \xA3\xBA 2\r\n");
}

TEST_F(Trace, AnUnwritableTraceNeverFailsTheCaller) {
    const fs::path unwritable[] = {
        dir / "no-such-folder" / "test.txt",  // missing folder
        dir,                                  // a folder, not a file
    };
    for (const fs::path& p : unwritable) {
        SCOPED_TRACE(p.string());
        use(p);
        EXPECT_NO_THROW(Udebug::ResetLog());
        EXPECT_NO_THROW(Udebug::ClearLog());
        EXPECT_NO_THROW(Udebug::WriteLog("x"));
        EXPECT_NO_THROW(Udebug::DebugLog("y"));
    }
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
    EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
