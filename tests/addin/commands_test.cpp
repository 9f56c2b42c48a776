// The rules the command handlers share: the elapsed-time text, the group
// caption cut, the double confirmation and the papers' folder opened.

#include "addin/commands.h"
#include "addin/work_steps.h"
#include "os/os.h"
#include "ui/scripted.h"

#include <gtest/gtest.h>

namespace {

TEST(Usedtime, WholeMinutesAndSecondsWithoutLeadingZeros) {
    struct Case {
        double seconds;
        const char* text;
    };
    const double start = 45000.375;  // an afternoon in 2023
    for (const Case& c : {Case{75, "1分钟15秒"}, Case{59, "0分钟59秒"}, Case{3600, "60分钟0秒"}, Case{0, "0分钟0秒"},
                          Case{0.9, "0分钟0秒"}, Case{61.99, "1分钟1秒"}, Case{7322, "122分钟2秒"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(addin::usedtime(start, start + c.seconds / 86400), c.text);
    }
}

TEST(GroupCaption, TakesTwentyTwoBytesOfCodePage936AndNeverHalfACharacter) {
    struct Case {
        const char* dwmc;
        const char* caption;
    };
    for (const Case& c : {
             // 30 Chinese characters: the first 11.
             Case{"一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉", "一二三四五六七八九十甲"},
             // The 22 bytes are counted before the blanks go.
             Case{"  某某公司  ", "某某公司"},
             Case{"          某某有限责任公司", "某某有限责任"},
             // The 22nd byte would be the first half of 公: the cut stops before it.
             Case{"ABCDEFGHIJKLMNOPQRSTU公司", "ABCDEFGHIJKLMNOPQRSTU"},
             Case{"ABCDEFGHIJKLMNOPQRST公司", "ABCDEFGHIJKLMNOPQRST公"},
             Case{"", ""},
         }) {
        SCOPED_TRACE(c.dwmc);
        EXPECT_EQ(addin::group_caption(c.dwmc), c.caption);
    }
}

TEST(ConfirmTwice, GoesOnOnlyWhenBothQuestionsAreAnsweredYes) {
    struct Case {
        std::vector<bool> answers;
        bool result;
        std::size_t asked;
    };
    for (const Case& c : {Case{{true, true}, true, 2}, Case{{true, false}, false, 2}, Case{{false}, false, 1},
                          Case{{}, false, 1}}) {
        auto messages = std::make_shared<ui::ScriptedServices>();
        ui::ServicesScope scope(messages);
        for (const bool yes : c.answers) messages->answer_yes_no(yes);
        EXPECT_EQ(addin::confirm_twice("您确认将数据导入账套 [0001 甲项目]，您继续吗？"), c.result);
        ASSERT_EQ(messages->log().size(), c.asked);
        const char* texts[] = {"您确认将数据导入账套 [0001 甲项目]，您继续吗？", "本操作将删除项目的原有数据，您继续吗？"};
        for (std::size_t i = 0; i < c.asked; ++i) {
            EXPECT_EQ(messages->log()[i].kind, ui::Kind::yes_no);
            EXPECT_EQ(messages->log()[i].icon, ui::Icon::question);
            EXPECT_EQ(messages->log()[i].caption, "附注提示");
            EXPECT_EQ(messages->log()[i].text, texts[i]);
        }
    }
}

// A desktop without a file manager: opening fails as the real one does
// when its opener cannot be started.
class NoFileManager : public os::Desktop {
public:
    void open(const std::filesystem::path& target) override { throw os::Error("cannot start xdg-open: " + target.string()); }
    void start(const std::filesystem::path&, const std::vector<std::string>&) override {}
};

TEST(PapersFolder, OpenedWithTheDesktopOrToldWhereItIs) {
    const std::filesystem::path folder = "/home/审计/项目文件夹/甲项目";
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope(messages);
    {
        auto desktop = std::make_shared<os::RecordingDesktop>();
        os::DesktopScope desk(desktop);
        addin::open_papers_folder(folder);
        ASSERT_EQ(desktop->requests().size(), 1u);
        EXPECT_EQ(desktop->requests()[0].target, folder);
        EXPECT_TRUE(messages->log().empty());
    }
    os::DesktopScope desk(std::make_shared<NoFileManager>());
    addin::open_papers_folder(folder);
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::info);
    EXPECT_EQ(messages->log()[0].text, "无法打开底稿所在的文件夹。底稿保存在：\n\r/home/审计/项目文件夹/甲项目");
}

}  // namespace
