/*
 * Checks the icons at three levels: the stroke paths by name, the pixels of one rendered glyph,
 * and the glyphs that the settings page and the practice sheet really contain. The path tests need
 * no widget, while the others use the view fixture.
 */
#include "Sources/Quendra/VoiceCommands/CommandGlyph.hpp"

#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/VoiceCommands/PracticeSheet.hpp"
#include "Sources/Quendra/VoiceCommands/ViewFixture.hpp"
#include "Sources/Quendra/VoiceCommands/VoiceCommandSettings.hpp"

#include <QImage>
#include <cstdlib>

namespace quendra {
namespace {

// Colours equal up to the rounding of blending (less exact the fainter the pixel).
bool sameHue(const QColor& a, const QColor& b, int tolerance) {
    // Compares red, green and blue one by one and leaves alpha out, so a faint tint can match the
    // solid accent colour.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// CommandGlyph declares no Q_OBJECT, so findChildren() cannot search for that type; all widgets
// are fetched and sorted out with a cast. The names come back in the order of the widget tree.
std::vector<std::string> glyphNames(QWidget& root) {
    std::vector<std::string> names;
    for (auto* widget : root.findChildren<QWidget*>())
        if (auto* glyph = dynamic_cast<CommandGlyph*>(widget)) names.push_back(glyph->symbolName());
    return names;
}

TEST(CommandGlyph, EveryIconOfTheTableHasADrawingOfItsOwn) {
    const std::vector<std::string_view> names{"paperplane", "return",     "mic",         "square.and.pencil",
                                              "speaker.wave.2", "hand.raised", "questionmark"};
    for (size_t i = 0; i < names.size(); ++i) {
        const QPainterPath path = CommandGlyph::strokes(names[i]);
        EXPECT_FALSE(path.isEmpty()) << names[i];
        // The margin of 0.01 allows for rounding in the curves. The bounding box is that of the
        // bare path, without the pen's width.
        EXPECT_TRUE(QRectF(-0.01, -0.01, 1.02, 1.02).contains(path.boundingRect())) << names[i];
        // Comparing with the earlier names only still covers every pair once.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(path, CommandGlyph::strokes(names[j])) << names[i] << names[j];
    }
    // Walks the raw values from 0 up to setting, so a command placed after setting in the enum
    // would not be checked.
    for (int raw = 0; raw <= static_cast<int>(VoiceCommand::setting); ++raw) {
        const std::string_view name = VoiceCommands::symbolName(static_cast<VoiceCommand>(raw));
        EXPECT_TRUE(name == "questionmark" || CommandGlyph::drawn(name)) << name;
    }
    EXPECT_FALSE(CommandGlyph::drawn("star"));
    EXPECT_EQ(CommandGlyph::strokes("star"), CommandGlyph::strokes("questionmark"));
}

class CommandGlyphViews : public testing::ViewFixture {
protected:
    foundation::NotificationCenter center;
};

TEST_F(CommandGlyphViews, DrawsInTheAccentColourOnItsTintedSquare) {
    CommandGlyph glyph("mic", CommandGlyph::cardLook);
    EXPECT_EQ(glyph.size(), QSize(32, 32));
    QImage image(glyph.size(), QImage::Format_ARGB32);
    // Starting from full transparency means that the alpha values read below come from the glyph's
    // own painting.
    image.fill(Qt::transparent);
    glyph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
    const QColor accent = glyph.palette().color(QPalette::Highlight);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // rounded corners stay clear
    // This point is near the left edge at half height, well clear of the drawing, which begins 8.5
    // pixels in.
    const QColor tint = image.pixelColor(2, 16);
    EXPECT_NEAR(tint.alphaF(), 0.14, 0.02);
    EXPECT_TRUE(sameHue(tint, accent, 12)) << tint.name().toStdString();
    int strokePixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels below 250 are the tint or the softened edges of strokes, so only fully
            // covered ones are counted and compared.
            if (pixel.alpha() < 250) continue;
            ++strokePixels;
            EXPECT_TRUE(sameHue(pixel, accent, 4)) << x << "," << y;
        }
    // The lower bound shows that something was drawn. The upper one, 15 * 15 / 2 = 112, shows that
    // it is made of lines and not a filled shape.
    EXPECT_GT(strokePixels, 15);
    EXPECT_LT(strokePixels, 15 * 15 / 2);
}

TEST_F(CommandGlyphViews, CardsAndThePracticeHeaderShowTheCommandsIcons) {
    VoiceCommandSettings page(*settings, store, center);
    std::vector<std::string> wanted;
    // The expected names follow the page's own list of commands, so the check covers the order of
    // the cards as well as their icons.
    for (VoiceCommand command : page.listedCommands()) wanted.emplace_back(VoiceCommands::symbolName(command));
    EXPECT_EQ(glyphNames(page), wanted);
    PracticeSheet sheet(VoiceCommand::read, *settings, center, nullptr, [] {});
    EXPECT_EQ(glyphNames(sheet), std::vector<std::string>{"speaker.wave.2"});
}

}  // namespace
}  // namespace quendra
