#include "engine/project_info.h"

#include "text/text.h"

namespace engine {

std::filesystem::path apppath;
xminfo curxminfo;

std::filesystem::path projects_folder(const std::filesystem::path& home) {
    return text::join_path(home.string(), kProjectsFolderName);
}

std::filesystem::path project_database(std::string_view folder) {
    // No project, no database: never the dg.mdb of the current folder.
    if (text::trim(folder).empty()) return {};
    return text::join_path(folder, "dg.mdb");
}

std::string period_text(double startrq, double endrq) {
    const text::DateTime start = text::decode_date(startrq);
    const text::DateTime end = text::decode_date(endrq);
    if (start.month == 1 && end.month == 12 && start.year == end.year)
        return std::to_string(start.year) + "年度";
    return std::to_string(start.year) + "年" + std::to_string(start.month) + "月至" +
           std::to_string(end.year) + "年" + std::to_string(end.month) + "月";
}

}  // namespace engine
