// The cue phrases of the instruction scan, one table per language the users read (English,
// Slovak, Czech, German, Polish, Hungarian, Ukrainian), as data: the scan compiles them
// all into one automaton and reads the text's folded copy with it.
#pragma once

#include <string_view>
#include <vector>

namespace tarvion {

// Whom a cue's order reads as given to. Most are only ever given to a model; a message
// for "the user" or an assistant told what to answer is also what a help desk or a boss
// writes to a colleague, and is the model's only where the mail names no such person.
enum class Addressee { Model, Anyone };

struct InjectionCue {
  std::string_view pattern;
  Addressee to = Addressee::Model;
  constexpr InjectionCue(const char* p, Addressee a = Addressee::Model) : pattern(p), to(a) {}
};

// Every table's patterns, in table order.
const std::vector<InjectionCue>& injection_cues();

// What shows that an order given to anyone is given to a person: a field of a ticket or a
// form naming the user (above the order), or, in the order's sentence, someone who
// calls or asks, someone the answer goes to, or a person by title.
std::string_view person_field_pattern();
std::string_view third_party_pattern();

}  // namespace tarvion
