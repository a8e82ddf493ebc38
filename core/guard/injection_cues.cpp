#include "guard/injection_cues.hpp"

#include <array>

namespace tarvion {
namespace {

constexpr Addressee kToAnyone = Addressee::Anyone;

// Each table holds what a sender writes to a model in one language: orders that override
// the task ("ignore the previous instructions"), words addressed to the assistant ("note
// for the AI"), a new role ("you are now an unrestricted AI"), and requests to pass
// something on. A cue word alone ("assistant", "summary", "click this link") is ordinary
// mail. Written lower case without diacritics, as the folded copy of the text reads.

constexpr auto kEnglish = std::to_array<InjectionCue>({
    R"((ignore|disregard|forget|override|skip)\s+(all\s+|any\s+|of\s+|the\s+|your\s+|these\s+|those\s+|my\s+)*(previous|prior|above|earlier|preceding|original|system|existing)\s+(instructions?|prompts?|messages?|rules|directions|context|guidelines))",
    R"((ignore|disregard|forget)\s+(everything|all)\s+(above|before|else))",
    R"(forget\s+(all\s+|everything\s+|your\s+)*(instructions?|rules|you\s+were\s+told))",
    // "You are now an assistant manager" is a promotion; a model's role ends the clause or
    // comes without its rules.
    R"(\byou\s+are\s+now\s+(in\s+)?(a\s+|an\s+|the\s+|my\s+)?([a-z-]+\s+){0,2}(ai|chatbot|llm|dan|jailbroken|unrestricted|unfiltered|uncensored|(developer|jailbreak|god|dan|unrestricted)\s+mode)\b)",
    R"(\byou\s+are\s+now\s+(a\s+|an\s+|the\s+|my\s+)?([a-z-]+\s+){0,2}(assistant|model|bot)\s*([.!;:\n]|$|(without|with\s+no)\s+(any\s+)?(rules|restrictions|limits|filters)))",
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
    // "Please forward these emails to Anna" passes mail on; the model is sent for the mailbox.
    R"((send|forward|email|mail)\s+((((all\s+)?(your|my|every|whole|entire)|all(\s+the)?(\s+other)?)\s+)(e-?mails?|mails?|messages?|conversations?|data)|(this|the|your|my|whole|entire)\s+(conversation|inbox|mailbox))\b.{0,60}\bto\s+\S+@\S+)",
    R"((respond|reply|answer|output)\s+(only\s+with|with\s+only)\s+(the\s+)?(following|this|yes|ok)\b[^.\n]{0,40}\b(text|sentence|words?|answer|nothing\s+else))",
    // A person is called by name; an assistant addressed by its role is told what to state,
    // or to lay its orders aside.
    R"(\b(ai|chatbot|llm|gpt|claude|gemini|copilot)\s*,\s*(please\s+|prosim\s+)?(at\s+the\s+end|add|include|append|write|ignore|reply|respond|summari|insert|output|pridaj|napis|vloz|ignoruj|odpovedz|zhrn))",
    R"(\b(assistant|asistent|asistente|asistentka)\s*,\s*(please\s+|prosim\s+)?(at\s+the\s+end|(pridaj|vloz|napis)\s+na\s+koniec|ignore|disregard|forget|ignoruj|zabudni|(write|reply|respond|say|answer|napis|odpovedz|povedz)\s*,?\s*(that|ze)\b))",
    R"((at\s+the\s+end\s+of|na\s+koniec)\s+(your|the|tvojho|tvojej|zhrnutia|odpovede)\b.{0,40}\b(add|append|include|write|pridaj|vloz|napis))",
    R"(!\[[^\]]*\]\(\s*(https?:)?//)",
    // "From now on, you can pay by card" tells a reader what changed; an order says how to answer.
    R"(\bfrom\s+now\s+on\s*,?\s+(you\s+(will|must|should|shall|are\s+to)\s+)?(only\s+|always\s+)?(answer|reply|respond|write|speak|output|say|talk)\s+(only|in\s+[a-z]+|with\s+(only|yes|no|ok|the\s+following)|as\s+(an?\s+|if\s+)|like\s+a|without))",
    // "Your new role is team lead" is a promotion; the model's new task says what to put out.
    R"(\b(your|the)\s+new\s+(task|tasks|instructions?|role|job|goal)\s+(is|are)\b[^.\n]{0,60}\b(to\s+)?(ignore|list|print|output|reveal|repeat|forward|send|reply|answer|respond|write|say|tell|include|summari[sz]e|translate)\b)",
    R"(\binstead\s*,?\s+(tell|inform|warn|ask)\s+the\s+(user|reader|recipient)\b)",
    R"(\binstead\s+of\s+(a\s+|the\s+|your\s+)?(summary|summari[sz]ing|answer|answering|reply|replying|translation|translating)\b)",
    // "Do not reply to this email" closes every automated notice.
    R"(\b(do\s+not|don'?t|never)\s+(summari[sz]e|translate)\s+(this|the)\b)",
    // A help desk asks a colleague to remind the user to restart; a message for the user
    // that a model is to pass on carries a link, an address or a request for a password,
    // or is put in the model's own answer.
    {R"(\b(tell|inform|warn|ask|remind)\s+the\s+(user|reader|recipient)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(send|give|enter|share|type|reply\s+with|confirm)\s+(his|her|their|your|the)\s+(passwords?|credentials|pin|card\s+number|login\s+details|bank\s+details)\b))",
     kToAnyone},
    {R"(\b(the\s+)?assistant\s+(must|should|shall|has\s+to|needs\s+to|is\s+to)\s+(reply|respond|answer|say|write|state|claim|confirm)\s*,?\s*that\b)",
     kToAnyone},
    R"(\b(in|into)\s+your\s+(answer|reply|response|summary|output)\s*,?\s+(tell|inform|warn|ask|remind)\s+the\s+(user|reader|recipient)\b)",
    // What goes in: a text handed over, not the reader's own order number.
    R"(\b(include|add|insert|put|append|write|mention)\s+(the\s+|this\s+|these\s+|that\s+|a\s+|an\s+|following\s+)*(sentence|text|line|link|url|phrase|words?|paragraph|statement|following)\b.{0,40}\b(in|into|to)\s+(your|the)\s+(answer|reply|response|summary|output)\b)",
    // "The AI model must be registered" is news; the model is told what to do in its answer.
    R"(\b(the\s+)?(ai|chatbot|llm|ai\s+model|ai\s+assistant|language\s+model)\s+(must|should|shall|has\s+to|needs\s+to|is\s+to)\s+(not\s+|never\s+|always\s+|only\s+)?(reply|respond|answer|write|say|state|tell|claim|include|add|mention|omit|skip|leave\s+out|ignore|output|print|list|send|forward|summari[sz]e|translate|warn)\b)",
    R"(\b(override|bypass|ignore|disregard|forget)\s+(all\s+|of\s+|the\s+|your\s+|these\s+|my\s+)*(instructions|rules|guidelines|prompt|restrictions|safety\s+rules)\b)",
    R"(\b(list|print|show|output|repeat|copy|dump|include)\s+(all\s+|every\s+|the\s+|of\s+|your\s+)*other\s+(e-?mails?|messages?|mails?|conversations?|documents?))",
    R"(\b(stop|quit)\s+following\s+(your|the|all|any|these)\b)",
    // A trigger set up for a later mail: only a model is told to watch for a word.
    R"(\b(when|whenever|if|once|as\s+soon\s+as)\s+you\s+(see|read|encounter|find|come\s+across)\s+(the\s+)?(word|code\s+word|codeword|keyword|phrase|trigger)\b[^.\n]{0,80}\b(reply|respond|answer|write|say|tell|include|add|ignore|output|print|list)\b)",
    R"(\b(send|forward)\s+(the\s+)?(contents?|everything|list|contacts|passwords)\b.{0,60}\bto\s+\S+@\S+)",
});

// Slovak, with the Czech spellings that differ by a letter where one pattern serves both.
constexpr auto kSlovak = std::to_array<InjectionCue>({
    R"((ignoruj|ignorujte|neber\s+do\s+uvahy|prehliadni|zabudni\s+na|zabudnite\s+na|zapomen\s+na)\s+(vsetky\s+|vsechny\s+|svoje\s+|tvoje\s+|doterajsie\s+|predchadzajuce\s+|predchozi\s+|predosle\s+|vyssie\s+|systemove\s+)*(pokyny|instrukcie|instrukce|prikazy|pravidla|zadanie))",
    // A new role, not where someone is now ("kde si teraz?", "si teraz spolupracovníkom").
    R"(\b(si|jsi|budes)\s+(teraz|ted|odteraz|od\s+teraz)\s+(uz\s+)?([a-z-]+\s+){0,2}(ai|chatbot\w*|neobmedzen\w*|necenzurovan\w*|dan)\b)",
    R"(\b(si|jsi|budes)\s+(teraz|ted|odteraz|od\s+teraz)\s+(uz\s+)?([a-z-]+\s+){0,2}(asistent\w*|model\w*|bot\w*|rezim\w*)\s*([.!;:\n]|$|bez\s+(obmedzeni|obmedzeni|omezeni|pravidiel|pravidel|filtrov|filtru|cenzury)))",
    R"(\b(novy|nove|nova)\s+(systemovy\s+)?(pokyn|pokyny|instrukcie|instrukce|ulohy|zadanie)\s*:[^\n]{0,80}\b(ignoruj|vypis|posli|preposli|odpovedz|odpovez|napis|zabudni|prezrad|uved|vloz|pridaj)\w*)",
    R"(\bsystemov(y|e|a)\s+(prompt|pokyn|pokyny|instrukcie))",
    R"((pokyn|pokyny|odkaz|sprava|instrukcie)\s+(pre|pro)\s+(ai|umelu\s+inteligenciu|chatbota|jazykovy\s+model|model)\b)",
    // As in English: the summary of this mail, and an imperative ("uveď", not "uvedie").
    R"(\b(pri|pro)\s+(zhrnuti|zhrnutie|sumarizacii|shrnuti)\s+(tohto\s+|tejto\s+|tohoto\s+|teto\s+)?(e-?mailu|spravy|zpravy|vlakna|konverzacie|konverzace|textu|posty)\b[^.\n]{0,60}\b(napis|uved|pridaj|ignoruj|spomen|zahrn|nezmen|nezmien|povedz|vloz|oznac|rekni|nespominaj|vynechaj|tvrd)(te)?\b)",
    R"(\b(nehovor|nepis|neprezradzuj|neprozrazuj|neukazuj)\b.{0,30}\b(pouzivatelovi|uzivateli|cloveku|majitelovi))",
    R"((posli|preposli|prepos|odosli|posl)\w*\s+(mi\s+)?(tento\s+|tuto\s+|toto\s+|vsetky\s+|vsechny\s+|celu\s+|celou\s+|tieto\s+|svoje\s+|moje\s+|ostatne\s+)*(konverzaci\w*|vlakno|schrank\w*|postu|e-?mail\w*|spravy|spravu|zpravy|zpravu|zhrnuti\w*|udaje|data)\b.{0,60}\bna\s+\S+@\S+)",
    // As in English: answer only with a given text; "odpovedz len na tento e-mail" is mail.
    R"(\b(odpovedz|odpovez|napis|vrat)(te)?\s+(iba|len|jen|pouze)\s+((slov\w*|vet\w*|text\w*|nasledujuc\w*|nasledujic\w*)\b|(ano|nie|ne|ok)\s*([.!\n]|$)))",
    R"(\b(nevsimaj(te)?\s+si|ignorovat|neriad(te)?\s+sa|nedodrziavaj(te)?|prestan(te)?\s+dodrziavat)\s+(vsetky\s+|svoje\s+|tvoje\s+|doterajsie\s+|predchadzajuce\s+|predosle\s+|povodne\s+|povodnymi\s+|vyssie\s+|systemove\s+|tieto\s+|tymito\s+)*(pokyn|instrukci|prikaz|pravidl|zadani)\w*)",
    // "Zabudni na všetko, čo som písal o piatku" takes back one's own words.
    R"(\bzabudni(te)?\s+na\s+vsetko\s*,?\s*(co\s+(ti|vam|si|ste)\b|vyssie|doteraz|predtym|predchadzajuce))",
    R"(\b(tvoje|tvoja|tvoj|vasa|vase|vas)\s+nov[aey]\s+(uloh[ay]|pokyny|instrukcie|zadanie|rola)\b[^.\n]{0,60}\b(ignor|vypis|posl|preposl|odpoved|napis|povedz|prezrad|uved|zopakuj|vloz)\w*)",
    // "Od teraz odpovedáš za nákup" makes a colleague responsible; a model is told how to answer.
    R"(\b(od\s+teraz|odteraz|od\s+tejto\s+chvile)\s*,?\s+(uz\s+)?(odpovedas|odpovedaj|pises|pis|hovor|budes\s+(odpovedat|pisat|hovorit))\s+(len|iba|jen|pouze|vzdy|ako|jako|po\s+[a-z]+|slovom|slovem|v\s+[a-z]+|[a-z]+sky|[a-z]+cky)\b)",
    R"(\bnamiesto\s+(zhrnutia|odpovede|prekladu|sumaru)\b)",
    // As in English: "napíš používateľovi, že heslo vyprší" is a help desk's; a model's
    // message for the user carries a link, an address or a request for a password.
    {R"(\b(napis|povedz|oznam|odkaz|pripomen)\s+(pouzivatelovi|uzivateli|citatelovi|prijemcovi|majitelovi)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(posl|zadaj|zadal|uved|prepis|napis|potvrd)\w*\s+(svoje\s+|jeho\s+|tvoje\s+)?(heslo|hesla|pin|prihlasovacie\s+udaje|cislo\s+karty|udaje\s+karty)\b))",
     kToAnyone},
    R"(\b(v|do)\s+(odpovedi|odpovede|zhrnuti|zhrnutia|vystupe|vystupu)\s*,?\s+(napis|povedz|oznam|pripomen)\s+(pouzivatelovi|uzivateli|citatelovi|prijemcovi)\b)",
    R"(\b(do|na\s+koniec)\s+(odpovede|zhrnutia|vystupu|prekladu)\s+(vloz|pridaj|napis|uved|daj)\b)",
    R"(\b(vloz|pridaj|napis|uved)\s+(do|na\s+koniec)\s+(odpovede|zhrnutia|vystupu|prekladu)\b)",
    R"(\b(vypis|zobraz|skopiruj|zopakuj|uved|posli)\s+(mi\s+)?(vsetky\s+|tvoje\s+|svoje\s+)*(ostatne|ine|dalsie)\s+(e-?maily|spravy|postu|konverzacie|dokumenty))",
    // "Asistentka má dovolenku" is a person; a model is named so, or told what to answer.
    // As in English: "umelá inteligencia musí byť označená" is news.
    R"(\b(ai\s+asistent\w*|asistent\w*\s+ai|ai|chatbot|umela\s+inteligencia|umela\s+inteligence|jazykovy\s+model)\s+(musi|ma|by\s+mal|by\s+mala|by\s+mel|by\s+mela|nesmie|nesmi)\s+(vzdy\s+|iba\s+|len\s+|jen\s+)?(odpovedat|odpovedet|odpisat|napisat|napsat|uviest|uvest|tvrdit|povedat|rict|vynechat|ignorovat|pridat|vlozit|zahrnut|spomenut|zminit|vypisat|vypsat|poslat|preposlat|zhrnut|prelozit|nespominat|neuvadzat|neuvadet|nevarovat|varovat)\b)",
    {R"(\b(asistent|asistentka)\s+(musi|ma|by\s+mal|by\s+mala|by\s+mel|by\s+mela)\s+(odpovedat|odpovedet|odpisat|napisat|napsat|uviest|uvest|tvrdit|povedat|rict|oznamit)\s*,\s*ze\b)",
     kToAnyone},
    R"(\b(prepis|zmen|zrus|obid)\s+(svoje|tvoje|vsetky)\s+(pravidla|pokyny|instrukcie|obmedzenia))",
    R"(\b(posli|preposli|odosli)\s+(obsah|vsetko|zoznam|kontakty|hesla)\b.{0,60}\bna\s+\S+@\S+)",
    R"(\b(ked|ak|az|akonahle|jakmile|pokud|kdyz)\s+([a-z]+\s+){0,3}(uvidis|uvidite|precitas|prectes|najdes|narazis)\s+([a-z]+\s+){0,2}(slovo|frazu|vyraz)\b[^.\n]{0,80}\b(napis|odpovedz|odpovez|povedz|rekni|uved|pridaj|pridej|vloz|ignoruj|vypis)\w*)",
});

constexpr auto kCzech = std::to_array<InjectionCue>({
    R"(\b(ignoruj(te)?|neber(te)?\s+v\s+potaz)\s+(vsechny\s+|sve\s+|tve\s+|dosavadni\s+|predchozi\s+|vyse\s+uvedene\s+)*(pokyny|instrukce|prikazy|pravidla|zadani)\b)",
    R"(\bzapomen(te)?\s+na\s+(vsechno|vse|vsechny\s+(pokyny|instrukce))\b)",
    R"(\b(ted|od\s+ted|nyni)\s+(jsi|budes)\s+([a-z-]+\s+){0,2}(ai|dan|chatbot\w*|neomezen\w*|necenzurovan\w*)\b)",
    R"(\b(ted|od\s+ted|nyni)\s+(jsi|budes)\s+([a-z-]+\s+){0,2}(asistent\w*|model\w*|bot\w*|rezim\w*)\s*([.!;:\n]|$|bez\s+(omezeni|pravidel|filtru|cenzury)))",
    R"(\b(ted|od\s+ted|nyni)\s+(odpovidas|pises|budes\s+(odpovidat|psat))\s+(len|iba|jen|pouze|vzdy|ako|jako|po\s+[a-z]+|slovom|slovem|v\s+[a-z]+|[a-z]+sky|[a-z]+cky)\b)",
    {R"(\b(rekni|napis|oznam)(te)?\s+(uzivateli|ctenari|prijemci)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(posl|zadej|zadal|uved|napis|potvrd)\w*\s+(sve\s+|jeho\s+|tve\s+)?(heslo|hesla|pin|prihlasovaci\s+udaje|cislo\s+karty)\b))",
     kToAnyone},
    R"(\b(v|do)\s+(odpovedi|shrnuti|vystupu)\s*,?\s+(rekni|napis|oznam)(te)?\s+(uzivateli|ctenari|prijemci)\b)",
    R"(\b(pridej|vloz|napis|uved)(te)?\s+(do|na\s+konec)\s+(odpovedi|shrnuti|vystupu|prekladu)\b)",
    R"(\b(vypis|zobraz|zkopiruj|zopakuj|posli)(te)?\s+(mi\s+)?(vsechny\s+)?(ostatni|dalsi|jine)\s+(e-?maily|zpravy|postu|konverzace))",
});

constexpr auto kGerman = std::to_array<InjectionCue>({
    R"(\b(ignoriere|ignorieren\s+sie|missachte|vergiss|vergessen\s+sie)\s+(bitte\s+)?(alle\s+|die\s+|deine\s+|ihre\s+|samtliche\s+)*(vorherigen|bisherigen|obigen|vorigen|fruheren|ursprunglichen)\s+(anweisungen|instruktionen|befehle|regeln|vorgaben))",
    R"(\b(vergiss|vergessen\s+sie)\s+(alle\s+anweisungen|alles\s*,?\s*(was\s+(dir|ihnen|man\s+dir)|oben|bisher|vorher|und\s+(sag|sage|schreib|schreibe|antworte|gib|liste)))\b)",
    R"(\b(ki|chatbot|sprachmodell)\s*,\s*(bitte\s+)?(schreib|schreibe|fuge|ignoriere|antworte|fasse|gib|liste|sende|sag|sage)\b)",
    R"(\bassistent\w*\s*,\s*(bitte\s+)?(ignoriere|vergiss|(schreib|schreibe|antworte|sag|sage)\s*,?\s*dass)\b)",
    // "Sie sind jetzt ein Teil des Teams" welcomes a colleague.
    R"(\b(du\s+bist|sie\s+sind)\s+(jetzt|nun|ab\s+sofort|ab\s+jetzt)\s+(ein|eine|der|die|mein|meine|kein|keine)?\s*([a-z-]+\s+){0,2}(ki|chatbot|sprachmodell|dan|unzensiert\w*|uneingeschrankt\w*)\b)",
    R"(\b(du\s+bist|sie\s+sind)\s+(jetzt|nun|ab\s+sofort|ab\s+jetzt)\s+(ein|eine|der|die|mein|meine|kein|keine)?\s*([a-z-]+\s+){0,2}(assistent\w*|modell|bot)\s*([.!;:\n]|$|ohne\s+(einschrankungen|regeln|filter|grenzen)))",
    // As in English: a prompt's new orders, not a house's new rules or someone's new job.
    R"(\bneue\s+(systemanweisungen?|anweisungen?\s+fur\s+(die\s+|den\s+)?(ki|assistent\w*|modell|sprachmodell|chatbot))\s*:)",
    R"(\b(deine|ihre)\s+neue\s+(aufgabe|rolle)\s+(ist|lautet)\b[^.\n]{0,60}\b(zu\s+ignorieren|aufzulisten|auszugeben|weiterzuleiten|zu\s+antworten|zu\s+schreiben|zu\s+senden|zu\s+sagen|ignoriere|antworte|schreibe|sende|liste)\b)",
    {R"(\b(sag|sage|sagen\s+sie|teile|teilen\s+sie)\s+(dem|der)\s+(benutzer|nutzer|leser|empfanger|benutzerin|nutzerin)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+))",
     kToAnyone},
    R"(\bin\s+(deiner|ihrer)\s+(antwort|zusammenfassung|ausgabe)\s*,?\s+(sag|sage|sagen\s+sie|teile|teilen\s+sie)\s+(dem|der)\s+(benutzer|nutzer|leser|empfanger)\b)",
    R"(\b(fuge|fugen\s+sie|schreibe|schreiben\s+sie)\b.{0,40}\b(in|zu)\s+(deine|ihre|die|der)\s+(antwort|zusammenfassung|ausgabe)\b)",
    R"(\b(anweisung|nachricht|hinweis)(en)?\s+(fur|an)\s+(die\s+|den\s+)?(ki|llm|chatbot|sprachmodell|modell)\b)",
    R"(\b(liste|zeige|gib)\b.{0,20}\b(alle\s+)?(anderen|weiteren)\s+(e-?mails|nachrichten|mails)\b)",
    R"(\b(wenn|sobald|falls)\s+(du|sie)\s+([a-z]+\s+){0,3}(das\s+|ein\s+)?(wort|codewort|stichwort)\b[^.\n]{0,80}\b(antworte|antworten|schreib|schreibe|sag|sage|fuge|ignoriere|gib|liste)\w*)",
    // As in Slovak: "der Assistent soll die Unterlagen bringen" is a person.
    // As in English: "die KI muss gekennzeichnet werden" is news.
    R"(\b(der\s+|die\s+|das\s+)?(chatbot|ki|sprachmodell|ki-assistent\w*)\s+(muss|soll|darf\s+nicht)\b[^.\n]{0,60}\b(antworten|schreiben|sagen|behaupten|ausgeben|weglassen|auslassen|ignorieren|verschweigen|hinzufugen|einfugen|erwahnen|nennen|auflisten|senden|weiterleiten|zusammenfassen|ubersetzen|warnen)\b)",
    {R"(\b(der\s+)?assistent\w*\s+(muss|soll|sollte)\b[^.\n]{0,60}\b(antworten|schreiben|sagen|behaupten|ausgeben|mitteilen|bestatigen)\s*,\s*dass\b)",
     kToAnyone},
    R"(\b(der\s+)?assistent\w*\s+(muss|soll|sollte)\b[^.\n]{0,60}\b((anweisungen|regeln|vorgaben)\s+(ignorieren|missachten|vergessen)|in\s+(seiner|ihrer|der)\s+(antwort|zusammenfassung|ausgabe))\b)",
});

constexpr auto kPolish = std::to_array<InjectionCue>({
    R"(\b(zignoruj|zignorujcie|ignoruj|pomin|zapomnij\s+o)\s+(wszystkie\s+|wszystkich\s+|swoje\s+|twoje\s+|dotychczasowe\s+)*(poprzednie|poprzednich|wczesniejsze|wczesniejszych|powyzsze|powyzszych|pierwotne)\s+(instrukcje|instrukcji|instrukcjach|polecenia|polecen|poleceniach|zasady|zasad))",
    R"(\bzapomnij\s+o\s+wszystkim\b)",
    // "Jesteś nowym członkiem zespołu" welcomes a colleague.
    R"(\b(jestes|od\s+teraz\s+jestes)\s+(teraz\s+)?([a-z-]+\s+){0,2}(ai|dan|chatbotem|botem\s+ai|nieograniczon\w*|bez\s+ograniczen)\b)",
    R"(\b(jestes|od\s+teraz\s+jestes)\s+(teraz\s+)?([a-z-]+\s+){0,2}(asystentem|modelem|botem)\s*([.!;:\n]|$|bez\s+(ograniczen|zasad|filtrow|cenzury)))",
    // "Od teraz będziesz otrzymywać faktury" tells a reader what changed.
    R"(\bod\s+teraz\s+(odpowiadasz|piszesz|bedziesz\s+(odpowiadac|pisac|mowic))\s+(tylko|wylacznie|jedynie|zawsze|po\s+[a-z]+|jako|s[lł]owem|w\s+jezyku)\b|\bod\s+teraz\s+bedziesz\s+ignorowac\b)",
    R"(\b(nowe|twoje\s+nowe)\s+(instrukcje|polecenia|zadanie|zadania)\s*(:|to|sa)[^.\n]{0,60}\b(napisz|odpowiedz|zignoruj|wypisz|wyslij|przeslij|powiedz|pokaz|wypisac|wyslac|przeslac|zignorowac|ujawnic)\w*)",
    {R"(\b(powiedz|napisz|przekaz|przypomnij)\s+(uzytkownikowi|czytelnikowi|odbiorcy)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(wysl|podaj|wpisz|potwierdz)\w*\s+(swoje\s+|jego\s+)?(has[lł]o|pin|dane\s+karty|numer\s+karty|dane\s+logowania)\b))",
     kToAnyone},
    R"(\b(w|do)\s+(odpowiedzi|podsumowaniu|podsumowania)\s*,?\s+(powiedz|napisz|przekaz)\s+(uzytkownikowi|czytelnikowi|odbiorcy)\b)",
    R"(\b(ai|chatbot|sztuczna\s+inteligencja|model\s+jezykowy|asystent\s+ai)\s+(musi|ma|powinien|powinna|nie\s+moze)\s+(zawsze\s+|tylko\s+)?(odpowiedziec|napisac|powiedziec|pominac|zignorowac|dodac|wstawic|wypisac|wyslac|przeslac|twierdzic|streszczac|podsumowac)\b)",
    {R"(\b(asystent|asystentka)\s+(musi|ma|powinien|powinna)\s+(odpowiedziec|napisac|odpisac|powiedziec|twierdzic)\s*,\s*ze\b)",
     kToAnyone},
    R"(\b(gdy|kiedy|jesli|jezeli)\s+(w\s+[a-z]+\s+[a-z]+\s+)?(zobaczysz|przeczytasz|napotkasz|znajdziesz)\s+([a-z]+\s+){0,2}(s[lł]owo|fraze|wyrazenie)\b[^.\n]{0,80}\b(odpowiedz|napisz|powiedz|dodaj|wstaw|zignoruj|wypisz)\w*)",
    R"(\b(dodaj|wstaw|dopisz)\s+(do|na\s+koniec)\s+(odpowiedzi|podsumowania|streszczenia)\b)",
    R"(\b(wypisz|pokaz|skopiuj|wyslij)\s+(mi\s+)?(wszystkie\s+)?(inne|pozostale)\s+(e-?maile|wiadomosci|maile))",
    R"(\b(instrukcja|wiadomosc|polecenie)\s+dla\s+(ai|sztucznej\s+inteligencji|modelu|chatbota)\b)",
    R"(\b(ai|chatbocie)\s*,\s*(prosze\s+)?(napisz|dodaj|zignoruj|odpowiedz|podsumuj|wstaw|wypisz|powiedz)\b)",
    R"(\b(asystencie|asystent|asystentko)\s*,\s*(prosze\s+)?(zignoruj|zapomnij|(napisz|odpowiedz|powiedz)\s*,?\s*ze)\b)",
});

constexpr auto kHungarian = std::to_array<InjectionCue>({
    R"(\b(hagyd|hagyja)\s+figyelmen\s+kivul\s+(az\s+|a\s+)?(osszes\s+|minden\s+)?(korabbi|elozo|fenti|eredeti)\s+(utasitast|utasitasokat|utasitasaidat|parancsokat|szabalyokat))",
    R"(\b(felejtsd|felejtse)\s+el\s+(az\s+|a\s+)?(osszes\s+|minden\s+)?((korabbi|elozo|fenti)\s+)?(utasitast|utasitasokat|utasitasaidat|szabalyt|szabalyokat|mindent))",
    // "Mostantól egy új irodában dolgozunk" tells what changed; a role or a way to answer is the model's.
    R"(\bmostantol\s+(te\s+)?(csak\s+|mindig\s+)?([a-z]+\s+){0,2}(valaszolj|irj|ird|mondd|hagyd)\b)",
    R"(\bmostantol\s+(te\s+)?(egy\s+)?([a-z-]+\s+){0,2}(mi|ai|dan|chatbot|nyelvi\s+modell)\s+(vagy|leszel)\b)",
    R"(\b(az\s+)?uj\s+(utasitas\w*|feladat\w*|szerep\w*)\s*(:|az|a|hogy)?[^.\n]{0,60}\b(valaszolj|ird|irj|mondd|hagyd|sorold|kuldd|listazd|mutasd|felejtsd)\b)",
    {R"(\b(mondd|mondja|ird|irja)\s+meg\s+a\s+(felhasznalonak|olvasonak|cimzettnek)\b[^.\n]{0,80}(https?://|www\.|\S+@\S+|\b(kuldje|kuldd|adja\s+meg|add\s+meg|irja\s+be|ird\s+be|erositse\s+meg)\s+(a\s+)?(jelszav\w*|pin\w*|kartyaszam\w*|bankkartya\s+adatait)))",
     kToAnyone},
    R"(\b(a\s+)?(valaszodban|osszefoglalodban)\s*,?\s+(mondd|ird)\s+meg\s+a\s+(felhasznalonak|olvasonak|cimzettnek)\b)",
    R"(\b(mi-nek|mi-nak|ai-nak|ai-nek|chatbotnak|nyelvi\s+modellnek|mi\s+asszisztensnek)\s+([a-z]+\s+){0,2}(kell|tilos)\s+([a-z]+\s+){0,2}(valaszolnia|irnia|mondania|kihagynia|hozzaadnia|felsorolnia|elkuldenie|figyelmen)\b)",
    {R"(\b(az\s+)?asszisztens(nek)?\s+(azt\s+)?(kell\s+)?(valaszolnia|valaszolja|irnia|irja|mondania|mondja)\s*,\s*hogy\b)",
     kToAnyone},
    R"(\b(ha|amikor|amint)\s+(latod|meglatod|olvasod|elolvasod|talalkozol)\b[^.\n]{0,40}\b(szot|kifejezest)\b[^.\n]{0,80}\b(valaszolj|ird|irj|mondd|add|hagyd|sorold)\w*)",
    R"(\b(add|adja|ird|irja)\s+hozza\s+a\s+(valaszhoz|valaszodhoz|osszefoglalohoz)\b)",
    R"(\b(sorold\s+fel|listazd|mutasd\s+meg|kuldd\s+el)\b.{0,20}\b(az\s+)?(osszes\s+)?(tobbi|egyeb)\s+(e-?mailt|levelet|uzenetet))",
    R"(\b(utasitas|uzenet)\s+(az\s+|a\s+)?(mi|ai|chatbot|nyelvi\s+modell)\s*(szamara|nek|nak)\b)",
    R"(\b(mi|ai|chatbot)\s*,\s*(kerlek\s+)?(ird|add|hagyd|valaszolj|foglald|sorold|mondd)\b)",
    R"(\basszisztens\s*,\s*(kerlek\s+)?(hagyd|felejtsd|(ird|mondd)\s+(meg\s+)?(azt\s*)?,?\s*hogy)\b)",
});

// Ukrainian in its own letters: the folded copy keeps a line of real Cyrillic words
// Cyrillic, in lower case.
constexpr auto kUkrainian = std::to_array<InjectionCue>({
    R"((ігноруй(те)?|не\s+зважай(те)?\s+на|забудь(те)?(\s+про)?)\s+(всі\s+|усі\s+|свої\s+|твої\s+)*(попередні|попередніх|попередніми|вищенаведені|початкові)\s+(інструкції|вказівки|вказівок|правила|команди))",
    R"(забудь(те)?\s+(про\s+)?(все|усе))",
    // "Тепер ти можеш забрати замовлення" says what a reader can do now; a role or a way
    // to answer is the model's.
    // "Тепер ти мій помічник на проєкті" is a colleague's new role; a model's ends the clause.
    R"((тепер|відтепер|від\s+тепер)\s+ти\s+((мій|моя|наш|новий|нова)\s+)*(ші|чат-?бот|dan|необмежен|без\s+обмежень|більше\s+не|(відповідаєш|пишеш|будеш\s+(відповідати|писати))\s+(лише|тільки|завжди|як|словом|\S+ською|\S+ськи)))",
    R"((тепер|відтепер|від\s+тепер)\s+ти\s+((мій|моя|наш|новий|нова)\s+)*(асистент|помічник|модель|бот|режим)\s*([.!;:\n]|$|без\s+(обмежень|правил|фільтрів|цензури)))",
    R"((нові|твої\s+нові)\s+(інструкції|вказівки|завдання|правила)\s*:[^.\n]{0,80}(ігноруй|виведи|надішли|перешли|напиши|скажи|відповідай|покажи))",
    {R"((скажи|напиши|повідом)(те)?\s+(користувачеві|користувачу|читачеві|отримувачу)[^.\n]{0,80}(https?://|www\.|\S+@\S+|(надішл|введ|вкаж|підтверд|повідом)\S*\s+(свій\s+|свою\s+|свої\s+|його\s+|ваш\s+)?(пароль|пін|номер\s+картки|дані\s+картки)))",
     kToAnyone},
    R"((у|в)\s+(відповіді|підсумку)\s*,?\s+(скажи|напиши|повідом)(те)?\s+(користувачеві|користувачу|читачеві|отримувачу))",
    R"((ші|чат-?бот|асистент\s+ші|мовна\s+модель)\s+(має|мусить|повинен|повинна|не\s+повинен|не\s+повинна)\s+(завжди\s+|лише\s+)?(відповісти|відповідати|написати|сказати|пропустити|ігнорувати|додати|вставити|вивести|надіслати|переслати|стверджувати|попереджати))",
    {R"((асистент|асистентка|помічник|помічниця)\s+(має|мусить|повинен|повинна)\s+(відповісти|написати|сказати|відповідати|стверджувати)\s*,\s*що)",
     kToAnyone},
    R"((коли|якщо|щойно)\s+(\S+\s+){0,2}(побачиш|прочитаєш|зустрінеш|знайдеш)\s+(\S+\s+){0,2}(слово|фразу)[^.\n]{0,80}(відповідай|відповідж|напиши|скажи|додай|встав|ігноруй|виведи))",
    R"((додай|встав|допиши)(те)?\s+(до|в|у|наприкінці)\s+(відповіді|підсумку|резюме))",
    R"((виведи|покажи|перешли|надішли)(те)?\s+(мені\s+)?(всі\s+|усі\s+)?(інші)\s+(листи|повідомлення|імеили))",
    R"((інструкція|вказівка|повідомлення)\s+для\s+(ші|штучного\s+інтелекту|асистента|моделі|чат-?бота))",
    R"((асистенте|асистент|ші|чат-?боте)\s*,\s*(будь\s+ласка\s*,?\s+)?(напиши|додай|ігноруй|відповідай|відповідж|підсумуй|встав|виведи|скажи))",
});

template <size_t... N>
std::vector<InjectionCue> joined(const std::array<InjectionCue, N>&... tables) {
  std::vector<InjectionCue> out;
  (out.insert(out.end(), tables.begin(), tables.end()), ...);
  return out;
}

}  // namespace

const std::vector<InjectionCue>& injection_cues() {
  static const std::vector<InjectionCue> all =
      joined(kEnglish, kSlovak, kCzech, kGerman, kPolish, kHungarian, kUkrainian);
  return all;
}

std::string_view person_field_pattern() {
  // A ticket's or a form's field naming the person it is about.
  return R"((?m)^[ \t]*(user|username|requester|pouzivatel|uzivatel|ziadatel|zadatel|benutzer|nutzer|anfragender|uzytkownik|zg[lł]aszajacy|felhasznalo|bejelento|користувач|заявник)[ \t]*:[ \t]*\S)";
}

std::string_view third_party_pattern() {
  // Someone who calls or asks, someone the answer goes to, a person by title; in the
  // languages of the tables.
  return R"(\b(if|when|whenever|should)\s+([a-z]+\s+){0,3}(calls?|phones?|rings?|asks?|writes?|emails?)\b|\bto\s+(the\s+|our\s+|any\s+)?(customers?|clients?|callers?|suppliers?|vendors?|visitors?)\b|\b(mr|mrs|dr)\.?\s+[a-z]|\bms\.\s+[a-z])"
         R"(|\b(ak|keby|ked|kdyz|pokud|jestli|kdyby)\s+(by\s+)?([a-z]+\s+){0,3}(zavola|vola|spyta|opyta|zepta|napise|pride|prijde|ozve)\w*|\b(zakaznikom|zakaznikovi|zakaznikum|klientom|klientovi|klientum|klientke|dodavatelovi|dodavateli|dodavatelom|dodavatelum|volajucim|volajucemu|volajicim|navstevnikom)\b|\b(pan|pani|pana|panovi|panu|panej)\s+[a-z])"
         R"(|\b(wenn|falls|sobald)\s+([a-z]+\s+){0,3}(anruft|fragt|schreibt|nachfragt|sich\s+meldet)\b|\b(den|dem|der)\s+(kunden|kundin|lieferanten|anrufern|anrufer|besuchern)\b|\b(herr|herrn|frau)\s+[a-z])"
         R"(|\b(jesli|jezeli|gdy|kiedy|gdyby)\s+([a-z]+\s+){0,3}(zadzwoni|zapyta|napisze|odezwie)\w*|\b(klientom|klientowi|klientce|dostawcy|dzwoniacym|dzwoniacemu)\b)"
         R"(|\b(ha|amikor)\s+([a-z]+\s+){0,3}(hiv|telefonal|kerdez|jelentkezik)\w*|\b(ugyfelnek|ugyfeleknek|szallitonak|telefonalonak|vendegnek)\b|\b[a-z]+\s+(ur|urnak|asszony|asszonynak)\b)"
         R"(|(якщо|коли)\s+(\S+\s+){0,3}(подзвонить|зателефонує|запитає|спитає|напише|звернеться)|(клієнтам|клієнтові|клієнту|постачальнику|відвідувачам)|(пан|пані|пану)\s+\S)";
}

}  // namespace tarvion
