#pragma once
// Get Help's groups of the log checker's suite of the self-test mode: the settings cards, the
// answers (how-to questions, plain rule texts, gold cards, order, quiet line, website, choices,
// the model, copy, no log, lead, settings before findings, checks line) and the question
// matcher. `logCheckSuite` runs the log checker's suite with them.
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/SentenceMatcher.hpp"
#include "Sources/Quendra/LogCheck/LogCheckSelfTest.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quendra::GetHelp {

bool logCheckSuite();

namespace SelfTestGroups {

using LogCheck::SelfTestCases::Case;
using RulesRef = std::shared_ptr<const LogCheck::Rules>;

int answersInsideApp();
int settingsCardChecks();
int answerChecks(const std::vector<Case>& cases, const RulesRef& rules);
int choiceChecks(const std::vector<Case>& cases, const RulesRef& rules);  // the later groups of answerChecks
int matchChecks(const std::vector<Case>& cases, const RulesRef& rules, const std::filesystem::path& checkout);

// Shared fixtures.
std::string describeCard(const std::optional<Card>& card);
std::optional<Card> firstCard(const LogCheck::Result* result, const std::string& question, const std::vector<int>* picks);
std::vector<std::string> brokenOptions(const std::vector<Choice>& choices);
bool optionIsBroken(const Option& option);
std::vector<std::string> findingIDs(const std::vector<LogCheck::Finding>& findings);
std::vector<std::string> choiceIDs(const std::vector<Choice>& choices);
std::vector<double> letterCounts(const std::string& text);
double percentile(const std::vector<double>& sorted, double fraction);
bool distancesAscend(const std::vector<SentenceMatcher::Hit>& hits);
std::string describeHits(const std::vector<SentenceMatcher::Hit>& hits);
std::string describeGuess(const std::optional<Guess>& guess);
std::string printedList(const std::vector<std::string>& items);
// The first gold case with that name.
const Case* goldCase(const std::vector<Case>& cases, const std::string& name);
// Its check result when it reads as a log with the rules; nothing otherwise.
std::optional<LogCheck::Result> goldResult(const std::vector<Case>& cases, const std::string& name, const RulesRef& rules);
// Listening off, the command word in force as the wake phrase, AirPods Pro, all else fine.
LiveSettings listeningOff();

}  // namespace SelfTestGroups
}  // namespace quendra::GetHelp
