// A second program that creates one project in an add-in folder, as the
// new-project dialog does: the kill test stops it at a point of its
// choosing. Arguments: the add-in folder and the project name.

#include "engine/project_registry.h"
#include "text/text.h"
#include "ui/scripted.h"

#include <memory>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    ui::ServicesScope quiet{std::make_shared<ui::ScriptedServices>()};
    engine::DgSys registry(argv[1]);
    engine::xminfo project;
    project.xmid = registry.NewXmid();
    project.xmmc = argv[2];
    project.dwmc = project.xmmc + "有限公司";
    project.startrq = text::encode_date(2013, 1, 1).value_or(0);
    project.endrq = text::encode_date(2013, 12, 31).value_or(0);
    project.mbid = "001";
    return registry.CreateProject(project) ? 0 : 1;
}
