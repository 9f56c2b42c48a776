#pragma once
// The registry file: the keys and values that COM registration writes and
// the host reads to find its add-ins. A small text format, one key per
// section, keys compared without regard to case as the Windows registry does:
//
//   [HKEY_LOCAL_MACHINE\Software\Microsoft\Office\Excel\Addins\wpforge.wpforges]
//   "FriendlyName"="wpforges"
//   "LoadBehavior"=dword:00000003
//   @="the key's default value"
//
// Strings escape \ and " with a backslash, line feed and carriage return
// as \n and \r. Saving writes a temporary file
// and renames it over the old one, so a reader never sees half a file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "com/guid.h"

namespace com {

using RegValue = std::variant<std::string, std::uint32_t>;

// A value name; "" is the key's default value (written "@").
struct RegEntry {
    std::string name;
    RegValue value;
    bool operator==(const RegEntry&) const = default;
};

struct RegKey {
    std::string path;
    std::vector<RegEntry> values;
    bool operator==(const RegKey&) const = default;
};

class Registry {
public:
    // WPFORGE_REGISTRY, else $XDG_CONFIG_HOME/wpforge/registry, else
    // ~/.config/wpforge/registry.
    static std::filesystem::path default_path();

    // A missing file is an empty registry; a malformed one throws com::Error
    // naming the file and line.
    static Registry load(const std::filesystem::path& file);
    static Registry parse(std::string_view text, const std::string& origin = "registry");
    std::string to_text() const;
    // Creates the folder when needed.
    void save(const std::filesystem::path& file) const;

    const RegKey* key(std::string_view path) const;
    // Creates the key when missing and sets or replaces the value.
    void set(std::string_view path, std::string_view name, RegValue value);
    // Creates an empty key when missing.
    void create_key(std::string_view path);
    std::optional<RegValue> get(std::string_view path, std::string_view name) const;
    std::optional<std::string> get_string(std::string_view path, std::string_view name) const;
    std::optional<std::uint32_t> get_dword(std::string_view path, std::string_view name) const;
    // Removes the key and its values (its sub-keys stay: they are keys of
    // their own). True when it existed.
    bool remove_key(std::string_view path);
    // Names of the direct sub-keys of a key, in file order.
    std::vector<std::string> subkeys(std::string_view path) const;
    const std::vector<RegKey>& keys() const { return keys_; }

private:
    RegKey* find(std::string_view path);
    std::vector<RegKey> keys_;
};

}  // namespace com
