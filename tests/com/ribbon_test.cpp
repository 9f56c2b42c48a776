#include <gtest/gtest.h>

#include "com/command_bars.h"
#include "com/ribbon.h"

namespace {

const char* const sample = R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui">
  <ribbon><tabs>
    <tab id="t" label="余额表生成审计底稿">
      <group id="g1" label="科目余额表生成审计底稿">
        <menu id="m1" label="第一步 建立或    打开项目" size="large" imageMso="FileOpen">
          <button id="a" label="建立新项目" onAction="newdw"/>
          <button id="b" label="打开项目" onAction="opendw"/>
          <menuSeparator id="s"/>
          <button id="c" label="-----------------------"/>
        </menu>
        <separator id="s2"/>
        <button id="d" label="第五步 抽凭" size="large" onAction="pick"/>
      </group>
      <group id="g2" label="凭证抽查与现金流量表">
        <button id="e" label="第一步  建立凭证模板表" visible="false" onAction="creatpzb"/>
        <menu id="m2" label="菜单"><button id="f" label="打开项目" onAction="other"/></menu>
        <menu id="m3" label="菜单二"><button id="g" label="打开项目" onAction="third"/></menu>
      </group>
    </tab>
  </tabs></ribbon>
</customUI>)";

TEST(ComRibbon, KeepsCaptionsBlanksFlagsAndHandlers) {
    const com::Ribbon ribbon = com::Ribbon::parse(sample);
    EXPECT_EQ(ribbon.dump(),
              "tab \"余额表生成审计底稿\"\n"
              "  group \"科目余额表生成审计底稿\"\n"
              "    menu \"第一步 建立或    打开项目\" large\n"
              "      button \"建立新项目\" -> newdw\n"
              "      button \"打开项目\" -> opendw\n"
              "      separator\n"
              "      button \"-----------------------\"\n"
              "    separator\n"
              "    button \"第五步 抽凭\" large -> pick\n"
              "  group \"凭证抽查与现金流量表\"\n"
              "    button \"第一步  建立凭证模板表\" hidden -> creatpzb\n"
              "    menu \"菜单\"\n"
              "      button \"打开项目\" -> other\n"
              "    menu \"菜单二\"\n"
              "      button \"打开项目\" -> third\n");
}

TEST(ComRibbon, FindsControlsByCaptionPathWithOrWithoutTheMenuLevel) {
    const com::Ribbon ribbon = com::Ribbon::parse(sample);
    struct Case {
        const char* path;
        std::vector<std::string> handlers;
    };
    for (const Case& c : std::vector<Case>{
             {"余额表生成审计底稿/科目余额表生成审计底稿/第一步 建立或    打开项目/建立新项目", {"newdw"}},
             {"余额表生成审计底稿/科目余额表生成审计底稿/建立新项目", {"newdw"}},
             {"余额表生成审计底稿/科目余额表生成审计底稿/第五步 抽凭", {"pick"}},
             {"余额表生成审计底稿/凭证抽查与现金流量表/打开项目", {"other", "third"}},
             {"余额表生成审计底稿/凭证抽查与现金流量表/菜单二/打开项目", {"third"}},
             {"余额表生成审计底稿/科目余额表生成审计底稿/第一步 建立或 打开项目/建立新项目", {}},
             {"余额表生成审计底稿/建立新项目", {}},
         }) {
        std::vector<std::string> handlers;
        for (const com::RibbonControl* found : ribbon.find(c.path)) handlers.push_back(found->on_action);
        EXPECT_EQ(handlers, c.handlers) << c.path;
    }
}

TEST(ComRibbon, GroupCaptionChangesAtRunTimeAndTellsTheObserver) {
    com::Ribbon ribbon = com::Ribbon::parse(sample);
    int told = 0;
    ribbon.on_change([&] { ++told; });
    ribbon.set_group_label("g1", " 某某公司 ");
    EXPECT_EQ(told, 1);
    EXPECT_EQ(ribbon.tabs()[0].groups[0].label, " 某某公司 ");
    EXPECT_EQ(ribbon.find("余额表生成审计底稿/ 某某公司 /建立新项目").size(), 1u);
    EXPECT_THROW(ribbon.set_group_label("nosuch", "x"), com::Error);
}

TEST(ComRibbon, RejectsWhatIsOutsideTheSubset) {
    for (const char* bad : {
             "<customUI><ribbon><tabs><tab><group><gallery/></group></tab></tabs></ribbon></customUI>",
             "<customUI><ribbon><tabs><tab><group><menu><menu/></menu></group></tab></tabs></ribbon></customUI>",
             "<customUI><ribbon><tabs><tab><group><button visible=\"maybe\"/></group></tab></tabs></ribbon></customUI>",
             "<customUI><ribbon/></customUI>",
             "<ribbon/>",
             "<customUI><ribbon>",
         }) {
        EXPECT_THROW(com::Ribbon::parse(bad), com::Error) << bad;
    }
}

TEST(ComCommandBars, HoldPopupsAndItemsInOrderAndFindThemByCaptionPath) {
    com::CommandBars bars;
    com::CommandBar& bar = bars.add("Custom 1");
    com::BarControl& popup = bar.add_popup("科目余额表生成审计工作底稿");
    popup.add_button("第一步打开或建立项目");
    popup.add_button("    建立新审计项目", "adxCommandBar1Controls0Controls1Click");
    popup.add_button("打开项目文件夹", "open").visible = false;
    bar.visible = false;
    EXPECT_EQ(bars.dump(),
              "bar \"Custom 1\" hidden\n"
              "  popup \"科目余额表生成审计工作底稿\"\n"
              "    button \"第一步打开或建立项目\"\n"
              "    button \"    建立新审计项目\" -> adxCommandBar1Controls0Controls1Click\n"
              "    button \"打开项目文件夹\" hidden -> open\n");
    const auto found = bars.find_controls("Custom 1/科目余额表生成审计工作底稿/    建立新审计项目");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->handler, "adxCommandBar1Controls0Controls1Click");
    EXPECT_TRUE(bars.find_controls("Custom 1/科目余额表生成审计工作底稿/建立新审计项目").empty());
    EXPECT_THROW(bars.add("Custom 1"), com::Error);
}

// A bar names the host applications that show it: this host plays the
// spreadsheet program and passes over bars meant for another.
TEST(ComCommandBars, ABarForAnotherHostIsNotFound) {
    com::CommandBars bars;
    com::CommandBar& ours = bars.add("Custom 1");
    ours.hosts = {std::string(com::kHostApp)};
    ours.add_popup("甲").add_button("一", "one");
    com::CommandBar& word = bars.add("Custom 2");
    word.hosts = {"Word"};
    word.add_popup("甲").add_button("一", "two");
    EXPECT_TRUE(ours.for_host("Excel"));
    EXPECT_FALSE(word.for_host("Excel"));
    EXPECT_EQ(bars.find_controls("Custom 1/甲/一").size(), 1u);
    EXPECT_TRUE(bars.find_controls("Custom 2/甲/一").empty());
    EXPECT_EQ(bars.dump(),
              "bar \"Custom 1\" hosts \"Excel\"\n"
              "  popup \"甲\"\n"
              "    button \"一\" -> one\n"
              "bar \"Custom 2\" hosts \"Word\"\n"
              "  popup \"甲\"\n"
              "    button \"一\" -> two\n");
}

}  // namespace
