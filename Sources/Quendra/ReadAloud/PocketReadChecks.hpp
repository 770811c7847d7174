#pragma once
// The check lines of the natural-reading self-test: each prints "ok" and the name, or a FAIL
// block with the got and want values, and counts the failure. Lists print in brackets, their
// texts quoted, as they would be written in code.
#include <string>
#include <vector>

namespace quendra::PocketRead {

void readTestCheckBool(const std::string& name, bool got, bool want, int& failures);
void readTestCheckInt(const std::string& name, long long got, long long want, int& failures);
void readTestCheckString(const std::string& name, const std::string& got, const std::string& want, int& failures);
void readTestCheckValue(const std::string& name, const std::vector<std::string>& got,
                        const std::vector<std::string>& want, int& failures);
void readTestCheckValue(const std::string& name, const std::vector<int>& got, const std::vector<int>& want,
                        int& failures);
void readTestCheckValue(const std::string& name, const std::vector<float>& got, const std::vector<float>& want,
                        int& failures);

// `["a", "b"]`, `[1, 2]`, `[0.5, 1.0]`.
std::string printedList(const std::vector<std::string>& values);
std::string printedList(const std::vector<int>& values);
std::string printedList(const std::vector<float>& values);

// An info line: "info " and the text, never counted.
void readTestInfo(const std::string& text);

}  // namespace quendra::PocketRead
