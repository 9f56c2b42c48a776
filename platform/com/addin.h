#pragma once
// The contract between the spreadsheet host and an add-in library.
//
// The library exports four functions with C linkage (com/server.h writes
// them in a few lines):
//   DllGetClassObject(clsid, iid, out)  the class factory of the add-in class
//   DllCanUnloadNow()                   no object of the library is alive
//   DllRegisterServer()                 writes its keys into the registry file
//   DllUnregisterServer()               removes exactly those keys
//
// The host finds add-ins in the registry file (com/loader.h), loads each
// library, asks the factory for an IAddin and then, on its one UI thread:
//   on_connection(host)   the add-in may build command bars through host
//   custom_ui()           (IRibbonExtensibility) the ribbon description
//   on_startup_complete() once every add-in is connected
//   invoke(handler)       for every click on a control naming a handler
//   on_begin_shutdown()   when the host starts to close
//   on_disconnection()    the add-in lets go of the host
//   on_finalize()         the last call before the host releases the object
// and unloads the library when DllCanUnloadNow agrees.
//
// Everything runs on the host's one UI thread (apartment threading). An
// exception that escapes an event or a handler is shown in the host's error
// box. The add-in reaches the spreadsheet through host.application() (its
// DisplayAlerts and Version text among the rest), changes a group's caption
// with host.ribbon().set_group_label(id, caption), and finds its own folder
// with Server::folder() (com/server.h).

#include <memory>
#include <string>
#include <string_view>

#include "com/command_bars.h"
#include "com/guid.h"
#include "com/ribbon.h"
#include "com/unknown.h"

namespace xl {
class Application;
}
namespace ui {
class Services;
}
namespace os {
class Desktop;
}

namespace com {

// Invoke by name: the late binding the ribbon and command bars use.
class IDispatch : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr Guid iid = Guid::parse("{00020400-0000-0000-C000-000000000046}");
    // Runs the handler of that name; false (and nothing done) for a name
    // the object does not know.
    virtual bool invoke(std::string_view name) = 0;

protected:
    ~IDispatch() = default;
};

// Instancing multi: every call makes a new object.
class IClassFactory : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr Guid iid = Guid::parse("{00000001-0000-0000-C000-000000000046}");
    // The new object's interface `iid` with one reference, or nullptr when
    // the object does not offer it.
    virtual void* create_instance(const Guid& iid) = 0;

protected:
    ~IClassFactory() = default;
};

// What the host offers a connected add-in. Valid from on_connection until
// on_disconnection returns; every call is made on the host's UI thread.
class Host {
public:
    // The spreadsheet application: workbooks, DisplayAlerts, Version text.
    virtual xl::Application& application() = 0;
    // The add-in's own ribbon, parsed from its custom UI once connected.
    virtual Ribbon& ribbon() = 0;
    // The add-in's command bars.
    virtual CommandBars& command_bars() = 0;
    // The message services and desktop the host runs with; null means the
    // real ones (Qt boxes, xdg-open). The add-in has its own copy of those
    // layers and installs these into it (com/addin_module.h does).
    virtual std::shared_ptr<ui::Services> message_services() = 0;
    virtual std::shared_ptr<os::Desktop> desktop() = 0;
    // Lets the host's window repaint during a long command; the add-in's
    // busy ticks (os/os.h) reach it through this.
    virtual void busy_tick() = 0;

protected:
    ~Host() = default;
};

class IAddin : public IDispatch {
public:
    using Base = IDispatch;
    static constexpr Guid iid = Guid::parse("{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");
    virtual void on_connection(Host& host) = 0;
    virtual void on_startup_complete() = 0;
    virtual void on_begin_shutdown() = 0;
    virtual void on_disconnection() = 0;
    virtual void on_finalize() = 0;

protected:
    ~IAddin() = default;
};

// Offered by an add-in that has a ribbon.
class IRibbonExtensibility : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr Guid iid = Guid::parse("{000C0396-0000-0000-C000-000000000046}");
    // Custom-UI XML (com/ribbon.h has the subset).
    virtual std::string custom_ui() = 0;

protected:
    ~IRibbonExtensibility() = default;
};

}  // namespace com
