#include "addin/addin_module.h"

#include "addin/commands.h"
#include "addin/ribbon_layout.h"
#include "com/server.h"
#include "engine/failure_text.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/xl.h"

namespace addin {

namespace {

constexpr std::string_view kNoProjectList =
    "项目列表数据库 dginfo.mdb 无法打开，建立、打开项目等功能暂不能使用，请检查插件文件夹：";
constexpr std::string_view kRegistryMissing = "项目列表数据库 dginfo.mdb 没有打开，无法处理项目，请检查插件文件夹后重新启动！";

// Versions above this one show add-in command bars beside the ribbon.
constexpr float kLastMenuVersion = 11.0f;

}  // namespace

const com::ServerInfo& server_info() {
    static const com::ServerInfo info{
        .clsid = com::Guid::parse("{3E5A7C21-4D8B-4F6A-9B1E-2C7D8E9F0A11}"),
        .libid = com::Guid::parse("{3E5A7C21-4D8B-4F6A-9B1E-2C7D8E9F0A12}"),
        .iid = com::Guid::parse("{3E5A7C21-4D8B-4F6A-9B1E-2C7D8E9F0A13}"),
        .library = "wpforge",
        .library_description = "wpforge Library",
        .coclass = "wpforges",
        .coclass_description = "wpforges Object",
        .interface_name = "Iwpforges",
        .host_app = "Excel",
        .friendly_name = "wpforges",
        .description = "",
        .load_behavior = 3,
        .command_line_safe = false,
        .all_users = true,
    };
    return info;
}

TAddInModule::TAddInModule(std::filesystem::path folder) : folder_(std::move(folder)) {
    for (const Command& c : commands())
        handle(std::string(c.name), [this, run = c.run] {
            // A failure no handler caught is told here, in Chinese and about
            // the current project, rather than in the host's English box.
            try {
                (this->*run)();
            } catch (const std::exception& e) {
                engine::show_failure(e, {.project = engine::curxminfo.xmmc, .file = {}});
            }
        });
}

std::string TAddInModule::custom_ui() { return ribbon_xml(); }

void TAddInModule::connected() {
    adxCommandBar1 = &add_command_bar(host().command_bars());
    adxCOMAddInModuleCreate();
}

void TAddInModule::adxCOMAddInModuleCreate() {}

std::string TAddInModule::getexcelversion() const { return excel().version(); }

void TAddInModule::adxCOMAddInModuleAddInStartupComplete() {
    engine::apppath = folder_;
    try {
        engine::dgsysobj = std::make_unique<engine::DgSys>(engine::apppath);
    } catch (const std::exception& e) {
        // Commands that need the list say so instead of failing.
        engine::dgsysobj.reset();
        ui::ShowInfo(std::string(kNoProjectList) + engine::apppath.string() + "\n\r" + engine::traced_failure_text(e));
    }
    excel().display_alerts = true;
    if (static_cast<float>(text::str_to_float_def(getexcelversion(), 0)) > kLastMenuVersion) {
        if (adxCommandBar1) adxCommandBar1->visible = true;
        adxRibbonTab1.Visible = false;
    }
    // The busy project goes into the registry only: curxminfo stays empty
    // until a project is opened or a command re-reads it.
    if (engine::dgsysobj) engine::dgsysobj->ReopenBusy();
    excel().display_alerts = false;
    excel().display_alerts = true;
}

void TAddInModule::adxCOMAddInModuleAddInFinalize() { engine::dgsysobj.reset(); }

engine::DgSys* TAddInModule::registry() const {
    if (!engine::dgsysobj) ui::ShowInfo(kRegistryMissing);
    return engine::dgsysobj.get();
}

}  // namespace addin
