// Stand-ins for long runs of plain text, so the HTML parser reads them in a few characters.
// The parser takes text one character at a time (a token, a decoding step and a buffer
// append each): a message of a megabyte of text spends most of its cleaning there, however
// little markup it holds. Yet what the tree builder does with a character depends only on
// whether it is whitespace, NUL or neither, and the tokenizer leaves the data state only
// at '<' or '&'. A run of plain characters (letters, digits, spaces and punctuation that no
// tokenizer state acts on, valid UTF-8 beyond the controls) that begins and ends with one
// that is not whitespace, after whitespace or markup, builds the same tree as any other
// such run: it is given to the parser as a stand-in (a private-use character and five
// letters), and the runs are put back in the text read from the tree. The same goes for a
// long quoted attribute value, which the tokenizer leaves only at its quote or '&'. A text
// whose own characters could read as a stand-in gets none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvion {

// Runs shorter than this are given to the parser as they are.
inline constexpr size_t kMinStoodInRun = 32;

struct TextStandIns {
  bool usable = false;
  std::vector<std::string_view> runs;  // views into the input, by stand-in number
};

// Stand-ins for the text of `html`, usable where nothing in it reads as one.
TextStandIns text_stand_ins_for(std::string_view html);

// Appends `text` (text between markup) to `out`, its long plain runs as stand-ins when `s`
// is usable. What `out` ends with decides whether a run may begin right at the start.
void append_text_standing_in(std::string& out, std::string_view text, TextStandIns& s);

// Appends the content of a quoted attribute value to `out`: as a stand-in when `s` is usable
// and the value is long and plain as a whole (no reference in it, nothing the input stream
// changes; the parser gives meaning to no value that long), else as it is.
void append_value_standing_in(std::string& out, std::string_view value, TextStandIns& s);

// Where the next stand-in in `text` from `from` begins (npos when none does), and its run.
size_t find_stand_in(std::string_view text, size_t from, const TextStandIns& s, std::string_view& run);
inline constexpr size_t kStandInSize = 8;

// Calls `piece` with each part of `text` as read from the tree, in order, the runs in place
// of their stand-ins: the text is put back without a copy of it whole.
template <class Piece>
void for_each_restored_piece(std::string_view text, const TextStandIns& s, Piece&& piece) {
  size_t copied = 0;
  std::string_view run;
  for (size_t at = find_stand_in(text, 0, s, run); at != std::string_view::npos;
       at = find_stand_in(text, copied, s, run)) {
    if (at > copied) piece(text.substr(copied, at - copied));
    piece(run);
    copied = at + kStandInSize;
  }
  if (copied < text.size()) piece(text.substr(copied));
}

// `text` as read from the tree with the runs back in place of their stand-ins: `text`
// itself when it holds none, else the text written into `buffer`.
std::string_view restored_text(std::string_view text, const TextStandIns& s, std::string& buffer);

}  // namespace tarvion
