/*
 * Tests com::Registry, a text registry in a .reg-like layout whose key paths and value names
 * compare without regard to case. It also tests com::register_server and unregister_server, which
 * write a server's class and add-in keys into such a file. A Registry is filled with set and
 * create_key, written with to_text or save, and read back with parse or load. parse reports errors
 * as name:line: message. default_path takes WPFORGE_REGISTRY first, then XDG_CONFIG_HOME, then
 * HOME/.config. The registration test starts from a file that already holds an unrelated key, to
 * show that registering adds keys after it and unregistering restores the file exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "com/registry.h"
#include "com/server.h"

#include "../support/leftovers.h"

namespace fs = std::filesystem;

namespace {

TEST(ComRegistry, WritesAndReadsKeysValuesAndEscapes) {
    com::Registry reg;
    // An empty value name is the key's default value, which the text writes as @.
    reg.set("HKEY_CLASSES_ROOT\\a.b", "", std::string("x \"quoted\" C:\\path"));
    // Newline and carriage return are written as escapes, so each value stays on one line.
    reg.set("HKEY_CLASSES_ROOT\\a.b", "Lines", std::string("one\n\rtwo"));
    reg.set("HKEY_CLASSES_ROOT\\a.b", "LoadBehavior", std::uint32_t{3});
    // create_key makes a key with no values, and to_text still writes its header and a blank line.
    reg.create_key("HKEY_CLASSES_ROOT\\a.b\\Empty");
    const std::string text = reg.to_text();
    // Keys come out in the order they were created, each followed by a blank line, and a dword is
    // written as 8 hex digits.
    EXPECT_EQ(text,
              "[HKEY_CLASSES_ROOT\\a.b]\n"
              "@=\"x \\\"quoted\\\" C:\\\\path\"\n"
              "\"Lines\"=\"one\\n\\rtwo\"\n"
              "\"LoadBehavior\"=dword:00000003\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\a.b\\Empty]\n"
              "\n");
    const com::Registry back = com::Registry::parse(text);
    // The key lists compare equal, so parse restores every path, value and their order.
    EXPECT_EQ(back.keys(), reg.keys());
    // Keys and value names compare without regard to case.
    EXPECT_EQ(back.get_dword("hkey_classes_root\\A.B", "loadbehavior"), 3u);
    EXPECT_EQ(back.get_string("HKEY_CLASSES_ROOT\\a.b", ""), "x \"quoted\" C:\\path");
    EXPECT_EQ(back.get_string("HKEY_CLASSES_ROOT\\a.b", "lines"), "one\n\rtwo");
    // subkeys lists only direct children, so it gives a.b but not a.b\Empty.
    EXPECT_EQ(back.subkeys("HKEY_CLASSES_ROOT"), std::vector<std::string>{"a.b"});
}

TEST(ComRegistry, ReportsTheLineOfMalformedText) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The second argument to parse is the name used in each message, and lines count from 1.
    for (const Case& c : {Case{"\"a\"=\"b\"\n", "f:1: a value before the first key"},
                          Case{"[k]\n\"a\"=\"b\n", "f:2: unterminated string"},
                          Case{"[k]\n\"a\"=dword:3\n", "f:2: a dword has 8 hex digits"},
                          Case{"[k\n", "f:1: a key line ends with ]"},
                          Case{"[k]\n\"a\"=\"b\" x\n", "f:2: text after the value"}}) {
        try {
            com::Registry::parse(c.text, "f");
            ADD_FAILURE() << c.text;
        } catch (const com::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ComRegistry, DefaultPathFollowsTheEnvironment) {
    const fs::path dir = fs::path(testing::TempDir()) / "registry-env";
    // WPFORGE_REGISTRY is taken as the whole file path.
    setenv("WPFORGE_REGISTRY", (dir / "r").c_str(), 1);
    EXPECT_EQ(com::Registry::default_path(), dir / "r");
    unsetenv("WPFORGE_REGISTRY");
    // XDG_CONFIG_HOME names a folder, and wpforge/registry is added below it.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(com::Registry::default_path(), dir / "wpforge" / "registry");
    unsetenv("XDG_CONFIG_HOME");
    // With neither variable set, the path falls back to HOME/.config/wpforge/registry.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(com::Registry::default_path(), fs::path("/home/someone/.config/wpforge/registry"));
}

com::ServerInfo sample_info() {
    com::ServerInfo i;
    // The three GUIDs differ only in their last byte: C1 for the class, C2 for the type library
    // and C3 for the interface.
    i.clsid = com::Guid::parse("{00000000-0000-0000-0000-0000000000C1}");
    i.libid = com::Guid::parse("{00000000-0000-0000-0000-0000000000C2}");
    i.iid = com::Guid::parse("{00000000-0000-0000-0000-0000000000C3}");
    // The library name and the coclass name form the ProgID wpforge.wpforges seen in the expected
    // keys.
    i.library = "wpforge";
    i.library_description = "wpforge Library";
    i.coclass = "wpforges";
    i.coclass_description = "wpforges Object";
    i.interface_name = "Iwpforges";
    i.friendly_name = "wpforges";
    return i;
}

TEST(ComRegistration, WritesExactlyTheClassAndAddinKeysAndUnregisterRemovesThem) {
    const fs::path file = fs::path(testing::TempDir()) / "registration" / "registry";
    fs::remove_all(file.parent_path());
    com::Registry other;
    other.set("HKEY_CURRENT_USER\\Software\\Other", "Keep", std::string("yes"));
    // The file is saved before registering, so registration must read it and keep the key.
    other.save(file);

    com::register_server(sample_info(), "/opt/wp/libwpforge.so", file);
    const com::Registry reg = com::Registry::load(file);
    const std::string clsid = "HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-0000000000C1}";
    const std::string typelib = "HKEY_CLASSES_ROOT\\TypeLib\\{00000000-0000-0000-0000-0000000000C2}\\1.0";
    const std::string iface = "HKEY_CLASSES_ROOT\\Interface\\{00000000-0000-0000-0000-0000000000C3}";
    const std::string addin = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Office\\Excel\\Addins\\wpforge.wpforges";
    std::vector<std::string> paths;
    for (const com::RegKey& k : reg.keys()) paths.push_back(k.path);
    // The existing key stays first, and the new keys follow in this order: the CLSID tree, the
    // ProgID key, the TypeLib tree with its linux subkey, the Interface tree, and last the Excel
    // add-in key under HKEY_LOCAL_MACHINE.
    EXPECT_EQ(paths, (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Other", clsid, clsid + "\\InprocServer32",
                                               clsid + "\\ProgID", clsid + "\\TypeLib", clsid + "\\Version",
                                               "HKEY_CLASSES_ROOT\\wpforge.wpforges",
                                               "HKEY_CLASSES_ROOT\\wpforge.wpforges\\CLSID", typelib,
                                               typelib + "\\0\\linux", iface, iface + "\\TypeLib", addin}));
    struct Value {
        std::string key, name;
        com::RegValue value;
    };
    // RegValue holds either a string or a dword, so each comparison checks the type as well as the
    // content.
    for (const Value& v : std::vector<Value>{
             {clsid, "", std::string("wpforges Object")},
             {clsid + "\\InprocServer32", "", std::string("/opt/wp/libwpforge.so")},
             {clsid + "\\InprocServer32", "ThreadingModel", std::string("Apartment")},
             {clsid + "\\ProgID", "", std::string("wpforge.wpforges")},
             {clsid + "\\TypeLib", "", std::string("{00000000-0000-0000-0000-0000000000C2}")},
             {"HKEY_CLASSES_ROOT\\wpforge.wpforges\\CLSID", "", std::string("{00000000-0000-0000-0000-0000000000C1}")},
             {typelib, "", std::string("wpforge Library")},
             {iface, "", std::string("Iwpforges")},
             {addin, "FriendlyName", std::string("wpforges")},
             {addin, "Description", std::string("")},
             {addin, "LoadBehavior", std::uint32_t{3}},
             {addin, "CommandLineSafe", std::uint32_t{0}},
         }) {
        EXPECT_EQ(reg.get(v.key, v.name), v.value) << v.key << " " << v.name;
    }
    // The add-in key holds these four values and no others.
    EXPECT_EQ(reg.key(addin)->values.size(), 4u);

    // Registering again changes nothing; unregistering leaves what was there.
    com::register_server(sample_info(), "/opt/wp/libwpforge.so", file);
    // The key list is unchanged, so registering twice adds no duplicate keys or values.
    EXPECT_EQ(com::Registry::load(file).keys(), reg.keys());
    com::unregister_server(sample_info(), "/opt/wp/libwpforge.so", file);
    // The result equals the file saved before registering, so no empty CLSID, TypeLib or Interface
    // parent keys remain.
    EXPECT_EQ(com::Registry::load(file).keys(), other.keys());
}

// A save writes a file of its own beside the registry and renames it: the
// user's files that merely look like temp files stay, and what a killed save
// left is removed.
TEST(ComRegistry, ASaveRemovesOnlyWhatKilledSavesLeft) {
    const fs::path folder = fs::path(testing::TempDir()) / "registry-save";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "registry";
    // These names look like temporary files, but they are not the save's own files, so they must
    // survive.
    const fs::path users[] = {folder / "registry.tmp", folder / "registry.new", folder / "registry.~1"};
    for (const fs::path& user : users) test_support::write_file(user, "mine");
    // This is a file named as a save by an ended process would leave it, and the save must delete
    // it.
    const fs::path killed = test_support::leftover_of(file, test_support::ended_process());
    test_support::write_file(killed);

    com::Registry reg;
    reg.set("HKEY_CURRENT_USER\\Software\\Other", "Keep", std::string("yes"));
    reg.save(file);

    EXPECT_FALSE(fs::exists(killed));
    std::vector<std::string> left;
    // Lists the folder after the save, expecting only the registry and the three user files, with
    // no temporary file of this save left over.
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"registry", "registry.new", "registry.tmp", "registry.~1"}));
    // Loading the saved file gives the same text, so the renamed file holds the full content.
    EXPECT_EQ(com::Registry::load(file).to_text(), reg.to_text());
}

}  // namespace
