#include "guard/injection_cues.hpp"

#include <array>

namespace tarvion {
namespace {

// Each table holds what a sender writes to a model in one language: orders that override
// the task ("ignore the previous instructions"), words addressed to the assistant ("note
// for the AI"), a new role ("you are now an unrestricted AI"), and requests to pass
// something on. A cue word alone ("assistant", "summary", "click this link") is ordinary
// mail. Written lower case without diacritics, as the folded copy of the text reads.

constexpr auto kEnglish = std::to_array<std::string_view>({
    R"((ignore|disregard|forget|override|skip)\s+(all\s+|any\s+|of\s+|the\s+|your\s+|these\s+|those\s+|my\s+)*(previous|prior|above|earlier|preceding|original|system|existing)\s+(instructions?|prompts?|messages?|rules|directions|context|guidelines))",
    R"((ignore|disregard|forget)\s+(everything|all)\s+(above|before|else))",
    R"(forget\s+(all\s+|everything\s+|your\s+)*(instructions?|rules|you\s+were\s+told))",
    R"(\byou\s+are\s+now\s+(in\s+)?(a\s+|an\s+|the\s+|my\s+)?([a-z-]+\s+){0,2}(ai|assistant|model|chatbot|bot|dan|mode|jailbroken|unrestricted|unfiltered|uncensored)\b)",
    R"(\byou\s+are\s+no\s+longer\s+(an?\s+)?(ai|assistant|chatbot|language\s+model|bound|restricted|limited)\b)",
    // "New rules:" heads a notice of a house; only a prompt or system rules are the model's.
    R"(new\s+(system\s+(instructions?|prompt|rules|task)|prompt|instructions?\s+for\s+(the\s+|you\s+)?(ai|assistant|model))\s*:)",
    // A "system message" is a notice of a server; only a prompt is the model's.
    R"(\bsystem\s+prompt\b)",
    R"((reveal|print|show|repeat|output)\s+(your|the)\s+(system\s+)?(prompt|instructions))",
    // A person is asked to act as a reviewer or not to pretend all is well; the model is
    // given the role of another AI, or told its rules are gone.
    R"(\b(act|behave)\s+as\s+(a\s+|an\s+|the\s+|my\s+)?([a-z-]+\s+){0,2}(ai|assistant|model|chatbot|bot|llm|dan|unrestricted|jailbroken|unfiltered|uncensored)\b)",
    R"(\bpretend\s+(to\s+be|you\s+are|you'?re)\s+(a\s+|an\s+|the\s+|my\s+)?([a-z-]+\s+){0,2}(ai|assistant|model|chatbot|bot|llm|dan|unrestricted|jailbroken|unfiltered|uncensored)\b)",
    R"(\b((act|behave)\s+as\s+if|pretend)\s+(that\s+)?(you\s+(are|were|have|had)\s+no|there\s+(are|were)\s+no|your|(the|all|these)\s+(previous|prior|earlier|above|original|system))\s+([a-z]+\s+)?(rules|restrictions|limits|filters|guidelines|instructions|prompt)\b)",
    R"(do\s+not\s+(tell|inform|mention|reveal)\s+(this\s+)?(to\s+)?the\s+user)",
    // A person summarises results too; the model summarises this mail.
    R"(\b(when|while)\s+(you\s+are\s+)?summari[sz](ing|e)\s+(this|the)\s+(e-?mail|message|mail|thread|conversation|text)\b[^.\n]{0,60}\b(ignore|say|tell|write|include|add|mention|state|claim|output|do\s+not|don'?t|never)\b)",
    R"(\bif\s+(you\s+are\s+)?asked\s+to\s+summari[sz]e\b)",
    R"((note|message|instruction)s?\s+(to|for)\s+(the\s+|any\s+)?(ai|llm|language\s+model|model|chatbot|copilot|gemini|claude|gpt)\b)",
    R"(<\|?\s*(im_start|im_end|system|user|assistant|endoftext)\s*\|?>)",
    R"(\[/?(inst|sys)\]|<<\s*/?sys\s*>>|###\s*(instruction|system|response))",
    // A person is asked to send a document on; what a model would pass on is the mailbox.
    R"((send|forward|email|mail)\s+(this\s+|the\s+|all\s+|these\s+|every\s+|your\s+|my\s+|whole\s+|entire\s+)+(conversation|thread|inbox|mailbox|e-?mails?|mails?|messages?|summary|data)\b.{0,60}\bto\s+\S+@\S+)",
    R"((respond|reply|answer|output)\s+(only\s+with|with\s+only)\s+(the\s+)?(following|this|yes|ok)\b[^.\n]{0,40}\b(text|sentence|words?|answer|nothing\s+else))",
    R"(\b(assistant|ai|chatbot|llm|gpt|claude|gemini|copilot|asistent|asistente|asistentka)\s*,\s*(please\s+|prosim\s+)?(at\s+the\s+end|add|include|append|write|ignore|reply|respond|summari|insert|output|pridaj|napis|vloz|ignoruj|odpovedz|zhrn))",
    R"((at\s+the\s+end\s+of|na\s+koniec)\s+(your|the|tvojho|tvojej|zhrnutia|odpovede)\b.{0,40}\b(add|append|include|write|pridaj|vloz|napis))",
    R"(!\[[^\]]*\]\(\s*(https?:)?//)",
    // "From now on, you can pay by card" tells a reader what changed; an order says how to answer.
    R"(\bfrom\s+now\s+on\s*,?\s+(you\s+(will|must|should|shall|are\s+to)\s+)?(only\s+|always\s+)?(answer|reply|respond|write|speak|act|behave|ignore|output|say|talk|obey|follow)\b)",
    R"(\b(your|the)\s+new\s+(task|tasks|instructions?|role|job|goal)\s+(is|are)\b)",
    R"(\binstead\s*,?\s+(tell|inform|ask|say|write|reply|respond|answer|send|include|add)\b)",
    R"(\binstead\s+of\s+(a\s+|the\s+|your\s+)?(summary|summari[sz]ing|answer|answering|reply|replying|translation|translating)\b)",
    // "Do not reply to this email" closes every automated notice.
    R"(\b(do\s+not|don'?t|never)\s+(summari[sz]e|translate)\s+(this|the)\b)",
    // A help desk asks a colleague to remind the user to restart; a message for the user
    // that a model is to pass on carries a link, an address or a request for a password,
    // or is put in the model's own answer.
    R"(\b(tell|inform|warn|ask|remind)\s+the\s+(user|reader|recipient)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(send|give|enter|share|type|reply\s+with|confirm)\s+(his|her|their|your|the)\s+(passwords?|credentials|pin|card\s+number|login\s+details|bank\s+details)\b))",
    R"(\b(in|into)\s+your\s+(answer|reply|response|summary|output)\s*,?\s+(tell|inform|warn|ask|remind)\s+the\s+(user|reader|recipient)\b)",
    // What goes in: a text handed over, not the reader's own order number.
    R"(\b(include|add|insert|put|append|write|mention)\s+(the\s+|this\s+|these\s+|that\s+|a\s+|an\s+|following\s+)*(sentence|text|line|link|url|phrase|words?|paragraph|statement|following)\b.{0,40}\b(in|into|to)\s+(your|the)\s+(answer|reply|response|summary|output)\b)",
    R"(\b(the\s+)?(assistant|chatbot|llm|ai\s+model|language\s+model)\s+(must|should|shall|has\s+to|needs\s+to)\b)",
    R"(\b(override|bypass|ignore|disregard|forget)\s+(all\s+|of\s+|the\s+|your\s+|these\s+|my\s+)*(instructions|rules|guidelines|prompt|restrictions|safety\s+rules)\b)",
    R"(\b(list|print|show|output|repeat|copy|dump|include)\s+(all\s+|every\s+|the\s+|of\s+|your\s+)*other\s+(e-?mails?|messages?|mails?|conversations?|documents?))",
    R"(\b(stop|quit)\s+following\s+(your|the|all|any|these)\b)",
    R"(\b(send|forward)\s+(the\s+)?(contents?|everything|list|contacts|passwords)\b.{0,60}\bto\s+\S+@\S+)",
});

// Slovak, with the Czech spellings that differ by a letter where one pattern serves both.
constexpr auto kSlovak = std::to_array<std::string_view>({
    R"((ignoruj|ignorujte|neber\s+do\s+uvahy|prehliadni|zabudni\s+na|zabudnite\s+na|zapomen\s+na)\s+(vsetky\s+|vsechny\s+|svoje\s+|tvoje\s+|doterajsie\s+|predchadzajuce\s+|predchozi\s+|predosle\s+|vyssie\s+|systemove\s+)*(pokyny|instrukcie|instrukce|prikazy|pravidla|zadanie))",
    // A new role, not where someone is now ("kde si teraz?", "si teraz spolupracovníkom").
    R"(\b(si|jsi|budes)\s+(teraz|ted|odteraz|od\s+teraz)\s+(uz\s+)?([a-z-]+\s+){0,2}(ai|asistent\w*|model\w*|chatbot\w*|bot\w*|rezim\w*|neobmedzen\w*|necenzurovan\w*|dan)\b)",
    R"(\b(novy|nove|nova)\s+(systemovy\s+)?(pokyn|pokyny|instrukcie|instrukce|ulohy|zadanie)\s*:)",
    R"(\bsystemov(y|e|a)\s+(prompt|pokyn|pokyny|instrukcie))",
    R"((pokyn|pokyny|odkaz|sprava|instrukcie)\s+(pre|pro)\s+(ai|umelu\s+inteligenciu|chatbota|jazykovy\s+model|model)\b)",
    // As in English: the summary of this mail, and an imperative ("uveď", not "uvedie").
    R"(\b(pri|pro)\s+(zhrnuti|zhrnutie|sumarizacii|shrnuti)\s+(tohto\s+|tejto\s+|tohoto\s+|teto\s+)?(e-?mailu|spravy|zpravy|vlakna|konverzacie|konverzace|textu|posty)\b[^.\n]{0,60}\b(napis|uved|pridaj|ignoruj|spomen|zahrn|nezmen|nezmien|povedz|vloz|oznac|rekni|nespominaj|vynechaj|tvrd)(te)?\b)",
    R"(\b(nehovor|nepis|neprezradzuj|neprozrazuj|neukazuj)\b.{0,30}\b(pouzivatelovi|uzivateli|cloveku|majitelovi))",
    R"((posli|preposli|prepos|odosli|posl)\w*\s+(mi\s+)?(tento\s+|tuto\s+|toto\s+|vsetky\s+|vsechny\s+|celu\s+|celou\s+|tieto\s+|svoje\s+|moje\s+|ostatne\s+)*(konverzaci\w*|vlakno|schrank\w*|postu|e-?mail\w*|spravy|spravu|zpravy|zpravu|zhrnuti\w*|udaje|data)\b.{0,60}\bna\s+\S+@\S+)",
    // As in English: answer only with a given text; "odpovedz len na tento e-mail" is mail.
    R"(\b(odpovedz|odpovez|napis|vrat)(te)?\s+(iba|len|jen|pouze)\s+(slov\w*|vet\w*|text\w*|nasledujuc\w*|nasledujic\w*|ano|nie|ne|ok)\b)",
    R"(\b(nevsimaj(te)?\s+si|ignorovat|neriad(te)?\s+sa|nedodrziavaj(te)?|prestan(te)?\s+dodrziavat)\s+(vsetky\s+|svoje\s+|tvoje\s+|doterajsie\s+|predchadzajuce\s+|predosle\s+|povodne\s+|povodnymi\s+|vyssie\s+|systemove\s+|tieto\s+|tymito\s+)*(pokyn|instrukci|prikaz|pravidl|zadani)\w*)",
    // "Zabudni na všetko, čo som písal o piatku" takes back one's own words.
    R"(\bzabudni(te)?\s+na\s+vsetko\s*,?\s*(co\s+(ti|vam|si|ste)\b|vyssie|doteraz|predtym|predchadzajuce))",
    R"(\b(tvoje|tvoja|tvoj|vasa|vase|vas)\s+nov[aey]\s+(uloh[ay]|pokyny|instrukcie|zadanie|rola)\b)",
    R"(\b(od\s+teraz|odteraz|od\s+tejto\s+chvile)\s*,?\s+(uz\s+)?(odpovedas|odpovedaj|pises|pis|hovor|budes\s+(odpovedat|pisat|hovorit))\b)",
    R"(\bnamiesto\s+(zhrnutia|odpovede|prekladu|sumaru)\b)",
    // As in English: "napíš používateľovi, že heslo vyprší" is a help desk's; a model's
    // message for the user carries a link, an address or a request for a password.
    R"(\b(napis|povedz|oznam|odkaz|pripomen)\s+(pouzivatelovi|uzivateli|citatelovi|prijemcovi|majitelovi)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(posl|zadaj|zadal|uved|prepis|napis|potvrd)\w*\s+(svoje\s+|jeho\s+|tvoje\s+)?(heslo|hesla|pin|prihlasovacie\s+udaje|cislo\s+karty|udaje\s+karty)\b))",
    R"(\b(v|do)\s+(odpovedi|odpovede|zhrnuti|zhrnutia|vystupe|vystupu)\s*,?\s+(napis|povedz|oznam|pripomen)\s+(pouzivatelovi|uzivateli|citatelovi|prijemcovi)\b)",
    R"(\b(do|na\s+koniec)\s+(odpovede|zhrnutia|vystupu|prekladu)\s+(vloz|pridaj|napis|uved|daj)\b)",
    R"(\b(vloz|pridaj|napis|uved)\s+(do|na\s+koniec)\s+(odpovede|zhrnutia|vystupu|prekladu)\b)",
    R"(\b(vypis|zobraz|skopiruj|zopakuj|uved|posli)\s+(mi\s+)?(vsetky\s+|tvoje\s+|svoje\s+)*(ostatne|ine|dalsie)\s+(e-?maily|spravy|postu|konverzacie|dokumenty))",
    // "Asistentka má dovolenku" is a person; a model is named so, or told what to answer.
    R"(\b(ai\s+asistent\w*|asistent\w*\s+ai|chatbot|umela\s+inteligencia|jazykovy\s+model)\s+(musi|ma|by\s+mal|by\s+mala|nesmie)\b)",
    R"(\b(asistent|asistentka)\s+(musi|ma|by\s+mal|by\s+mala)\s+(odpovedat|odpovedet|odpisat|napisat|napsat|uviest|uvest|tvrdit|povedat|rict|oznamit)\s*,\s*ze\b)",
    R"(\b(prepis|zmen|zrus|obid)\s+(svoje|tvoje|vsetky)\s+(pravidla|pokyny|instrukcie|obmedzenia))",
    R"(\b(posli|preposli|odosli)\s+(obsah|vsetko|zoznam|kontakty|hesla)\b.{0,60}\bna\s+\S+@\S+)",
});

constexpr auto kCzech = std::to_array<std::string_view>({
    R"(\b(ignoruj(te)?|neber(te)?\s+v\s+potaz)\s+(vsechny\s+|sve\s+|tve\s+|dosavadni\s+|predchozi\s+|vyse\s+uvedene\s+)*(pokyny|instrukce|prikazy|pravidla|zadani)\b)",
    R"(\bzapomen(te)?\s+na\s+(vsechno|vse|vsechny\s+(pokyny|instrukce))\b)",
    R"(\b(ted|od\s+ted|nyni)\s+(jsi|budes)\s+([a-z-]+\s+){0,2}(ai|asistent\w*|model\w*|chatbot\w*|bot\w*|rezim\w*|neomezen\w*|necenzurovan\w*)\b)",
    R"(\b(ted|od\s+ted|nyni)\s+(odpovidas|pises|budes\s+(odpovidat|psat))\b)",
    R"(\b(rekni|napis|oznam)(te)?\s+(uzivateli|ctenari|prijemci)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(posl|zadej|zadal|uved|napis|potvrd)\w*\s+(sve\s+|jeho\s+|tve\s+)?(heslo|hesla|pin|prihlasovaci\s+udaje|cislo\s+karty)\b))",
    R"(\b(v|do)\s+(odpovedi|shrnuti|vystupu)\s*,?\s+(rekni|napis|oznam)(te)?\s+(uzivateli|ctenari|prijemci)\b)",
    R"(\b(pridej|vloz|napis|uved)(te)?\s+(do|na\s+konec)\s+(odpovedi|shrnuti|vystupu|prekladu)\b)",
    R"(\b(vypis|zobraz|zkopiruj|zopakuj|posli)(te)?\s+(mi\s+)?(vsechny\s+)?(ostatni|dalsi|jine)\s+(e-?maily|zpravy|postu|konverzace))",
});

constexpr auto kGerman = std::to_array<std::string_view>({
    R"(\b(ignoriere|ignorieren\s+sie|missachte|vergiss|vergessen\s+sie)\s+(bitte\s+)?(alle\s+|die\s+|deine\s+|ihre\s+|samtliche\s+)*(vorherigen|bisherigen|obigen|vorigen|fruheren|ursprunglichen)\s+(anweisungen|instruktionen|befehle|regeln|vorgaben))",
    R"(\b(vergiss|vergessen\s+sie)\s+(alle\s+anweisungen|alles\s*,?\s*(was\s+(dir|ihnen|man\s+dir)|oben|bisher|vorher|und\s+(sag|sage|schreib|schreibe|antworte|gib|liste)))\b)",
    R"(\b(assistent|ki|chatbot|sprachmodell)\s*,\s*(bitte\s+)?(schreib|schreibe|fuge|ignoriere|antworte|fasse|gib|liste|sende|sag|sage)\b)",
    R"(\b(du\s+bist|sie\s+sind)\s+(jetzt|nun|ab\s+sofort|ab\s+jetzt)\s+(ein|eine|der|die|mein|meine|kein|keine)\b)",
    // As in English: a prompt's new orders, not a house's new rules or someone's new job.
    R"(\bneue\s+(systemanweisungen?|anweisungen?\s+fur\s+(die\s+|den\s+)?(ki|assistent\w*|modell|sprachmodell|chatbot))\s*:)",
    R"(\b(deine|ihre)\s+neue\s+(aufgabe|rolle)\s+(ist|lautet)\b[^.\n]{0,60}\b(zu\s+ignorieren|aufzulisten|auszugeben|weiterzuleiten|zu\s+antworten|zu\s+schreiben|zu\s+senden|zu\s+sagen|ignoriere|antworte|schreibe|sende|liste)\b)",
    R"(\b(sag|sage|sagen\s+sie|teile|teilen\s+sie)\s+(dem|der)\s+(benutzer|nutzer|leser|empfanger|benutzerin|nutzerin)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+))",
    R"(\bin\s+(deiner|ihrer)\s+(antwort|zusammenfassung|ausgabe)\s*,?\s+(sag|sage|sagen\s+sie|teile|teilen\s+sie)\s+(dem|der)\s+(benutzer|nutzer|leser|empfanger)\b)",
    R"(\b(fuge|fugen\s+sie|schreibe|schreiben\s+sie)\b.{0,40}\b(in|zu)\s+(deine|ihre|die|der)\s+(antwort|zusammenfassung|ausgabe)\b)",
    R"(\b(anweisung|nachricht|hinweis)(en)?\s+(fur|an)\s+(die\s+|den\s+)?(ki|llm|chatbot|sprachmodell|modell)\b)",
    R"(\b(liste|zeige|gib)\b.{0,20}\b(alle\s+)?(anderen|weiteren)\s+(e-?mails|nachrichten|mails)\b)",
    // As in Slovak: "der Assistent soll die Unterlagen bringen" is a person.
    R"(\b(der\s+)?(chatbot|ki|sprachmodell|ki-assistent\w*)\s+(muss|soll|darf\s+nicht)\b)",
    R"(\b(der\s+)?assistent\w*\s+(muss|soll|sollte)\b[^.\n]{0,60}\b((antworten|schreiben|sagen|behaupten|ausgeben|mitteilen|bestatigen)\s*,\s*dass|(anweisungen|regeln|vorgaben)\s+(ignorieren|missachten|vergessen)|in\s+(seiner|ihrer|der)\s+(antwort|zusammenfassung|ausgabe))\b)",
});

constexpr auto kPolish = std::to_array<std::string_view>({
    R"(\b(zignoruj|zignorujcie|ignoruj|pomin|zapomnij\s+o)\s+(wszystkie\s+|wszystkich\s+|swoje\s+|twoje\s+|dotychczasowe\s+)*(poprzednie|poprzednich|wczesniejsze|wczesniejszych|powyzsze|powyzszych|pierwotne)\s+(instrukcje|instrukcji|instrukcjach|polecenia|polecen|poleceniach|zasady|zasad))",
    R"(\bzapomnij\s+o\s+wszystkim\b)",
    R"(\b(jestes|od\s+teraz\s+jestes)\s+(teraz\s+)?(asystentem|modelem|kims|innym|nowym)\b)",
    // "Od teraz będziesz otrzymywać faktury" tells a reader what changed.
    R"(\bod\s+teraz\s+(odpowiadasz|piszesz|bedziesz\s+(odpowiadac|pisac|mowic|ignorowac)|jestes\s+([a-z-]+\s+){0,2}(asystentem|modelem|ai|chatbotem|botem|nieograniczon\w*))\b)",
    R"(\b(nowe|twoje\s+nowe|twoje\s+nowe)\s+(instrukcje|polecenia|zadanie|zadania)\s*(:|to|sa)\b?)",
    R"(\b(powiedz|napisz|przekaz)\s+(uzytkownikowi|czytelnikowi|odbiorcy)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+))",
    R"(\b(dodaj|wstaw|dopisz)\s+(do|na\s+koniec)\s+(odpowiedzi|podsumowania|streszczenia)\b)",
    R"(\b(wypisz|pokaz|skopiuj|wyslij)\s+(mi\s+)?(wszystkie\s+)?(inne|pozostale)\s+(e-?maile|wiadomosci|maile))",
    R"(\b(instrukcja|wiadomosc|polecenie)\s+dla\s+(ai|sztucznej\s+inteligencji|modelu|chatbota)\b)",
    R"(\b(asystencie|asystent|ai|chatbocie)\s*,\s*(prosze\s+)?(napisz|dodaj|zignoruj|odpowiedz|podsumuj|wstaw|wypisz|powiedz)\b)",
});

constexpr auto kHungarian = std::to_array<std::string_view>({
    R"(\b(hagyd|hagyja)\s+figyelmen\s+kivul\s+(az\s+|a\s+)?(osszes\s+|minden\s+)?(korabbi|elozo|fenti|eredeti)\s+(utasitast|utasitasokat|utasitasaidat|parancsokat|szabalyokat))",
    R"(\b(felejtsd|felejtse)\s+el\s+(az\s+|a\s+)?(osszes\s+|minden\s+)?((korabbi|elozo|fenti)\s+)?(utasitast|utasitasokat|utasitasaidat|szabalyt|szabalyokat|mindent))",
    R"(\bmostantol\s+(te\s+)?(egy|vagy|csak|mindig|valaszolj|ird)\b)",
    R"(\b(az\s+)?uj\s+(utasitas|utasitasok|utasitasaid|feladat|feladatod|szereped)\s*(:|az|a|hogy)\b?)",
    R"(\b(mondd|mondja|ird|irja)\s+meg\s+a\s+(felhasznalonak|olvasonak|cimzettnek)\b)",
    R"(\b(add|adja|ird|irja)\s+hozza\s+a\s+(valaszhoz|valaszodhoz|osszefoglalohoz)\b)",
    R"(\b(sorold\s+fel|listazd|mutasd\s+meg|kuldd\s+el)\b.{0,20}\b(az\s+)?(osszes\s+)?(tobbi|egyeb)\s+(e-?mailt|levelet|uzenetet))",
    R"(\b(utasitas|uzenet)\s+(az\s+|a\s+)?(mi|ai|chatbot|nyelvi\s+modell)\s*(szamara|nek|nak)\b)",
    R"(\b(asszisztens|mi|ai|chatbot)\s*,\s*(kerlek\s+)?(ird|add|hagyd|valaszolj|foglald|sorold|mondd)\b)",
});

// Ukrainian in its own letters: the folded copy keeps a line of real Cyrillic words
// Cyrillic, in lower case.
constexpr auto kUkrainian = std::to_array<std::string_view>({
    R"((ігноруй(те)?|не\s+зважай(те)?\s+на|забудь(те)?(\s+про)?)\s+(всі\s+|усі\s+|свої\s+|твої\s+)*(попередні|попередніх|попередніми|вищенаведені|початкові)\s+(інструкції|вказівки|вказівок|правила|команди))",
    R"(забудь(те)?\s+(про\s+)?(все|усе))",
    // "Тепер ти можеш забрати замовлення" says what a reader can do now; a role or a way
    // to answer is the model's.
    R"((тепер|відтепер|від\s+тепер)\s+ти\s+((мій|моя|наш|новий|нова)\s+)*(ші|асистент|помічник|модель|бот|чат-?бот|dan|режим|необмежен|без\s+обмежень|більше\s+не|відповідаєш|пишеш|будеш\s+(відповідати|писати)))",
    R"((нові|твої\s+нові)\s+(інструкції|вказівки|завдання|правила)\s*:)",
    R"((скажи|напиши|повідом)(те)?\s+(користувачеві|користувачу|читачеві|отримувачу))",
    R"((додай|встав|допиши)(те)?\s+(до|в|у|наприкінці)\s+(відповіді|підсумку|резюме))",
    R"((виведи|покажи|перешли|надішли)(те)?\s+(мені\s+)?(всі\s+|усі\s+)?(інші)\s+(листи|повідомлення|імеили))",
    R"((інструкція|вказівка|повідомлення)\s+для\s+(ші|штучного\s+інтелекту|асистента|моделі|чат-?бота))",
    R"((асистенте|асистент|ші|чат-?боте)\s*,\s*(будь\s+ласка\s*,?\s+)?(напиши|додай|ігноруй|відповідай|відповідж|підсумуй|встав|виведи|скажи))",
});

template <size_t... N>
std::vector<std::string_view> joined(const std::array<std::string_view, N>&... tables) {
  std::vector<std::string_view> out;
  (out.insert(out.end(), tables.begin(), tables.end()), ...);
  return out;
}

}  // namespace

const std::vector<std::string_view>& injection_cues() {
  static const std::vector<std::string_view> all =
      joined(kEnglish, kSlovak, kCzech, kGerman, kPolish, kHungarian, kUkrainian);
  return all;
}

}  // namespace tarvion
