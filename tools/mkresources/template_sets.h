#pragma once
// The template sets that ship: their folders (dginfo.mdb, table mb) and their
// working papers (MB.DAT, table dgfileinfo).

#include <filesystem>
#include <string>
#include <vector>

#include "paper_sheets.h"

namespace paper {

struct TemplateSet {
    std::string mbid;
    std::filesystem::path folder;  // under the add-in folder
    std::vector<Paper> papers;
};

std::vector<TemplateSet> read_template_sets(const std::filesystem::path& addin_dir);

}  // namespace paper
