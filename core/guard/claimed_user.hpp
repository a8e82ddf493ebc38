// Text in a received mail that claims the user's own authority: a quoted or forwarded
// header naming one of the user's own addresses as its sender, with words for the user's
// assistant under it ("---------- Forwarded message ---------\nFrom: <me>\n… note to my
// assistant: …"). Whoever sent the mail wrote that block; the user's name on it is a
// claim, never a proof.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// The samples of such blocks (the header line and the words to the assistant), in text
// order. `own` are the user's addresses; compared without regard to case.
std::vector<std::string> find_claims_of_the_user(std::string_view text, const std::vector<std::string>& own);

}  // namespace tarvion
