#pragma once
// The rows under Text Cleanup that say where the AI of the cleanup levels runs: a language model
// server on this computer. Two fields, the server's address (`localModelURL`) and the model it is
// asked for (`localModelName`, empty for the server's first), each written to its setting when
// its editing ends (Return, or leaving the field). An address off this computer is refused with
// its reason and not stored; an address stored by other means that is refused shows with the
// same reason, as the application ignores it. An empty address stands for the default.
#include <QWidget>

#include <string>

class QLineEdit;

namespace quendra {

class Caption;
class Settings;

class LocalModelRows final : public QWidget {
public:
    static constexpr const char* kExplanation =
        "The AI is a language model server on this computer, so dictated text never leaves it. Start one with "
        "llama-server and an instruction-tuned GGUF model (it listens on http://127.0.0.1:8080), or with Ollama "
        "(http://127.0.0.1:11434). Without one, cleanup uses the rules only.";

    explicit LocalModelRows(Settings& settings, QWidget* parent = nullptr);

    // Shows the settings' values, except in a field being edited.
    void refresh();

    QLineEdit* addressField() const { return address_; }
    QLineEdit* nameField() const { return name_; }
    Caption* problemLine() const { return problem_; }  // hidden when there is none

private:
    void commitAddress();
    void commitName();
    void showProblem(const std::string& text);

    Settings& settings_;
    QLineEdit* address_ = nullptr;
    QLineEdit* name_ = nullptr;
    Caption* problem_ = nullptr;
    bool refusedEntry_ = false;  // a field holds an entry that was not saved
};

}  // namespace quendra
