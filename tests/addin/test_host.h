#pragma once
// What the add-in sees of a host, in-process: an application, the ribbon
// and command bars, the scripted message double and a recording desktop.
// Every look at the application is reported, so a test can see how far a
// sequence has come at each one.

#include "com/addin.h"
#include "com/command_bars.h"
#include "com/ribbon.h"
#include "os/os.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <functional>
#include <memory>

namespace addin_test {

class TestHost final : public com::Host {
public:
    TestHost() = default;
    // A host over an application and doubles the test already holds.
    TestHost(xl::Application& application, std::shared_ptr<ui::ScriptedServices> messages,
             std::shared_ptr<os::RecordingDesktop> desk = std::make_shared<os::RecordingDesktop>())
        : messages(std::move(messages)), desk(std::move(desk)), borrowed_(&application) {}

    xl::Application& application() override {
        if (on_application) on_application();
        return borrowed_ ? *borrowed_ : app;
    }
    com::Ribbon& ribbon() override { return ribbon_; }
    com::CommandBars& command_bars() override { return bars; }
    std::shared_ptr<ui::Services> message_services() override { return messages; }
    std::shared_ptr<os::Desktop> desktop() override { return desk; }
    void busy_tick() override { ++busy_ticks; }

    xl::Application app;
    com::Ribbon ribbon_;
    com::CommandBars bars;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    std::shared_ptr<os::RecordingDesktop> desk = std::make_shared<os::RecordingDesktop>();
    std::function<void()> on_application;
    int busy_ticks = 0;  // the add-in's long work asked the host to repaint

private:
    xl::Application* borrowed_ = nullptr;
};

}  // namespace addin_test
