/*
 * Fills in the practice texts of a command by weaving the shortcut's symbol and the current
 * phrases into fixed sentences. `PracticeTexts::of` reads the settings first, then one branch of
 * the switch assigns the whole struct. The result is a snapshot, so it has to be asked for again
 * after a shortcut or a phrase has changed. The caption function stands apart and only words a
 * count.
 */
#include "Sources/Quendra/Commands/PracticeTexts.hpp"

#include "Platform/AppKit/KeyText.hpp"
#include "Sources/Quendra/Basics/CurlyQuotes.hpp"
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra {

PracticeTexts PracticeTexts::of(VoiceCommand command, const Settings& s) {
    const std::string key = s.hotkey.get().symbol();
    // The phrases are fetched ahead of the switch because the practices borrow from one another:
    // the wake practice ends with the finish or send phrase, and the read practice names the wake
    // phrase.
    const std::string send = VoiceCommands::phrase(VoiceCommand::send, s);
    const std::string finish = VoiceCommands::phrase(VoiceCommand::finish, s);
    const std::string wake = VoiceCommands::phrase(VoiceCommand::wake, s);
    const std::string read = VoiceCommands::phrase(VoiceCommand::read, s);
    const std::string privacy = VoiceCommands::phrase(VoiceCommand::privacy, s);
    PracticeTexts t;
    switch (command) {
    case VoiceCommand::send:
        // The values go in by position: symbol, title, subtitle, cards, instruction, example,
        // sample, chat. Two neighbouring strings in the wrong order would still compile.
        t = {"paperplane", "Practice: send with your voice",
             "Say " + curlyQuoted(send) + " at the end and it presses Return for you.",
             {{"Hold " + key, "and talk as usual."},
              {"End with " + curlyQuoted(send), "“see you at three, " + send + "”"},
              {"It's sent", "Your words are pasted and Return is pressed. " + curlyQuoted(send) + " is not typed."}},
             "Hold " + key + " and say:", "“yes, the draft is ready, " + send + "”", "", true};
        break;
    case VoiceCommand::finish:
        // The texts insist on a tap because a try that wasn't hands-free, though it counts, is
        // answered with the advice to tap next time.
        t = {"return", "Practice: finish hands-free",
             "Say " + curlyQuoted(finish) + " to stop recording without touching a key.",
             {{"Tap " + key + " once", "Recording starts and stays on. Hands off the keyboard."},
              {"Talk, then " + curlyQuoted(finish), "“…that's the plan, " + finish + "”"},
              {"It stops and pastes", "Your words land in the box. Nothing is sent."}},
             "Tap " + key + " once (don't hold), then say:", "“this is my first hands-free note, " + finish + "”", "",
             false};
        break;
    case VoiceCommand::wake:
        // “No key” is essential: the verdict fails a try that doesn't carry the wake flag,
        // whatever words were heard.
        t = {"mic", "Practice: start with your voice", "Say " + curlyQuoted(wake) + ", wait for the sound, then talk.",
             {{"Say " + curlyQuoted(wake), "No key. The orange dot means it's listening for it."},
              {"Wait for the start sound", "Then talk normally."},
              {"End with " + curlyQuoted(finish), "Or " + curlyQuoted(send) + " to send it."}},
             "No key. Say:", curlyQuoted(wake) + " … (start sound) … “remind me to call Jorvi, " + finish + "”", "",
             false};
        break;
    case VoiceCommand::command:
        // No command phrase is quoted here, since the user gives a free instruction; the verdict
        // looks only for the outcome "rewritten". The sample gives the user something to select
        // and change.
        t = {"square.and.pencil", "Practice: change selected text", "Select text, hold the shortcut, say what to do.",
             {{"Select some text", "Drag over it, or " + std::string(appkit::KeyText::selectAll) + "."},
              {"Hold " + key + " and say what to do", "“make this shorter”"},
              {"It's rewritten in place", std::string(appkit::KeyText::undo) + " puts the old text back."}},
             "The text below is already selected. Hold " + key + " and say:", "“make this shorter”",
             "Hey, so I just wanted to quickly check in and see whether you might have had a chance to look over the "
             "slides I sent yesterday.",
             false};
        break;
    case VoiceCommand::read:
        t = {"speaker.wave.2", "Practice: " + VoiceCommands::spokenName(VoiceCommand::read, s),
             "Hold the shortcut and say only " + curlyQuoted(read) + ".",
             {{"Select text (or nothing)", "With nothing selected it reads the newest reply in the front window."},
              {"Hold " + key + ", say " + curlyQuoted(read), "Say only that, nothing else."},
              {"It reads it aloud", "Press " + key + " or Esc to stop, or say “" + wake + " stop”."}},
             "Hold " + key + " and say only:", curlyQuoted(read),
             "Good news: your practice worked. This sentence is being read by the system voice.", false};
        break;
    case VoiceCommand::privacy:
        // Both phrases share one pair of quotes: "Power" and "privacy on" become “Power, privacy
        // on”, the same form the verdict shows after a failed try.
        t = {"hand.raised", "Practice: privacy with your voice",
             "Say " + curlyQuoted(wake + ", " + privacy) + " and the wake word stops listening.",
             {{"Hold " + key + ", or say " + curlyQuoted(wake), "Commands always start with the wake word."},
              {"Say " + curlyQuoted(privacy), "Or “stop listening”, “go to sleep”."},
              {"Listening is off", "A falling tone. Turn it back on from the menu or " +
                                                   GlobalKeys::text(GlobalKeys::toggleListening) + "."}},
             "Hold " + key + " and say:", curlyQuoted(wake + ", " + privacy), "", false};
        break;
    // Commands without a practice keep the struct's defaults: the "questionmark" symbol, empty
    // texts and no cards. Check that there are cards before taking one by index.
    default: break;
    }
    return t;
}

std::string goodTriesCaption(int wins) {
    // Any count from two up gets the same sentence, so 3 still reads "2 good tries"; 0 gives "Good
    // tries: 0 of 2."
    if (wins >= 2) return "2 good tries. Nice! Press Finish.";
    return "Good tries: " + std::to_string(wins) + " of 2.";
}

}  // namespace quendra
