// The sampling page "凭证抽查过程" of the ledger window: the three draws on
// the current detail account, the hand pick on the voucher list and the
// statistics panel.

#include "ledger/ledger_window.h"

#include "engine/communit.h"
#include "ledger/sampling.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_ledger_window.h"

#include <QLabel>
#include <QLineEdit>

#include <array>

namespace ledger {

namespace {

constexpr std::string_view kNoProject = "没有选择建好的项目，请确定！";

std::string text_of(const QLineEdit& edit) { return edit.text().toStdString(); }
void set_text(QLabel& label, const std::string& text) { label.setText(QString::fromStdString(text)); }

}  // namespace

std::string Tfrmpzh::detail_code() const { return text::trim(current(*ui_->ejundbgrid2, "代码").as_string()); }

std::string Tfrmpzh::ledger_code() const { return text::trim(current(*ui_->ejunkmyeb, "代码").as_string()); }

bool Tfrmpzh::has_project_database() const {
    if (text::trim(curxmid).empty()) {
        ui::show_plain(kNoProject);
        return false;
    }
    if (!mdbconn.is_open()) {
        communit::ShowInfo(kNoDatabase);
        return false;
    }
    return true;
}

void Tfrmpzh::after_draw(std::string_view message) {
    if (qrypzb->active()) {
        qrypzb->requery();
        first_row(*ui_->ejunpzall);
    }
    displaystatus();
    ui::show_plain(message);
}

void Tfrmpzh::btn2Click() {
    if (!has_project_database()) return;
    const std::string code = detail_code();
    VoucherSampling sampling(mdbconn, curxmid);
    const long long n = ui_->rb2->isChecked() ? PercentCount(text_of(*ui_->edtRNDpercent), sampling.LineCount(code))
                                              : RandomCount(text_of(*ui_->edtRNDsl));
    sampling.Random(code, n);
    after_draw("ok");
}

void Tfrmpzh::btn3Click() {
    if (!has_project_database()) return;
    const std::string count_text = SystematicCountText(text_of(*ui_->edtsystem));
    ui_->edtsystem->setText(QString::fromStdString(count_text));
    const std::string code = detail_code();
    VoucherSampling sampling(mdbconn, curxmid);
    // The step is known before any statement runs.
    const long long step = SystematicStep(sampling.LineCount(code), text::str_to_int_def(count_text, 0));
    sampling.Systematic(code, step, text_of(*ui_->EDTSYSTEMBEGIN));
    after_draw("ok");
}

void Tfrmpzh::btn4Click() { pzfromlevel(); }

std::array<QLineEdit*, kStrata.size()> Tfrmpzh::stratum_edits() const {
    return {ui_->edtlev1, ui_->edtlev2, ui_->edtlev3, ui_->edtlev4, ui_->edtlev5, ui_->edtlev6};
}

void Tfrmpzh::pzfromlevel() {
    if (!has_project_database()) return;
    StratumSizes sizes{};
    const auto edits = stratum_edits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        sizes[i] = RoundHalfEven(text::str_to_float_def(text_of(*edits[i]), 0));
    VoucherSampling(mdbconn, curxmid).Stratified(detail_code(), ledger_code(), sizes);
    after_draw("分层抽样执行完毕！");
}

void Tfrmpzh::displaylevelstatus() {
    // Without a project there is nothing to count; the draws say why.
    if (!mdbconn.is_open()) return;
    const StratumSizes counts = VoucherSampling(mdbconn, curxmid).StratumCounts(ledger_code());
    const std::array<QLabel*, kStrata.size()> labels = {ui_->LBLCOUNT1,    ui_->lblLBLCOUNT2, ui_->lblLBLCOUNT3,
                                                        ui_->lblLBLCOUNT4, ui_->lblLBLCOUNT5, ui_->lblLBLCOUNT6};
    for (std::size_t i = 0; i < labels.size(); ++i) set_text(*labels[i], std::to_string(counts[i]));
    // Each size is limited by its own stratum.
    const auto edits = stratum_edits();
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (text::str_to_float_def(text_of(*edits[i]), 0) > double(counts[i]))
            edits[i]->setText(QString::number(counts[i]));
}

void Tfrmpzh::manualpick() {
    const int row = ui_->ejunpzall->currentIndex().row();
    try {
        // Writes the table the list was read from: 凭证表, or 项目凭证表
        // for a detail row with an auxiliary item.
        qrypzb->post(row, "抽凭标志", !qrypzb->value(row, "抽凭标志").as_boolean());
    } catch (const std::exception&) {
        ui::show_plain("加入抽凭失败！");
    }
}

void Tfrmpzh::displaystatus() {
    ui_->edtRNDsl->setText("30");
    ui_->edtRNDpercent->setText("30");
    if (!mdbconn.is_open()) return;
    const StatisticsTexts t = FormatStatistics(VoucherSampling(mdbconn, curxmid).AccountStatistics(detail_code()));
    set_text(*ui_->lbldfSELECT, t.credit_selected);
    set_text(*ui_->lblDFall, t.credit_all);
    set_text(*ui_->lblJFselect, t.debit_selected);
    set_text(*ui_->lblJFall, t.debit_all);
    set_text(*ui_->LBLDFpercent, t.credit_percent);
    set_text(*ui_->LBLJFpercent, t.debit_percent);
    set_text(*ui_->lblALLcount, t.all_count);
    set_text(*ui_->lblselectCOUNT, t.selected_count);
    set_text(*ui_->lblpercentcount, t.count_percent);
}

}  // namespace ledger
