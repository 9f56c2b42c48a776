#pragma once
// Pairing the columns of two sheets by their header texts (unit
// CScompare), with the shared header score of communit.

#include <string>
#include <string_view>
#include <vector>

namespace communit {

// How much candidate header b resembles target header a: 2 when equal
// after trimming; otherwise the share of a's code page 936 bytes whose
// characters occur in b, once both are freed of the words every ledger
// adds (省, 客户, 应收, 账款 ...): 1 means all of them do. 0 for an empty
// text or one that keeps fewer than 2 bytes.
float HeaderSimilarity(std::string_view a, std::string_view b);

// n blanks for n of 2 or more, else the empty text.
std::string Spaces(int n);

}  // namespace communit

namespace engine {

// Rearranges the candidate headers so that position i holds the one paired
// with pattern header i (or nothing); unpaired candidates end up after the
// pattern's positions. Indices are 0-based here.
class CompareArray {
public:
    CompareArray(std::vector<std::string> pattern, std::vector<std::string> candidates);

    // Each pattern header takes the best-scoring candidate not yet taken,
    // when it scores more than 0.66. A failure part-way returns the pairing
    // made so far.
    std::vector<std::string> Match();

private:
    void SwapColumns(std::size_t a, std::size_t b);
    void MoveColumnToEnd(std::size_t c);
    void pair_columns();

    std::vector<std::string> pattern_;
    std::vector<std::string> candidates_;
    std::size_t next_free_ = 0;
};

}  // namespace engine
