/*
 * Runs the com loader against the test add-in library, covering registration, lookup in the
 * registry, the connection events, command bars, the ribbon and calling handlers by name. Each
 * test first registers TEST_ADDIN into a registry file in a folder for its own process and points
 * WPFORGE_REGISTRY at that file. It then reads back the registered add-ins. com::Addin takes one
 * of those entries plus HostServices, whose messages go to a scripted recorder, so each event and
 * handler is checked by the text it shows. After disconnect, handlers no longer run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "com/loader.h"
#include "os/os.h"
#include "ui/scripted.h"

namespace fs = std::filesystem;

namespace {

class ComLoader : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes from sharing one file, and
        // remove_all clears what an earlier run left, so only this registration is present.
        registry_file = fs::path(testing::TempDir()) / ("loader-" + std::to_string(getpid())) / "registry";
        fs::remove_all(registry_file.parent_path());
        setenv("WPFORGE_REGISTRY", registry_file.c_str(), 1);
        com::Library(TEST_ADDIN).register_server();
        services.messages = messages;
        services.desktop = std::make_shared<os::RecordingDesktop>();
    }

    // Keeps only the message texts, in the order they were shown, and drops kind and caption.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (const ui::Message& m : messages->log()) texts.push_back(m.text);
        return texts;
    }

    fs::path registry_file;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    com::HostServices services;
};

TEST_F(ComLoader, FindsTheRegisteredAddinAndItsLibrary) {
    const auto addins = com::registered_addins(com::Registry::load(registry_file));
    ASSERT_EQ(addins.size(), 1u);
    EXPECT_EQ(addins[0].prog_id, "testaddin.testaddins");
    EXPECT_EQ(addins[0].friendly_name, "testaddins");
    EXPECT_EQ(addins[0].load_behavior, 3u);
    // The entry holds the resolved path, so it is compared with the canonical form of TEST_ADDIN.
    EXPECT_EQ(addins[0].library, fs::canonical(TEST_ADDIN));

    // Registered for this user as well: still one add-in.
    com::Registry reg = com::Registry::load(registry_file);
    // This adds a per-user entry for the same prog id beside the machine-wide one, and
    // registered_addins counts it once.
    reg.set("HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Excel\\Addins\\testaddin.testaddins", "LoadBehavior",
            std::uint32_t{3});
    EXPECT_EQ(com::registered_addins(reg).size(), 1u);
    // Another host's add-ins are not this host's.
    EXPECT_TRUE(com::registered_addins(reg, "Word").empty());

    com::Library(TEST_ADDIN).unregister_server();
    EXPECT_TRUE(com::registered_addins(com::Registry::load(registry_file)).empty());
    // Unregistering removes every key, with no empty parent keys left behind.
    EXPECT_TRUE(com::Registry::load(registry_file).keys().empty());
}

TEST_F(ComLoader, RunsTheEventsInOrderAndInvokesHandlersByName) {
    const auto addins = com::registered_addins(com::Registry::load(registry_file));
    ASSERT_EQ(addins.size(), 1u);
    com::Addin addin(addins[0], services);
    // Until startup_complete the bar stays hidden, and a button without a handler is dumped with
    // no arrow.
    EXPECT_EQ(addin.command_bars().dump(),
              "bar \"Custom 1\" hidden\n"
              "  popup \"弹出\"\n"
              "    button \"    第一项\" -> hello\n"
              "    button \"无处理\"\n");
    addin.startup_complete();
    EXPECT_TRUE(addin.command_bars().bars().front().visible);

    EXPECT_TRUE(addin.invoke("hello"));
    EXPECT_FALSE(addin.invoke("nosuch"));
    // The rename handler changes the group label, and ribbon() shows the change at once.
    EXPECT_TRUE(addin.invoke("rename"));
    EXPECT_EQ(addin.ribbon().tabs()[0].groups[0].label, "  新名字  ");

    addin.begin_shutdown();
    addin.disconnect();
    EXPECT_FALSE(addin.connected());
    EXPECT_FALSE(addin.invoke("hello"));
    // connect comes from constructing the Addin, the third text comes from the hello handler, and
    // finalize follows disconnect.
    EXPECT_EQ(shown(), (std::vector<std::string>{"connect", "startup complete", "你好", "begin shutdown", "disconnect",
                                                 "finalize"}));
    // The third entry is the hello handler's message, shown as info with its own caption.
    EXPECT_EQ(messages->log()[2].kind, ui::Kind::info);
    EXPECT_EQ(messages->log()[2].caption, "提示");
}

TEST_F(ComLoader, ReadsTheRibbonWhenConnected) {
    // at(0) throws if no add-in is registered, which fails this test.
    com::Addin addin(com::registered_addins(com::Registry::load(registry_file)).at(0), services);
    // The dump keeps label spaces as given, marks hidden and large items, and shows the nosuch
    // target even though no handler has that name.
    EXPECT_EQ(addin.ribbon().dump(),
              "tab \"测试\"\n"
              "  group \"第一组\"\n"
              "    menu \"菜单  一 \" large\n"
              "      button \"甲\" -> hello\n"
              "      separator\n"
              "      button \"乙\"\n"
              "    button \"隐藏\" hidden -> hello\n"
              "    button \"改名\" large -> rename\n"
              "    button \"未知\" -> nosuch\n");
}

TEST_F(ComLoader, ReportsALibraryThatCannotBeLoaded) {
    // Constructing a Library throws when the file cannot be loaded.
    EXPECT_THROW(com::Library("/nonexistent/libnothing.so"), com::Error);
    // The library exists, but it does not serve this clsid, so constructing the Addin throws.
    com::RegisteredAddin missing;
    missing.prog_id = "x.y";
    missing.library = TEST_ADDIN;
    missing.clsid = com::Guid::parse("{00000000-0000-0000-0000-000000000099}");
    EXPECT_THROW(com::Addin(missing, services), com::Error);
}

}  // namespace
