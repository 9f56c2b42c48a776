#include "engine/forms/mapping_grids.h"

#include "engine/forms/finfo.h"
#include "engine/forms/fselectxm.h"
#include "engine/project_info.h"
#include "text/text.h"
#include "ui/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

#include <array>
#include <initializer_list>
#include <utility>

namespace engine {

namespace {

// The fields a template row gives an account, in the order they are copied.
constexpr std::array<const char*, 7> kTemplateFields{"底稿名称",   "报表代码",   "报表项目",  "借方现金流量",
                                                     "贷方现金流量", "借方流量其他", "贷方流量其他"};

// Years up to this one mean the date was never set.
constexpr int kNoDateYear = 1949;

}  // namespace

const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

void clear_header(const HeaderControls& header) {
    header.edtkhname->clear();
    header.cbbbzr->clear();
    header.edtbzrq->clear();
    header.cbbfhr->clear();
    header.edtfhrq->clear();
}

void load_people(const HeaderControls& header, jet::Connection registry) {
    const std::array<std::pair<QComboBox*, const char*>, 2> lists{{{header.cbbbzr, "select  * from 编制者 where 类别=\"1\""},
                                                                   {header.cbbfhr, "select  * from 编制者 where 类别=\"2\""}}};
    for (const auto& [combo, select] : lists) {
        jet::Query qrydg(registry);
        qrydg.add(select);
        qrydg.open();
        combo->clear();
        for (; !qrydg.eof(); qrydg.next()) combo->addItem(QString::fromStdString(qrydg.as_string("审计员姓名")));
    }
    header.edtkhname->setText(QString::fromStdString(curxminfo.dwmc));
    header.cbbbzr->setCurrentText(QString::fromStdString(curxminfo.编制人));
    header.cbbfhr->setCurrentText(QString::fromStdString(curxminfo.审核人));
    for (const auto& [edit, date] :
         {std::pair{header.edtbzrq, curxminfo.编制日期}, std::pair{header.edtfhrq, curxminfo.审核日期}}) {
        const double shown = text::decode_date(date).year > kNoDateYear ? date : text::today();
        edit->setText(QString::fromStdString(edit_date_text(shown)));
    }
}

std::vector<JetColumn> template_columns() {
    std::vector<JetColumn> columns;
    for (const auto& [field, width] : std::initializer_list<std::pair<const char*, int>>{
             {"科目名称", 90}, {"底稿名称", 90}, {"报表代码", 70}, {"报表项目", 120}, {"借方现金流量", 120}, {"贷方现金流量", 120}})
        columns.push_back(JetColumn{field, field, width, true, {}});
    return columns;
}

std::string contains_filter(std::string_view field, std::string_view piece) {
    return "(" + std::string(field) + " like " + jet::quoted_literal("%" + jet::like_literal(piece) + "%") + ")";
}

std::string name_likeness_filter(const std::string& name) {
    std::string rest = name;
    std::string filter;
    for (int i = 0; i < 3; ++i) {
        // Never half a character.
        const std::string piece = text::gbk_cut(rest, 2);
        rest = rest.substr(piece.size());
        if (i == 0)
            filter = contains_filter("科目名称", piece);
        else if (!text::trim(piece).empty())
            filter += " or " + contains_filter("科目名称", piece);
    }
    return filter;
}

std::string template_set_filter() { return "mbid=" + jet::quoted_literal(curxminfo.mbid); }

void filter_template_rows(JetTableModel& templates, const std::string& filter) {
    try {
        // The rows of the other template sets are filtered out, not deleted:
        // the template mapping belongs to every project of those sets.
        templates.set_filtered(false);
        templates.reopen();
        templates.set_filter("(" + filter + ") and (" + template_set_filter() + ")");
        templates.set_filtered(true);
    } catch (const jet::Error&) {
        // The grid keeps what it showed.
    }
}

std::string choose_cash_item(jet::Connection project) {
    std::vector<std::string> items;
    jet::Query qrydg(std::move(project));
    qrydg.add("select 现金流量项目 from 现金流量表项目 where not (trim(现金流量简称)=\"\") ");
    qrydg.open();
    for (; !qrydg.eof(); qrydg.next()) items.push_back(qrydg.as_string("现金流量项目"));
    Tfmselectxm chooser(items);
    ui::run_modal(chooser);
    return text::trim(chooser.chosen()).empty() ? std::string() : chooser.chosen();
}

void copy_template_row(const JetTableModel& templates, int from, JetTableModel& mapping, int to, bool as_text) {
    JetTableModel::Fields fields;
    for (const char* field : kTemplateFields) {
        const jet::Value value = templates.value(from, field);
        fields.emplace_back(field, as_text ? jet::Value(value.as_string()) : value);
    }
    mapping.post_row(to, fields);
}

int current_row(const QTableView& grid) { return grid.currentIndex().row(); }

}  // namespace engine
