/*
 * Gives each sound style its texts and turns a list of styles into a JavaScript catalogue.
 * soundStyleCatalogueRows joins the style's raw value, title and details with a group worked out
 * from its synthesized notes, and soundStylesScript writes such rows out as one constant. Nothing
 * is kept between calls, and rows stay in the order of the styles passed in.
 */
#include "Sources/Quendra/Sounds/SoundStyleTexts.hpp"

#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"

namespace quendra {

// The switch has no default, so a compiler that warns about unhandled enumerators can point to a
// style added without a title.
std::string soundStyleTitle(SoundStyle style) {
    switch (style) {
        case SoundStyle::twoThree: return "Two-Note Start, Three-Note Stop";
        case SoundStyle::chime: return "Two-Note Chime";
        case SoundStyle::chimeThird: return "Sweet Third";
        case SoundStyle::chimeFourth: return "Gentle Fourth";
        case SoundStyle::chimeOctave: return "Open Octave";
        case SoundStyle::chimeLow: return "Low Chime";
        case SoundStyle::quickPair: return "Quick Pair";
        case SoundStyle::marimbaDuo: return "Marimba Pair";
        case SoundStyle::glassDuo: return "Glass Pair";
        case SoundStyle::kalimba: return "Kalimba";
        case SoundStyle::arpeggio: return "Three-Note Rise";
        case SoundStyle::softBell: return "Soft Bell";
        case SoundStyle::marimba: return "Marimba";
        case SoundStyle::bubble: return "Bubble";
        case SoundStyle::glass: return "Glass";
        case SoundStyle::tap: return "Soft Tap";
        case SoundStyle::warm: return "Warm Hum";
        case SoundStyle::classic: return "Original Ding-Dong";
    }
    // An enum variable can hold a value that has no enumerator; such a value gets an empty title.
    return {};
}

// These sentences restate the frequencies set in SoundSynthesis.cpp, for example "G to C" for
// chimeFourth's 392 and 523.25 Hz. A change of notes there needs a change of words here.
std::string soundStyleDetails(SoundStyle style) {
    switch (style) {
        case SoundStyle::twoThree: return "Two rising notes when recording starts, three falling notes when it stops.";
        case SoundStyle::chime: return "Two bell notes a fifth apart (C and G). Open and clear.";
        case SoundStyle::chimeThird: return "Two notes a major third apart (C and E). The sweetest, smallest step.";
        case SoundStyle::chimeFourth: return "A rising fourth (G to C), like a soft \u201Cta-da\u201D. Settled and calm.";
        case SoundStyle::chimeOctave: return "The same note an octave apart. Very clear, slightly brighter.";
        case SoundStyle::chimeLow: return "The two-note chime an octave lower. Mellow and quiet.";
        case SoundStyle::quickPair: return "Two short, close notes. Snappy and unobtrusive.";
        case SoundStyle::marimbaDuo: return "Two woody marimba notes. Warm, with a short tail.";
        case SoundStyle::glassDuo: return "Two quiet, high glass taps. The most delicate pair.";
        case SoundStyle::kalimba: return "Two plucked thumb-piano notes (A and E). Soft and round.";
        case SoundStyle::arpeggio: return "Three notes climbing to start and falling to stop. The most musical.";
        case SoundStyle::softBell: return "A quiet, rounded bell with a slow fade. G then C.";
        case SoundStyle::marimba: return "Short and woody, like a tapped wooden bar.";
        case SoundStyle::bubble: return "A soft pop that slides up to start and down to stop.";
        case SoundStyle::glass: return "Very quiet and high, like a tapped glass.";
        case SoundStyle::tap: return "The most discreet: a tiny, short blip.";
        case SoundStyle::warm: return "Low and mellow, with a gentle swell.";
        case SoundStyle::classic: return "The first version: brighter and louder.";
    }
    return {};
}

std::vector<SoundStyleRow> soundStyleCatalogueRows(const std::vector<SoundStyle>& styles) {
    std::vector<SoundStyleRow> rows;
    // The group depends on the number of notes in the start sound, not on how many pitches are
    // heard: bubble slides between two pitches but is one note, so it is "Single". The arpeggio
    // has three notes and still falls under "Two-note", as the test is only for fewer than two.
    for (SoundStyle style : styles)
        rows.push_back({std::string(foundation::rawValue(style)), soundStyleTitle(style), soundStyleDetails(style),
                        Sounds::notes(true, style).size() < 2 ? "Single" : "Two-note"});
    return rows;
}

std::string soundStylesScript(const std::vector<SoundStyleRow>& rows) {
    foundation::JSONWriter writer;
    writer.beginArray();
    for (const auto& row : rows) {
        writer.beginObject();
        // The key names and their order are what a reader of the script sees; the third is
        // "detail", unlike the function's plural.
        writer.key("id").value(row.id);
        writer.key("title").value(row.title);
        writer.key("detail").value(row.detail);
        writer.key("group").value(row.group);
        writer.endObject();
    }
    writer.endArray();
    // Wrapping the array in an assignment lets a page load it as an ordinary script and use it
    // under the name `styles`. With no rows it is an empty array.
    return "const styles = " + writer.finish() + ";\n";
}

}  // namespace quendra
