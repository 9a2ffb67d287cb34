// "Did you mean": the known name closest to a mistyped one, for option names, command
// names and launch configuration keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace playdock_runner {

// The number of single-letter edits (insert, delete, replace, swap two neighbours) that
// turn `a` into `b`, letters compared without case.
std::size_t editDistance(std::string_view a, std::string_view b);

// The name of `names` nearest to `word`, when it is near enough to be a slip of the keys
// (at most a third of the word's letters differ, at least one allowed); nullopt otherwise
// or when `word` is itself one of them.
std::optional<std::string> closestName(std::string_view word,
                                       const std::vector<std::string>& names);

// " (did you mean 'NAME'?)" for the closest name, or "" when there is none.
std::string didYouMean(std::string_view word, const std::vector<std::string>& names);

}  // namespace playdock_runner
