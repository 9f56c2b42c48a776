#pragma once
// What the add-in's command handlers share beside the module: the handler
// table (name -> operation of TAddInModule), the elapsed-time text, the
// group caption rule and the double confirmation.

#include <string>
#include <string_view>
#include <vector>

namespace addin {

class TAddInModule;

// A handler a ribbon control or command-bar item names.
struct Command {
    std::string_view name;
    void (TAddInModule::*run)();
};

// Every handler the add-in has; a control naming another does nothing.
const std::vector<Command>& commands();

// "1分钟15秒": the whole seconds (fraction dropped) between two OLE times.
std::string usedtime(double start, double now);

// The first group's caption for an audited unit: its first 22 bytes in
// code page 936 (never half a character), blanks around removed.
std::string group_caption(std::string_view dwmc);

// A usage hint: its first line, an empty line, the text and a final line
// break.
std::string hint(std::string_view first, std::string_view text);

// Asks the command's own question, then "本操作将删除项目的原有数据，您继续吗？",
// both Yes/No captioned "附注提示"; true only when both are answered Yes.
bool confirm_twice(std::string_view question);

}  // namespace addin
