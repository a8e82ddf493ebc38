// Mail text of the benches' caches of HTML bodies: everyday Slovak words of office mail
// and HTML bodies of a given size made of them, as a mail program writes them (styles,
// paragraphs, now and then a table of amounts).
#pragma once

#include <random>
#include <string>
#include <vector>

#include "random_words.hpp"

namespace tarvion::bench {

inline const std::vector<std::string> kMailWords = {

    "dobrý",      "deň",        "ďakujem",    "žiadosť",     "účtovníctvo", "faktúra",   "objednávka", "stretnutie",
    "zmluva",     "príloha",    "schôdza",    "rozpočet",    "ľudia",       "čas",       "týždeň",     "mesiac",
    "riešenie",   "prosím",     "správa",     "kolegovia",   "vedúci",      "oddelenie", "zákazník",   "dodávka",
    "termín",     "návrh",      "päť",        "štvrtok",     "piatok",      "pondelok",  "utorok",     "streda",
    "rokovanie",  "kancelária", "Bratislava", "Košice",      "Žilina",      "Prešov",    "ďalší",      "vážený",
    "pán",        "pani",       "výkaz",      "uzávierka",   "dovolenka",   "školenie",  "cenník",     "zľava",
    "reklamácia", "podpísaná",  "potvrdenie", "harmonogram", "údržba",      "sklad",     "tovar",      "úhrada"};

// The start of an HTML body, `target` bytes at least: its head and the paragraphs of its
// open div, which the caller closes with a greeting of its own.
inline std::string mail_html_start(std::mt19937& rng, size_t target) {
  std::uniform_int_distribution<int> pct(0, 99);
  std::string html = "<html><head><meta charset=\"utf-8\"><style>p{margin:0 0 8px}</style></head><body>";
  html += "<div style=\"font-family:Calibri,sans-serif;font-size:11pt;color:#1f1f1f\">";
  while (html.size() < target) {
    if (pct(rng) < 10) {
      html += "<table border=\"1\" cellpadding=\"4\"><tr><td>" + random_words(rng, kMailWords, 2) + "</td><td>" +
              std::to_string(pct(rng) * 37) + ",00 €</td></tr></table>";
    } else {
      html += "<p>" + random_words(rng, kMailWords, 25 + pct(rng) % 40) + ".</p>";
    }
  }
  return html;
}

}  // namespace tarvion::bench
