#pragma once
// The host's side of loading: find the registered add-ins, load their
// libraries and hold each connected add-in with its ribbon and command bars.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/addin.h"
#include "com/registry.h"
#include "com/server.h"

namespace com {

// A loaded add-in library with its four entry points. Unloads when
// destroyed, unless an object of the library is still alive.
class Library {
public:
    // Throws com::Error with the loader's reason or the missing entry point.
    explicit Library(const std::filesystem::path& file);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::filesystem::path& file() const { return file_; }
    void register_server();
    void unregister_server();
    Ptr<IClassFactory> class_factory(const Guid& clsid);
    bool can_unload_now();

private:
    std::filesystem::path file_;
    void* handle_ = nullptr;
    DllGetClassObjectFn get_class_object_ = nullptr;
    DllCanUnloadNowFn can_unload_now_ = nullptr;
    DllRegisterServerFn register_ = nullptr;
    DllUnregisterServerFn unregister_ = nullptr;
};

// An add-in as the registry file records it.
struct RegisteredAddin {
    std::string prog_id;
    std::string friendly_name;
    std::uint32_t load_behavior = 0;
    Guid clsid;
    std::filesystem::path library;
};

// The add-ins of a host application under both add-in keys (all users
// first), with their class and library resolved. An entry whose class or
// library is not registered is left out.
std::vector<RegisteredAddin> registered_addins(const Registry& registry, std::string_view host_app = kHostApp);

// What the host gives every add-in (see Host).
struct HostServices {
    xl::Application* application = nullptr;
    std::shared_ptr<ui::Services> messages;
    std::shared_ptr<os::Desktop> desktop;
    std::function<void()> busy_tick;  // the host's; empty: none
};

// One loaded and connected add-in. Created connected (its ribbon read);
// the host then reports start-up complete, clicks, begin shut-down and
// disconnects it, which also releases the object and unloads the library.
// Errors of the add-in's events pass to the caller as they were thrown.
class Addin final {
public:
    Addin(const RegisteredAddin& registered, const HostServices& services);
    ~Addin();  // disconnects when still connected; errors are dropped
    Addin(const Addin&) = delete;
    Addin& operator=(const Addin&) = delete;

    const RegisteredAddin& registered() const { return registered_; }
    bool connected() const { return bool(object_); }
    const Ribbon& ribbon() const { return ribbon_; }
    Ribbon& ribbon() { return ribbon_; }
    const CommandBars& command_bars() const { return bars_; }

    void startup_complete();
    void begin_shutdown();
    // on_disconnection, on_finalize, release, unload.
    void disconnect();
    // False when the add-in has no handler of that name.
    bool invoke(std::string_view handler);

private:
    // What the add-in sees of the host.
    class Site final : public Host {
    public:
        explicit Site(Addin& addin) : addin_(addin) {}
        xl::Application& application() override;
        Ribbon& ribbon() override { return addin_.ribbon_; }
        CommandBars& command_bars() override { return addin_.bars_; }
        std::shared_ptr<ui::Services> message_services() override { return addin_.services_.messages; }
        std::shared_ptr<os::Desktop> desktop() override { return addin_.services_.desktop; }
        void busy_tick() override {
            if (addin_.services_.busy_tick) addin_.services_.busy_tick();
        }

    private:
        Addin& addin_;
    };

    RegisteredAddin registered_;
    HostServices services_;
    Ribbon ribbon_;
    CommandBars bars_;
    std::unique_ptr<Library> library_;
    Site site_{*this};
    Ptr<IAddin> object_;
};

}  // namespace com
