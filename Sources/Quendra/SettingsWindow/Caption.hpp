#pragma once
// A caption: the text in the caption font (two points under the label font) and the secondary
// colour, wrapping onto as many lines as it needs (its height is never cut).
#include <QLabel>
#include <string>

namespace quendra {

class Caption : public QLabel {
public:
    explicit Caption(const std::string& text, QWidget* parent = nullptr);

    std::string textValue() const { return text().toStdString(); }
    void setTextValue(const std::string& text) { setText(QString::fromStdString(text)); }
};

}  // namespace quendra
