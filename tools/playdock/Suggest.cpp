// "Did you mean": an optimal-string-alignment distance over lower-cased letters.
#include "Suggest.h"

#include <algorithm>
#include <cctype>

namespace playdock_runner {

namespace {

// The letter lower-cased, for comparisons that ignore case.
char folded(char letter) {
    // std::tolower takes only values an unsigned char can hold (or EOF), so a negative char, as in
    // UTF-8 text, is cast first.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

}  // namespace

// Each cell(row, column) holds the distance between the first `row` letters of `a` and the first
// `column` letters of `b`, so the answer is the last cell.
std::size_t editDistance(std::string_view a, std::string_view b) {
    const std::size_t columns = b.size() + 1;
    std::vector<std::size_t> table((a.size() + 1) * columns);
    const auto cell = [&](std::size_t row, std::size_t column) -> std::size_t& {
        return table[row * columns + column];
    };
    for (std::size_t row = 0; row <= a.size(); ++row) {
        cell(row, 0) = row;
    }
    for (std::size_t column = 0; column <= b.size(); ++column) {
        cell(0, column) = column;
    }
    for (std::size_t row = 1; row <= a.size(); ++row) {
        for (std::size_t column = 1; column <= b.size(); ++column) {
            const bool same = folded(a[row - 1]) == folded(b[column - 1]);
            std::size_t best = std::min({cell(row - 1, column) + 1, cell(row, column - 1) + 1,
                                         cell(row - 1, column - 1) + (same ? 0 : 1)});
            // A swap steps back two rows and two columns. For "tset" and "test", row 3, column 3
            // takes cell(1, 1) + 1 = 1 here, where the three edits above give 2.
            if (row > 1 && column > 1 && folded(a[row - 1]) == folded(b[column - 2]) &&
                folded(a[row - 2]) == folded(b[column - 1])) {
                best = std::min(best, cell(row - 2, column - 2) + 1);
            }
            cell(row, column) = best;
        }
    }
    return cell(a.size(), b.size());
}

std::optional<std::string> closestName(std::string_view word,
                                       const std::vector<std::string>& names) {
    // A word of 7 letters may differ by 2, one of 2 letters still by 1.
    const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
    std::optional<std::string> closest;
    std::size_t closestDistance = allowed + 1;
    for (const std::string& name : names) {
        // This match respects case while the distance does not, so "Run" is still answered with
        // "run", at distance 0.
        if (name == word) {
            return std::nullopt;
        }
        const std::size_t distance = editDistance(word, name);
        // Starting at allowed + 1, this one test also enforces the limit; on a tie the earlier
        // name stays.
        if (distance < closestDistance) {
            closest = name;
            closestDistance = distance;
        }
    }
    return closest;
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& names) {
    const std::optional<std::string> closest = closestName(word, names);
    return closest ? " (did you mean '" + *closest + "'?)" : std::string();
}

}  // namespace playdock_runner
