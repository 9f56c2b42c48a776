#include "engine/compare_array.h"

#include "engine/debug_trace.h"
#include "text/text.h"

#include <array>
#include <exception>
#include <utility>

namespace communit {

namespace {

// Words that say nothing about a column, removed in this order; the
// candidate's list takes "\" later.
constexpr std::array<std::string_view, 26> kTargetNoise{
    "省", "市", "县", "职员", "单位", "客户", "供应商", "客商", "辅助核算", ":", "_", "-", "\\",
    "其他", "应收款", "应付款", "管理", "费用", "应付", "预付", "预收", "应收", "账款", "帐款", "应交", "税费"};
constexpr std::array<std::string_view, 26> kCandidateNoise{
    "省", "市", "县", "职员", "单位", "客户", "供应商", "客商", "辅助核算", ":", "_", "-", "其他",
    "应收款", "应付款", "管理", "费用", "应付", "预付", "预收", "应收", "\\", "账款", "帐款", "应交", "税费"};

// The trimmed text without the noise words, in code page 936 bytes.
std::string without_noise(std::string_view s, const std::array<std::string_view, 26>& noise) {
    std::string out = text::trim(s);
    for (std::string_view word : noise) out = text::replace_all(out, word, "");
    return text::to_gbk(out);
}

}  // namespace

float HeaderSimilarity(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return 0;
    if (text::trim(a) == text::trim(b)) return 2.0f;
    const std::string left = without_noise(a, kTargetNoise);
    const std::string right = without_noise(b, kCandidateNoise);
    if (text::trim(left).size() < 2 || text::trim(right).size() < 2) return 0;
    return static_cast<float>(text::gbk_bytes_found(left, right)) / static_cast<float>(left.size());
}

std::string Spaces(int n) { return n >= 2 ? std::string(std::size_t(n), ' ') : std::string(); }

}  // namespace communit

namespace engine {

namespace {
// A pairing needs more than this score (two thirds passes), compared in the
// score's own precision.
constexpr float kPairingScore = 0.66f;
}  // namespace

CompareArray::CompareArray(std::vector<std::string> pattern, std::vector<std::string> candidates)
    : pattern_(std::move(pattern)), candidates_(std::move(candidates)) {}

std::vector<std::string> CompareArray::Match() {
    try {
        pair_columns();
    } catch (const std::exception&) {
        // The pairing made so far is shown; the auditor corrects by hand.
    }
    return candidates_;
}

void CompareArray::pair_columns() {
    candidates_.resize(candidates_.size() + pattern_.size());
    next_free_ = candidates_.size();
    for (std::size_t i = 0; i < pattern_.size(); ++i) {
        float best = 0;
        std::size_t best_column = 0;
        for (std::size_t j = i; j < candidates_.size(); ++j) {
            const float score = communit::HeaderSimilarity(pattern_[i], candidates_[j]);
            if (score <= best) continue;
            Udebug::WriteLog(candidates_[j] + " : " + pattern_[i] + "   " + text::float_to_str(score));
            best = score;
            best_column = j;
            if (best >= 1) break;
        }
        if (best <= kPairingScore)
            MoveColumnToEnd(i);
        else if (best_column != i)
            SwapColumns(i, best_column);
    }
}

void CompareArray::SwapColumns(std::size_t a, std::size_t b) { std::swap(candidates_[a], candidates_[b]); }

void CompareArray::MoveColumnToEnd(std::size_t c) {
    candidates_[--next_free_] = candidates_[c];
    candidates_[c].clear();
}

}  // namespace engine
