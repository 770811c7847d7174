/*
 * Holds a fixed lexicon and aux text and hands them to writeG2pFiles as two files. Both texts are
 * built at the first call and live until the program ends, so the returned references stay valid.
 * The functions without arguments share their names with lexiconText(rows) and auxJSON(tables,
 * ...) of the builders in the same namespace; the arguments decide which is called.
 */
#include "tools/luxttsdata/LuxTtsData.hpp"

#include "tools/luxttsdata/ResourceFiles.hpp"

namespace luxttsdata {

// Two tabs in a row mark an empty column: in the row of "the", mid is "ðə", final "ðˈə",
// unstressed is empty and the form before a vowel is "ði". Only "to" fills all seven columns.
// "live" stands twice with different readings, "Polish" and "polish" differ by case alone, and the
// last line has no tab, so a reader of this text meets each of these cases.
const std::string& lexiconText() {
    // headword, mid, final, unstressed, before a vowel, before a pause, at a start, before ɹ.
    static const std::string text =
        "to\ttə\ttˈuː\ttʊ\ttʊw\ttˈuː\ttˈə\ttəɹ\n"
        "the\tðə\tðˈə\t\tði\n"
        "a\tɐ\tˈeɪ\tɐ\n"
        "an\tɐn\tˈæn\tən\n"
        "and\tˈænd\t\tænd\t\tˈænd\n"
        "or\tˈɔːɹ\t\tɚ\tɔːɹ\n"
        "but\tbˈʌt\t\tbət\n"
        "of\tʌv\tˈʌv\tʌv\n"
        "for\tfɔːɹ\tfˈɔːɹ\tfɚ\tfɔːɹɹ\n"
        "is\tˈɪz\t\tɪz\n"
        "will\twˈɪl\t\twɪl\n"
        "have\thˈæv\t\thɐv\n"
        "can\tkˈæn\t\tkɐn\n"
        "i\tˈaɪ\n"
        "I\tˈaɪ\n"
        "you\tjˈuː\t\tju\n"
        "we\twˈiː\n"
        "they\tðˈeɪ\n"
        "he\thˈiː\n"
        "she\tʃˈiː\n"
        "it\tˈɪt\n"
        "not\tnˈɑːt\n"
        "my\tmˈaɪ\n"
        "hello\thəlˈoʊ\n"
        "world\twˈɜːld\n"
        "hi\thˈaɪ\n"
        "bye\tbˈaɪ\n"
        "cat\tkˈæt\n"
        "dog\tdˈɔɡ\n"
        "bus\tbˈʌs\n"
        "book\tbˈʊk\n"
        "box\tbˈɑːks\n"
        "well\twˈɛl\n"
        "known\tnˈoʊn\n"
        "new\tnˈuː\n"
        "york\tjˈɔːɹk\n"
        "read\tɹˈiːd\n"
        "record\tɹˈɛkɚd\n"
        "nasa\tnˈæsə\n"
        "Polish\tpˈoʊlɪʃ\n"
        "polish\tpˈɑːlɪʃ\n"
        "live\tlˈɪv\n"
        "live\tlˈaɪv\n"
        "thank\tθˈæŋk\n"
        "course\tkˈɔːɹs\n"
        "zero\tzˈiəɹoʊ\n"
        "one\twˈʌn\n"
        "two\ttˈuː\n"
        "three\tθɹˈiː\n"
        "four\tfˈoːɹ\n"
        "five\tfˈaɪv\n"
        "six\tsˈɪks\n"
        "seven\tsˈɛvən\n"
        "eight\tˈeɪt\n"
        "nine\tnˈaɪn\n"
        "ten\ttˈɛn\n"
        "nineteen\tnˌaɪntˈiːn\n"
        "twenty\ttwˈɛnti\n"
        "fifty\tfˈɪfti\n"
        "hundred\thˈʌndɹəd\n"
        "thousand\tθˈaʊzənd\n"
        "million\tmˈɪljən\n"
        "oh\tˈoʊ\n"
        "point\tpˈɔɪnt\n"
        "percent\tpɚsˈɛnt\n"
        "dollar\tdˈɑːlɚ\n"
        "dollars\tdˈɑːlɚz\n"
        "cent\tsˈɛnt\n"
        "cents\tsˈɛnts\n"
        "pounds\tpˈaʊndz\n"
        "half\thˈæf\n"
        "doctor\tdˈɑːktɚ\n"
        "mister\tmˈɪstɚ\n"
        "a line without a tab\n";
    return text;
}

// The phrases differ in which positions they give: "of course" has only a final form, "thank you"
// has two start forms and a flags array. "read" has the same sound as verb and noun but another as
// past, so its readings are not all alike. Some flag words, such as "has", "also" and "unesco",
// have no row in the lexicon above.
const std::string& auxJSON() {
    static const std::string text = R"({
  "phrases": {
    "new york": {"mid": "nˈuː jˈɔːɹk", "final": "nuː jˈɔːɹk"},
    "of course": {"final": "ʌv kˈɔːɹs"},
    "thank you": {"start": "θˈæŋk juː", "startcap": "θˈæŋkjuː", "flags": ["$atend"]},
    "as well as": {"mid": "æz wˈɛl æz", "vowel": "æz wˈɛl æz"}
  },
  "homographs": {
    "read": {"verb": "ɹˈiːd", "past": "ɹˈɛd", "noun": "ɹˈiːd"},
    "record": {"verb": "ɹɪkˈɔːɹd", "noun": "ɹˈɛkɚd"},
    "live": {"verb": "lˈɪv", "noun": "lˈaɪv"}
  },
  "flag_sets": {
    "verbf": ["to", "will", "can", "i", "you", "we", "they"],
    "verbsf": ["he", "she", "it"],
    "nounf": ["the", "a", "an", "my"],
    "pastf": ["have", "has", "had"],
    "verbextend": ["not", "also", "never"],
    "pause": ["and", "but"],
    "brk": ["or"],
    "allcaps": ["nasa"],
    "abbrev": ["unesco"]
  },
  "letters": {
    "a": "ˈeɪ", "b": "bˈiː", "c": "sˈiː", "d": "dˈiː", "e": "ˈiː", "f": "ˈɛf", "g": "dʒˈiː",
    "h": "ˈeɪtʃ", "i": "ˈaɪ", "j": "dʒˈeɪ", "k": "kˈeɪ", "l": "ˈɛl", "m": "ˈɛm", "n": "ˈɛn",
    "o": "ˈoʊ", "p": "pˈiː", "q": "kjˈuː", "r": "ˈɑːɹ", "s": "ˈɛs", "t": "tˈiː", "u": "jˈuː",
    "v": "vˈiː", "w": "dˈʌbəljuː", "x": "ˈɛks", "y": "wˈaɪ", "z": "zˈiː"
  }
}
)";
    return text;
}

// The defaults stand in the header; a caller that replaces only the aux text must still pass
// lexiconText() first.
void writeResources(const std::filesystem::path& folder, const std::string& lexicon, const std::string& aux) {
    writeG2pFiles(folder, lexicon, aux);
}

}  // namespace luxttsdata
