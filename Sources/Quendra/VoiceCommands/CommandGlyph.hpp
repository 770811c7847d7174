#pragma once
// A voice command's icon: a small line drawing of our own for the command's symbol name, in the
// accent colour, centred on a rounded square tinted with the accent colour. The names drawn are
// those of the command table ("paperplane", "return", "mic", "square.and.pencil",
// "speaker.wave.2", "hand.raised"); any other name draws the question mark of "questionmark".
#include <QPainterPath>
#include <QWidget>
#include <string>
#include <string_view>

namespace quendra {

class CommandGlyph final : public QWidget {
public:
    struct Look {
        int side;        // the square
        int glyph;       // the drawing's size inside it
        double radius;   // the square's corners
    };
    static constexpr Look cardLook{32, 15, 8};
    static constexpr Look headerLook{38, 18, 9};

    CommandGlyph(std::string_view symbolName, Look look, QWidget* parent = nullptr);

    const std::string& symbolName() const { return symbolName_; }
    // The drawing's strokes in a 1 by 1 box (y grows downwards).
    static QPainterPath strokes(std::string_view symbolName);
    // Whether the name has a drawing of its own.
    static bool drawn(std::string_view symbolName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbolName_;
    Look look_;
};

}  // namespace quendra
