#include "com/loader.h"

#include <dlfcn.h>

#include <algorithm>

#include "text/text.h"


namespace com {
namespace {

template <class Fn>
Fn entry(void* handle, const char* name, const std::filesystem::path& file) {
    void* symbol = dlsym(handle, name);
    if (!symbol) throw Error(file.string() + " has no entry point " + name, file);
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

Library::Library(const std::filesystem::path& file) : file_(file) {
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        std::error_code ec;
        throw Error(std::filesystem::exists(file, ec) ? os::FailureKind::other : os::FailureKind::missing,
                    "cannot load " + file.string() + ": " + dlerror(), file);
    }
    try {
        get_class_object_ = entry<DllGetClassObjectFn>(handle_, "DllGetClassObject", file);
        can_unload_now_ = entry<DllCanUnloadNowFn>(handle_, "DllCanUnloadNow", file);
        register_ = entry<DllRegisterServerFn>(handle_, "DllRegisterServer", file);
        unregister_ = entry<DllUnregisterServerFn>(handle_, "DllUnregisterServer", file);
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

Library::~Library() {
    // A library whose objects are still alive stays mapped: their code is in it.
    if (can_unload_now()) dlclose(handle_);
}

void Library::register_server() {
    if (register_() != hr_ok) throw Error("DllRegisterServer of " + file_.string() + " failed", file_);
}

void Library::unregister_server() {
    if (unregister_() != hr_ok) throw Error("DllUnregisterServer of " + file_.string() + " failed", file_);
}

Ptr<IClassFactory> Library::class_factory(const Guid& clsid) {
    void* out = nullptr;
    if (get_class_object_(&clsid, &IClassFactory::iid, &out) != hr_ok || !out)
        throw Error(file_.string() + " has no class " + clsid.text(), file_);
    return Ptr<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
}

bool Library::can_unload_now() { return can_unload_now_() == hr_ok; }

std::vector<RegisteredAddin> registered_addins(const Registry& registry, std::string_view host_app) {
    std::vector<RegisteredAddin> found;
    for (bool all_users : {true, false}) {
        const std::string base = addins_key(all_users, host_app);
        for (const std::string& prog_id : registry.subkeys(base)) {
            // Registered for all users and for this one: loaded once.
            if (std::any_of(found.begin(), found.end(), [&](const auto& a) { return text::iequals(a.prog_id, prog_id); }))
                continue;
            const std::string key = base + '\\' + prog_id;
            const auto clsid = registry.get_string("HKEY_CLASSES_ROOT\\" + prog_id + "\\CLSID", "");
            if (!clsid) continue;
            const auto library = registry.get_string("HKEY_CLASSES_ROOT\\CLSID\\" + *clsid + "\\InprocServer32", "");
            if (!library) continue;
            RegisteredAddin a;
            a.prog_id = prog_id;
            a.friendly_name = registry.get_string(key, "FriendlyName").value_or(prog_id);
            a.load_behavior = registry.get_dword(key, "LoadBehavior").value_or(0);
            try {
                a.clsid = Guid::parse(*clsid);
            } catch (const Error&) {
                continue;
            }
            a.library = *library;
            found.push_back(std::move(a));
        }
    }
    return found;
}

Addin::Addin(const RegisteredAddin& registered, const HostServices& services)
    : registered_(registered), services_(services), library_(std::make_unique<Library>(registered.library)) {
    {
        const Ptr<IClassFactory> factory = library_->class_factory(registered.clsid);
        object_ = Ptr<IAddin>::adopt(static_cast<IAddin*>(factory->create_instance(IAddin::iid)));
    }
    if (!object_) throw Error(registered.prog_id + " is not an add-in");
    object_->on_connection(site_);
    if (const auto ribbon = object_.query<IRibbonExtensibility>()) ribbon_ = Ribbon::parse(ribbon->custom_ui());
}

Addin::~Addin() {
    try {
        disconnect();
    } catch (...) {
        // The host is closing; nothing can be done about an add-in that fails now.
    }
}

xl::Application& Addin::Site::application() {
    if (!addin_.services_.application) throw Error("the host has no spreadsheet application");
    return *addin_.services_.application;
}

void Addin::startup_complete() {
    if (object_) object_->on_startup_complete();
}

void Addin::begin_shutdown() {
    if (object_) object_->on_begin_shutdown();
}

void Addin::disconnect() {
    if (!object_) return;
    // Released, then unloaded, whatever the add-in's last events do.
    struct Unload {
        std::unique_ptr<Library>& library;
        ~Unload() { library.reset(); }
    } unload{library_};
    const Ptr<IAddin> object = std::move(object_);
    object->on_disconnection();
    object->on_finalize();
}

bool Addin::invoke(std::string_view handler) { return object_ && object_->invoke(handler); }

}  // namespace com
