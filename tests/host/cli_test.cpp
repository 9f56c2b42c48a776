#include <cstdio>

#include "fixture.h"
#include "xl/xl.h"

namespace {

using host_test::HostTest;

struct Outcome {
    int status;
    std::string out;
};

Outcome run(const std::string& args) {
    const std::string command = std::string(SHEETHOST) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    while (const std::size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

class HostCli : public HostTest {};

TEST_F(HostCli, RegistersAndUnregistersALibrary) {
    com::Library(TEST_ADDIN).unregister_server();
    ASSERT_TRUE(com::Registry::load(registry_file).keys().empty());
    EXPECT_EQ(run("--register " + quoted(TEST_ADDIN)).status, 0);
    EXPECT_EQ(com::registered_addins(com::Registry::load(registry_file)).size(), 1u);
    EXPECT_EQ(run("--unregister " + quoted(TEST_ADDIN)).status, 0);
    EXPECT_TRUE(com::Registry::load(registry_file).keys().empty());
    const Outcome missing = run("--register /nonexistent/lib.so");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot load /nonexistent/lib.so"), std::string::npos) << missing.out;
}

TEST_F(HostCli, ABatchScriptDumpsTheRibbonWithoutAWindow) {
    const auto script = write("s.txt", "dump ribbon\nclick ribbon \"测试/第一组/甲\"\n");
    const Outcome r = run("--batch " + quoted(script));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("message plain \"\" \"connect\"\n"
                         "message plain \"\" \"startup complete\"\n"
                         "tab \"文件\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tab \"测试\"\n  group \"第一组\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("message info \"提示\" \"你好\"\n"
                         "message plain \"\" \"begin shutdown\"\n"
                         "message plain \"\" \"disconnect\"\n"
                         "message plain \"\" \"finalize\"\n"),
              std::string::npos)
        << r.out;
}

TEST_F(HostCli, AFailingLineStopsTheScriptWithItsNumber) {
    const auto script = write("s.txt", "new\nsheet \"nosuch\"\nclick ribbon \"测试/第一组/甲\"\n");
    const Outcome r = run("--batch " + quoted(script));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(": line 2: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("你好"), std::string::npos) << r.out;
    EXPECT_EQ(run("--bogus").status, 2);
}

TEST_F(HostCli, FilesNamedOnTheCommandLineOpenAtStart) {
    const auto book = dir / "b.xlsx";
    {
        xl::Application app;
        xl::Workbook& wb = app.workbooks().add();
        wb.sheets().item(1).range("A1").set_value("在此");
        wb.save_as(book);
    }
    const auto script = write("s.txt", "cells \"A1\"\n");
    const Outcome r = run("--batch " + quoted(script) + " " + quoted(book));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("在此\n"), std::string::npos) << r.out;
}

}  // namespace
