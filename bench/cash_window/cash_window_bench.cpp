// Cash-flow window speed: the first step (marking, classification, line
// matching, separators, items) and the statement over a project of many
// cash vouchers, run offscreen.
//
//   cash_window_bench [vouchers] [folder]
//
// Every fourth voucher needs the line matching; the rest are settled by
// whole-voucher classification or move no cash.

#include "addin/fcash.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "jet/jet.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <QApplication>
#include <QPushButton>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string source(const char* relative) {
    std::ifstream in(fs::path(WPFORGE_SOURCE_DIR) / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double cpu_seconds_since(std::clock_t c) { return static_cast<double>(std::clock() - c) / CLOCKS_PER_SEC; }

struct Account {
    const char* code;
    const char* debit_item;
    const char* credit_item;
};

// Two cash accounts and a mapping of the size a real chart has.
std::vector<Account> accounts() {
    std::vector<Account> out{{"1001", "XX", "XX"}, {"1002", "XX", "XX"}};
    for (int i = 0; i < 120; ++i) out.push_back({nullptr, "    支付的其他与经营活动有关的现金", "    收到的其他与经营活动有关的现金"});
    return out;
}

void make_project(const fs::path& home, const fs::path& folder, long long vouchers) {
    jet::create_database_from_script(home / "dginfo.mdb", source("resources/db/dginfo.sql"));
    jet::Connection registry;
    registry.open("Data Source=" + (home / "dginfo.mdb").string() + ";");
    jet::Query row(registry);
    row.add("insert into 底稿单位 (xmid, xmmc, dwmc, kmlen, path, mbid) values ('0001', '测试', '甲公司', 4, :path, '001')");
    row.set_param("path", folder.string());
    row.exec_sql();

    jet::create_database_from_script(folder / "dg.mdb", source("resources/db/project.sql") + "\n" +
                                                            source("resources/db/seed/project/30-cashflow-lines.sql"));
    jet::Connection connection;
    connection.open("Data Source=" + (folder / "dg.mdb").string() + ";");
    jet::Appender mapping(connection, "项目对应关系", {"xmid", "代码", "科目名称", "借方现金流量", "贷方现金流量"});
    int n = 0;
    for (const Account& a : accounts()) {
        const std::string code = a.code ? a.code : std::to_string(2000 + n);
        std::vector<jet::Value> values = {"0001", code, "科目" + code, a.debit_item, a.credit_item};
        mapping.append(values);
        ++n;
    }
    mapping.finish();
    jet::Appender lines(connection, "凭证表", {"xmid", "全凭证号", "科目编码", "科目名称", "一级编码", "借方", "贷方"});
    const auto line = [&](long long voucher, const std::string& code, double debit, double credit) {
        std::vector<jet::Value> values = {"0001", "记-" + std::to_string(voucher), code + "01", "科目" + code, code, debit,
                                          credit};
        lines.append(values);
    };
    for (long long v = 0; v < vouchers; ++v) {
        const std::string other = std::to_string(2000 + v % 120);
        const double amount = static_cast<double>((v * 7919) % 100000) / 100.0 + 1;
        switch (v % 4) {
        case 0:  // a receipt: classified whole
            line(v, "1002", amount, 0);
            line(v, other, 0, amount);
            break;
        case 1:  // a payment: classified whole
            line(v, other, amount, 0);
            line(v, "1002", 0, amount);
            break;
        case 2:  // mixed: the line matching pairs it
            line(v, "1002", amount, 0);
            line(v, other, 5, 0);
            line(v, other, 0, amount);
            line(v, "2000", 0, 5);
            break;
        default:  // no cash
            line(v, other, amount, 0);
            line(v, "2001", 0, amount);
            break;
        }
    }
    lines.finish();
}

}  // namespace

int main(int argc, char** argv) {
    const long long vouchers = argc > 1 ? std::stoll(argv[1]) : 25'000;
    const fs::path home =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("cash-window-bench-" + std::to_string(::getpid()));
    fs::remove_all(home);
    const fs::path folder = home / "项目文件夹" / "测试";
    fs::create_directories(folder);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication app(qt_argc, argv);
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};

    auto t = std::chrono::steady_clock::now();
    make_project(home, folder, vouchers);
    std::printf("project of %lld vouchers built in %.2f s\n", vouchers, seconds_since(t));
    engine::apppath = home;
    engine::dgsysobj = std::make_unique<engine::DgSys>(home);
    engine::dgsysobj->LoadProject("0001");
    engine::curxminfo = engine::dgsysobj->record;
    {
        xl::Application excel;
        addin::Tfmcash form(excel);
        for (int run = 1; run <= 2; ++run) {
            t = std::chrono::steady_clock::now();
            const std::clock_t c = std::clock();
            form.findChild<QPushButton*>("Button1")->click();
            std::printf("初始化 run %d: %.2f s, processor %.2f s\n", run, seconds_since(t), cpu_seconds_since(c));
        }
        t = std::chrono::steady_clock::now();
        form.findChild<QPushButton*>("Button2")->click();
        std::printf("生成现金流量表: %.2f s\n", seconds_since(t));
    }
    std::printf("messages: %zu, last: %s\n", messages->log().size(),
                messages->log().empty() ? "(none)" : messages->log().back().text.c_str());
    engine::dgsysobj.reset();
    fs::remove_all(home);
    return 0;
}
