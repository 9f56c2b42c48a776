#include "engine/voucher_lines_ahead.h"

#include <algorithm>
#include <exception>

namespace engine {

VoucherLinesAhead::VoucherLinesAhead(std::string connection_text, std::string mbid, std::vector<std::string> papers,
                                     LatestRule latest)
    : papers_(std::move(papers)), latest_(latest), lines_(papers_.size()) {
    thread_ = std::thread([this, text = std::move(connection_text), mbid = std::move(mbid)] { Read(text, mbid); });
}

VoucherLinesAhead::~VoucherLinesAhead() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    thread_.join();
}

// The thread touches only its own connection and, under the mutex, lines_.
void VoucherLinesAhead::Read(const std::string& connection_text, const std::string& mbid) {
    try {
        jet::Connection connection;
        connection.open(connection_text);
        jet::Query query(connection);
        for (std::size_t i = 0; i < papers_.size(); ++i) {
            VoucherLines lines = ReadPaperLines(query, papers_[i], mbid, latest_);
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            lines_[i] = std::move(lines);
            papers_read_ = i + 1;
            read_.notify_all();
        }
    } catch (const std::exception&) {
        // The papers not read yet read their lines themselves.
        std::lock_guard lock(mutex_);
        stopped_ = true;
        read_.notify_all();
    }
}

const VoucherLines* VoucherLinesAhead::of(std::string_view paper) {
    const auto found = std::find(papers_.begin(), papers_.end(), paper);
    if (found == papers_.end()) return nullptr;
    const std::size_t i = std::size_t(found - papers_.begin());
    std::unique_lock lock(mutex_);
    read_.wait(lock, [&] { return papers_read_ > i || stopped_; });
    return papers_read_ > i ? &lines_[i] : nullptr;
}

}  // namespace engine
