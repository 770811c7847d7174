#pragma once
// The command-line checks of the finishing steps: "--test <file> [app]" runs a recording through
// recognition and every cleanup level; "--command-test <instruction> <text>" tries a spoken edit;
// "--finish-test <text> [app]" shows what a dictated text becomes and why; "--finish-test -" does
// so for rows read from standard input, in one process as the application takes them.
#include <functional>
#include <string>
#include <vector>

namespace quendra {

class Cleaner;

// For each cleanup level from Turbo to Smart: prewarms the cleaner, pauses, recognizes anew with
// `transcribe`, cleans at the level for `app` (rule-based paragraph breaks at the paragraphs
// level when the app is no terminal and the text has none) and prints the level's timing line
// and its "  raw: " and "  out: " lines.
void runCleanupLevels(const std::function<std::string()>& transcribe, Cleaner& cleaner, const std::string& app,
                      const std::function<void()>& pause, const std::function<void(const std::string&)>& print);

// "--test": the file converted to 16 kHz mono, the chosen speech model loaded, then the levels
// with 3 s pauses; the app is "Notes" unless given. Errors are not caught here.
int runTestMode(const std::vector<std::string>& arguments);
// "--command-test": whether the instruction is an edit, the model call with each check's verdict,
// then the edit's time and result, or "(failed)" and why when it gave nothing. Returns 0.
int runCommandTestMode(const std::vector<std::string>& arguments);
// "--finish-test": the text finished for the app ("Notes" unless given) as a dictation would be,
// with the user's settings and the app's profile: the rules text, the reason for a model pass,
// each model call with its answer and each check's verdict, the steps after the cleaner, then
// how the text came about and what would be pasted. Returns 0. With the text "-", rows of
// "clean<TAB>APP<TAB>TEXT" (that) or "edit<TAB>INSTRUCTION<TAB>TEXT" (as "--command-test") from
// standard input, each between "row N" and "end of row N", with one cleaner and the model server
// warmed at the start as in the application, so what one row leaves the next finds; returns 2 at
// a row of another shape.
int runFinishTestMode(const std::vector<std::string>& arguments);

}  // namespace quendra
