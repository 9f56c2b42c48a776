#pragma once
// The voucher lines of a run's papers, read paper by paper in the run's
// order on a connection and a thread of their own while the run fills the
// earlier papers (PaperData::ReadAhead starts it).

#include "engine/voucher_lines.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class VoucherLinesAhead {
public:
    // Starts the thread on a connection of the text's database; it finds
    // each paper's latest lines by the rule. std::system_error when there
    // is no thread to be had.
    VoucherLinesAhead(std::string connection_text, std::string mbid, std::vector<std::string> papers,
                      LatestRule latest);
    // Stops the thread after the paper it is reading and joins it.
    ~VoucherLinesAhead();
    VoucherLinesAhead(const VoucherLinesAhead&) = delete;
    VoucherLinesAhead& operator=(const VoucherLinesAhead&) = delete;

    // The paper's lines, waiting for them; null when the paper is not one
    // of the run's or its lines could not be read (its filler reads them).
    const VoucherLines* of(std::string_view paper);
    const LatestRule& latest_rule() const { return latest_; }

private:
    void Read(const std::string& connection_text, const std::string& mbid);

    const std::vector<std::string> papers_;
    const LatestRule latest_;
    std::vector<VoucherLines> lines_;  // one per paper, sized once
    std::mutex mutex_;
    std::condition_variable read_;
    std::size_t papers_read_ = 0;  // the first papers_read_ of lines_ are there
    bool stopped_ = false;         // by a failure, or by the run's end
    std::thread thread_;
};

}  // namespace engine
