/*
 * Implements the add-in library's side of loading and registration. get_class_object answers the
 * host with a fresh Factory, whose create_instance runs the Server's Create callback and asks the
 * new object for the requested interface. register_server and unregister_server take the list from
 * registration_keys and write or delete those keys in a registry file that is loaded and then
 * saved. Server::registration runs either one against this library's own path and the default
 * registry file, turning exceptions into result codes. live_objects is the counter that Object
 * construction and destruction adjust and can_unload_now reads.
 */
#include "com/server.h"

#include <dlfcn.h>

#include <cstdio>

namespace com {
namespace {

// The prefix for every key under the classes root; the escaped backslash is one backslash in the
// key path.
const std::string classes = "HKEY_CLASSES_ROOT\\";

// Creates a new add-in object per call (instancing multi).
class Factory final : public Object<IClassFactory> {
public:
    explicit Factory(const Server::Create& create) : create_(create) {}
    // The Ptr from create_ drops its reference when it goes out of scope, so the caller keeps only
    // the one that query_interface added. If the object lacks the interface, that reference is
    // dropped here and nullptr is returned. A null from create_ also gives nullptr.
    void* create_instance(const Guid& iid) override {
        const Ptr<IUnknown> object = create_();
        return object ? object->query_interface(iid) : nullptr;
    }

private:
    Server::Create create_;
};

// Prints the entry point's name and the exception text to stderr and returns hr_fail, so callers
// can return the result directly.
int report(const char* what, const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", what, e.what());
    return hr_fail;
}

}  // namespace

// A function-local static, so the counter exists before the first Object is built, whatever order
// this shared object's other statics are initialised in.
std::atomic<long>& live_objects() {
    static std::atomic<long> count{0};
    return count;
}

// Example: all_users true and host_app "X" give
// HKEY_LOCAL_MACHINE\Software\Microsoft\Office\X\Addins.
std::string addins_key(bool all_users, std::string_view host_app) {
    return std::string(all_users ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") + "\\Software\\Microsoft\\Office\\" +
           std::string(host_app) + "\\Addins";
}

// The library path is made absolute and normalised lexically, without resolving symlinks, so
// registering from a relative path still records a full location. The add-in key is last and is
// named by the ProgID under the host's Addins key. LoadBehavior is stored as a number, and
// CommandLineSafe as 1 or 0.
std::vector<RegKey> registration_keys(const ServerInfo& info, const std::filesystem::path& library_file) {
    const std::string clsid = info.clsid.text();
    const std::string libid = info.libid.text();
    const std::string clsid_key = classes + "CLSID\\" + clsid;
    const std::string typelib_key = classes + "TypeLib\\" + libid + '\\' + info.type_library_version;
    const std::string interface_key = classes + "Interface\\" + info.iid.text();
    const std::string path = std::filesystem::absolute(library_file).lexically_normal().string();
    return {
        {clsid_key, {{"", info.coclass_description}}},
        {clsid_key + "\\InprocServer32", {{"", path}, {"ThreadingModel", std::string("Apartment")}}},
        {clsid_key + "\\ProgID", {{"", info.prog_id()}}},
        {clsid_key + "\\TypeLib", {{"", libid}}},
        {clsid_key + "\\Version", {{"", info.type_library_version}}},
        {classes + info.prog_id(), {{"", info.coclass_description}}},
        {classes + info.prog_id() + "\\CLSID", {{"", clsid}}},
        {typelib_key, {{"", info.library_description}}},
        {typelib_key + "\\0\\linux", {{"", path}}},
        {interface_key, {{"", info.interface_name}}},
        {interface_key + "\\TypeLib", {{"", libid}, {"Version", info.type_library_version}}},
        {addins_key(info.all_users, info.host_app) + '\\' + info.prog_id(),
         {{"FriendlyName", info.friendly_name},
          {"Description", info.description},
          {"LoadBehavior", info.load_behavior},
          {"CommandLineSafe", std::uint32_t{info.command_line_safe ? 1u : 0u}}}},
    };
}

// Keys are created in list order, with each CLSID key before its subkeys, and each key is created
// before its values are set. The file is saved once, after every key is written.
void register_server(const ServerInfo& info, const std::filesystem::path& library_file,
                     const std::filesystem::path& registry_file) {
    Registry reg = Registry::load(registry_file);
    for (const RegKey& key : registration_keys(info, library_file)) {
        reg.create_key(key.path);
        for (const RegEntry& e : key.values) reg.set(key.path, e.name, e.value);
    }
    reg.save(registry_file);
}

// Only the listed key paths are removed, in registration order. library_file affects only values,
// never key paths, so any path yields the same removals.
void unregister_server(const ServerInfo& info, const std::filesystem::path& library_file,
                       const std::filesystem::path& registry_file) {
    Registry reg = Registry::load(registry_file);
    for (const RegKey& key : registration_keys(info, library_file)) reg.remove_key(key.path);
    reg.save(registry_file);
}

// dladdr on this function's own address names the shared object that holds this code, not the host
// executable. canonical resolves symlinks and throws if the file no longer exists.
std::filesystem::path this_library_file() {
    Dl_info where{};
    if (!dladdr(reinterpret_cast<void*>(&this_library_file), &where) || !where.dli_fname)
        throw Error("cannot tell which file this code was loaded from");
    return std::filesystem::canonical(where.dli_fname);
}

// Null arguments fail before *out is touched; otherwise *out is cleared first, so it is null on
// every other failure. Only the single CLSID in info_ is served. The factory's creation reference
// is dropped on return, leaving the caller the reference added by query_interface, or destroying
// the factory when the interface is not offered.
int Server::get_class_object(const Guid* clsid, const Guid* iid, void** out) {
    if (!clsid || !iid || !out) return hr_fail;
    *out = nullptr;
    if (!(*clsid == info_.clsid)) return hr_class_not_available;
    try {
        const Ptr<Factory> factory = make<Factory>(create_);
        *out = factory->query_interface(*iid);
        return *out ? hr_ok : hr_no_interface;
    } catch (const std::exception& e) {
        return report("DllGetClassObject", e);
    }
}

// Factories are Objects too, so a factory that has not been released keeps the library from
// unloading.
int Server::can_unload_now() const { return live_objects() == 0 ? hr_ok : hr_false; }

int Server::register_server() const { return registration("DllRegisterServer", com::register_server); }

int Server::unregister_server() const { return registration("DllUnregisterServer", com::unregister_server); }

// this_library_file and Registry::default_path are evaluated inside the try, so their failures are
// reported as codes and never escape the C entry point.
int Server::registration(const char* entry,
                         void (*change)(const ServerInfo&, const std::filesystem::path&, const std::filesystem::path&)) const {
    try {
        change(info_, this_library_file(), Registry::default_path());
        return hr_ok;
    } catch (const std::exception& e) {
        return report(entry, e);
    }
}

}  // namespace com
