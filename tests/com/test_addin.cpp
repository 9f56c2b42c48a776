// A small add-in for the loader's tests: a ribbon tab with a group of
// buttons and a menu, a command bar, and a message for every event so a
// test reads the order from the message log.

#include "com/addin_module.h"
#include "com/server.h"

namespace {

const com::ServerInfo info = [] {
    com::ServerInfo i;
    i.clsid = com::Guid::parse("{6F1D2C3B-7A4E-4B8D-9C2F-0E1A2B3C4D5E}");
    i.libid = com::Guid::parse("{6F1D2C3B-7A4E-4B8D-9C2F-0E1A2B3C4D5F}");
    i.iid = com::Guid::parse("{6F1D2C3B-7A4E-4B8D-9C2F-0E1A2B3C4D60}");
    i.library = "testaddin";
    i.library_description = "testaddin Library";
    i.coclass = "testaddins";
    i.coclass_description = "testaddins Object";
    i.interface_name = "Itestaddins";
    i.friendly_name = "testaddins";
    return i;
}();

const char* const custom_ui = R"(<customUI xmlns="http://schemas.microsoft.com/office/2009/07/customui">
  <ribbon><tabs>
    <tab id="t1" label="测试">
      <group id="g1" label="第一组">
        <menu id="m1" label="菜单  一 " size="large" imageMso="HappyFace">
          <button id="b1" label="甲" onAction="hello"/>
          <menuSeparator id="s1"/>
          <button id="b2" label="乙"/>
        </menu>
        <button id="b3" label="隐藏" visible="false" onAction="hello"/>
        <button id="b4" label="改名" size="large" onAction="rename"/>
        <button id="b5" label="未知" onAction="nosuch"/>
      </group>
    </tab>
  </tabs></ribbon>
</customUI>)";

class TestAddin final : public com::AddinModule {
public:
    TestAddin() {
        handle("hello", [] { ui::ShowInfo("你好"); });
        handle("rename", [this] { host().ribbon().set_group_label("g1", "  新名字  "); });
    }
    std::string custom_ui() override { return ::custom_ui; }

private:
    void connected() override {
        ui::show_plain("connect");
        com::CommandBar& bar = host().command_bars().add("Custom 1");
        bar.visible = false;
        com::BarControl& popup = bar.add_popup("弹出");
        popup.add_button("    第一项", "hello");
        popup.add_button("无处理");
    }
    void startup_complete() override {
        ui::show_plain("startup complete");
        host().command_bars().find("Custom 1")->visible = true;
    }
    void begin_shutdown() override { ui::show_plain("begin shutdown"); }
    void disconnected() override { ui::show_plain("disconnect"); }
    void finalize() override { ui::show_plain("finalize"); }
};

com::Server& server() {
    static com::Server s(info, [] { return com::Ptr<com::IUnknown>::adopt(static_cast<com::IAddin*>(new TestAddin)); });
    return s;
}

}  // namespace

COM_SERVER_EXPORTS(server())
