#pragma once
// The add-in library's side of loading and registration. An add-in library
// describes itself in a ServerInfo, keeps one Server and exports the four
// entry points with COM_SERVER_EXPORTS:
//
//   com::Server& server() {
//       static com::Server s(info, [] { return com::Ptr<com::IUnknown>(...); });
//       return s;
//   }
//   COM_SERVER_EXPORTS(server())
//
// The entry points return result codes (they are the C boundary between
// two shared objects: no exception crosses it).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "com/addin.h"
#include "com/registry.h"

namespace com {

// Result codes of the C entry points.
inline constexpr int hr_ok = 0;
inline constexpr int hr_false = 1;  // DllCanUnloadNow: objects still alive
inline constexpr int hr_fail = -1;
inline constexpr int hr_no_interface = -2;
inline constexpr int hr_class_not_available = -3;

extern "C" {
using DllGetClassObjectFn = int (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = int (*)();
using DllRegisterServerFn = int (*)();
using DllUnregisterServerFn = int (*)();
}

struct ServerInfo {
    Guid clsid;
    Guid libid;  // the type library
    Guid iid;    // the add-in object's dispatch interface
    std::string library;                // "wpforge"
    std::string library_description;    // "wpforge Library"
    std::string coclass;                // "wpforges"
    std::string coclass_description;    // "wpforges Object"
    std::string interface_name;         // "Iwpforges"
    std::string type_library_version = "1.0";
    // The host's add-in key.
    std::string host_app{kHostApp};
    std::string friendly_name;
    std::string description;
    std::uint32_t load_behavior = 3;  // load at start-up
    bool command_line_safe = false;
    bool all_users = true;  // under HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER

    // "library.coclass"
    std::string prog_id() const { return library + '.' + coclass; }
};

// Where hosts look for their add-ins.
std::string addins_key(bool all_users, std::string_view host_app);

// Every key registration writes, in order, with its values.
std::vector<RegKey> registration_keys(const ServerInfo& info, const std::filesystem::path& library_file);

// Writes the keys into the registry file (values already there are
// replaced) / removes exactly those keys.
void register_server(const ServerInfo& info, const std::filesystem::path& library_file,
                     const std::filesystem::path& registry_file);
void unregister_server(const ServerInfo& info, const std::filesystem::path& library_file,
                       const std::filesystem::path& registry_file);

// The file of the shared object this copy of the layer is linked into.
std::filesystem::path this_library_file();

class Server {
public:
    using Create = std::function<Ptr<IUnknown>()>;
    Server(ServerInfo info, Create create) : info_(std::move(info)), create_(std::move(create)) {}

    const ServerInfo& info() const { return info_; }
    // The library's folder, as the factory records it.
    std::filesystem::path folder() const { return this_library_file().parent_path(); }

    int get_class_object(const Guid* clsid, const Guid* iid, void** out);
    int can_unload_now() const;
    // Into Registry::default_path(); a failure is told on stderr.
    int register_server() const;
    int unregister_server() const;

private:
    int registration(const char* entry,
                     void (*change)(const ServerInfo&, const std::filesystem::path&, const std::filesystem::path&)) const;

    ServerInfo info_;
    Create create_;
};

}  // namespace com

#define COM_SERVER_EXPORTS(server)                                                                      \
    extern "C" __attribute__((visibility("default"))) int DllGetClassObject(                          \
        const ::com::Guid* clsid, const ::com::Guid* iid, void** out) {                               \
        return (server).get_class_object(clsid, iid, out);                                            \
    }                                                                                                 \
    extern "C" __attribute__((visibility("default"))) int DllCanUnloadNow() {                         \
        return (server).can_unload_now();                                                             \
    }                                                                                                 \
    extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {                       \
        return (server).register_server();                                                            \
    }                                                                                                 \
    extern "C" __attribute__((visibility("default"))) int DllUnregisterServer() {                     \
        return (server).unregister_server();                                                          \
    }
