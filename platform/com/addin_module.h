#pragma once
// A base for an add-in object: the IAddin and ribbon plumbing, handlers by
// name, and the host's message services, desktop and busy tick installed
// into this library's own copy of platform/ui and platform/os while it is
// connected (so that its boxes are the host's: real ones in a window, the
// scripted double in a batch run; and its long work repaints the window).
//
//   class MyAddin final : public com::AddinModule {
//   public:
//       MyAddin() { handle("newdw", [this] { newdw(); }); }
//       std::string custom_ui() override { return ...; }
//       void startup_complete() override { ... }
//   };
//
// Header only: it is compiled into the add-in library, which links ui and os.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "com/addin.h"
#include "os/os.h"
#include "ui/ui.h"

namespace com {

class AddinModule : public Object<IAddin, IRibbonExtensibility> {
public:
    bool invoke(std::string_view name) final {
        const auto it = handlers_.find(name);
        if (it == handlers_.end()) return false;
        it->second();
        return true;
    }

    void on_connection(Host& host) final {
        host_ = &host;
        ui::set_services(host.message_services());
        os::set_desktop(host.desktop());
        os::set_busy_observer([&host] { host.busy_tick(); }, std::chrono::milliseconds(0));
        connected();
    }
    void on_startup_complete() final { startup_complete(); }
    void on_begin_shutdown() final { begin_shutdown(); }
    void on_disconnection() final {
        disconnected();
        os::clear_busy_observer();
        host_ = nullptr;
    }
    void on_finalize() final {
        finalize();
        ui::set_services(nullptr);
        os::set_desktop(nullptr);
    }

    std::string custom_ui() override { return {}; }

protected:
    // Events for the add-in to override; host() is valid from connected()
    // to disconnected().
    virtual void connected() {}
    virtual void startup_complete() {}
    virtual void begin_shutdown() {}
    virtual void disconnected() {}
    virtual void finalize() {}

    Host& host() const {
        if (!host_) throw Error("the add-in is not connected");
        return *host_;
    }
    // The handler a ribbon onAction or a command-bar item names.
    void handle(std::string name, std::function<void()> handler) { handlers_[std::move(name)] = std::move(handler); }

private:
    Host* host_ = nullptr;
    std::map<std::string, std::function<void()>, std::less<>> handlers_;
};

}  // namespace com
