/*
 * Reads the shipped template sets from two Jet databases in the add-in folder. It first reads
 * every row of table mb in dginfo.mdb, resolving each folder under the add-in folder. Then, for
 * each set, it reads the dgfileinfo rows in MB.DAT with that mbid, giving each paper's trimmed
 * name and index and its monthly flag.
 */
#include "template_sets.h"

#include "jet/jet.h"
#include "text/text.h"

namespace paper {

std::vector<TemplateSet> read_template_sets(const std::filesystem::path& addin_dir) {
    std::vector<TemplateSet> sets;
    jet::Connection registry;
    registry.open("Data Source=" + (addin_dir / "dginfo.mdb").string());
    jet::Query mb(registry);
    mb.add("select mbid, MBPATH from mb");
    mb.open();
    for (; !mb.eof(); mb.next())
        sets.push_back({text::trim(mb.as_string("mbid")), addin_dir / text::stored_path(text::trim(mb.as_string("MBPATH"))), {}});

    jet::Connection project;
    project.open("Data Source=" + (addin_dir / "MB.DAT").string());
    for (auto& set : sets) {
        jet::Query q(project);
        q.add("select 底稿名称, 顺序号, iseachmonth from dgfileinfo where mbid=:mbid");
        q.set_param("mbid", set.mbid);
        q.open();
        for (; !q.eof(); q.next())
            set.papers.push_back({text::trim(q.as_string("底稿名称")), text::trim(q.as_string("顺序号")), q.as_boolean("iseachmonth")});
    }
    return sets;
}

}  // namespace paper
